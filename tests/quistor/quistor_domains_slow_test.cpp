// Problems whose functions have restricted domains, poles or a branch cut,
// solved under option sets that between them take every value of every
// option. The certified bounds must hold the optimum, no feasible problem
// may be called infeasible, the certified best point must lie in every
// function's domain, and no feasible point sampled from the declared box may
// beat the certified bound.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tests/quistor/loaded_problem.hpp"
#include "tests/quistor/option_sets.hpp"
#include "tests/quistor/quistor_report.hpp"
#include "tests/support/sampling_oracle.hpp"

namespace {

using zeph_test::at_most;

std::string const folder = ZEPH_SOURCE_DIR "/tests/quistor/problems/domains/";
constexpr double unbounded = std::numeric_limits<double>::quiet_NaN();

using zeph_test::known_problem;

// NaN: the problem is unbounded.
known_problem const known[] = {
    {"sqrt_domain", 0.0},         // the domain of sqrt ends at the optimum
    {"log_domain", -1.0},         // the domain of log ends at the infimum
    {"log_at_bound", 0.0},        // log is undefined at the bound of the infimum
    {"power_domain", 1.5},        // x**y needs x >= 0; optimum at x = 0
    {"sqrt_maximum", 0.0},        // a maximum where the domain of sqrt ends
    {"shifted_pole", unbounded},  // 1/(x - 0.3): a pole inside the box
    {"reciprocal_pole", unbounded},
    {"angle_left", -1.0},         // arctan2 in the left half plane
    {"zero_factor", 0.0},         // x*sqrt(y - z) = 0 with x = 0
    {"zero_factor_swapped", 0.0}, // the same, factors swapped
};

// The best point is printed with ten digits: it counts as defined when the
// model is defined at the printed point or at a corner of the box of its
// rounding errors (a point next to a pole prints as the pole).
bool defined_near(zeph::model const& m, std::vector<double> const& printed) {
  std::vector<double> x = printed;
  const std::size_t n = x.size();
  for (std::size_t corner = 0; corner < std::size_t{1} << n; ++corner) {
    for (std::size_t i = 0; i < n; ++i) {
      const double step = 1e-9 * std::max(1.0, std::fabs(printed[i]));
      x[i] = corner == 0 ? printed[i] : printed[i] + ((corner >> i) & 1 ? step : -step);
    }
    if (zeph::test::model_defined_at(m, x)) return true;
  }
  return false;
}

// Unbounded problems, and the zero factors, whose minimisers fill a face
// of the box where the objective's enclosures stay wide: their searches
// end only at the time limit.
bool searches_to_the_limit(known_problem const& p) {
  return std::isnan(p.optimum) || std::string_view(p.name).starts_with("zero_factor");
}

using domain_case = std::tuple<known_problem, char const*>;

class QuistorDomains : public ::testing::TestWithParam<domain_case> {};

TEST_P(QuistorDomains, CertifiedBoundsHoldEveryFeasiblePoint) {
  auto const& [problem, options] = GetParam();
  std::string const path = folder + problem.name + ".gms";
  // Most searches end by themselves: their limit only guards against a
  // hang. The others run until the time is up, and what is certified then
  // must hold all the same; on a busy machine that second may pass before
  // the search begins, and then nothing is certified.
  bool const to_the_limit = searches_to_the_limit(problem);
  auto const r = zeph_test::run_quistor(options, to_the_limit ? 1 : 600, path);
  ASSERT_EQ(r.status, 0) << r.err;
  zeph_test::certified_bounds const b = zeph_test::read_certified_bounds(r.out);
  ASSERT_FALSE(b.infeasible) << r.out;
  if (to_the_limit && r.out.find("before it began; nothing is certified") != std::string::npos) return;
  ASSERT_TRUE(b.found) << "no certified bound in:\n" << r.out;
  if (!std::isnan(problem.optimum)) {
    EXPECT_TRUE(at_most(b.lo, problem.optimum) && at_most(problem.optimum, b.hi))
        << "[" << b.lo << ", " << b.hi << "] misses " << problem.optimum;
  }

  zeph_test::loaded_problem loaded(path);
  zeph::model const& m = loaded.model();
  std::vector<double> const best = zeph_test::read_best_point(r.out);
  if (!best.empty()) {
    ASSERT_EQ(best.size(), m.number_of_variables()) << r.out;
    EXPECT_TRUE(defined_near(m, best)) << "the certified best point lies outside a domain:\n"
                                                       << r.out;
  }

  // The model minimises the negated objective of a maximum.
  double const lower = b.maximum ? -b.hi : b.lo;
  std::mt19937_64 rng(20261214);
  auto const samples = zeph::test::feasible_samples(m, 300, 20000, rng);
  EXPECT_GE(samples.size(), 100u);
  for (auto const& s : samples)
    ASSERT_TRUE(at_most(lower, s.objective.rounded(MPFR_RNDU)))
        << "a feasible point with objective " << s.objective.str() << " beats the certified bound of "
        << r.out;
}

std::string case_name(::testing::TestParamInfo<domain_case> const& info) {
  return std::string(std::get<0>(info.param).name) + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Domains, QuistorDomains,
                         ::testing::Combine(::testing::ValuesIn(known),
                                            ::testing::ValuesIn(zeph_test::combined_option_sets)),
                         case_name);

// arctan2 in the objective, on a box across its cut: the centered forms
// must not narrow across the jump. The forward gradient evaluator (the
// default -geval_mode 0) does not take arctan2, so only the sets with
// another gradient mode run it.
known_problem const objective_across_the_cut[] = {{"angle_cut", -3.14159265358979}};

std::vector<char const*> backward_gradient_sets() {
  std::vector<char const*> sets;
  for (char const* s : zeph_test::combined_option_sets) {
    const std::string text(s);
    if (text.find("-geval_mode 1") != std::string::npos || text.find("-geval_mode 2") != std::string::npos)
      sets.push_back(s);
  }
  return sets;
}

INSTANTIATE_TEST_SUITE_P(Cut, QuistorDomains,
                         ::testing::Combine(::testing::ValuesIn(objective_across_the_cut),
                                            ::testing::ValuesIn(backward_gradient_sets())),
                         case_name);

}  // namespace
