// Simplifying every shared GLOBALLib model, as read and with its Karush-John
// system, keeps its enclosures: over the model's own box and over small boxes around sampled points, the objective
// and every constraint enclose after simplification no more than before, and
// every sampled value the old enclosure held the new one holds too.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <random>

#include "api/evaluators/interval_eval.hpp"
#include "api/evaluators/short_cut_walk.hpp"
#include "platform/services/double_eval.hpp"
#include "platform/services/gams_reader.hpp"
#include "platform/services/kj_generation.hpp"
#include "tests/support/globallib_models.hpp"

namespace zeph {
namespace {

namespace fs = std::filesystem;

// The .inc file is optional. Without it the model has no known optimum, and sample_points returns
// random points only.
std::unique_ptr<model> load(std::string const& name) {
  auto m = gams::read_model((testing::globallib_dir() / (name + ".gms")).string());
  fs::path const inc = testing::globallib_dir() / (name + ".inc");
  if (fs::exists(inc)) gams::read_known_optimum(*m, inc.string());
  return m;
}

// Constraints come first and the objective last, left out when its factor is 0. The test pairs
// results from before and after simplification by this position, so the order must not depend on
// anything simplification changes. The list is built anew on each call, so it holds the model's
// current walkers.
std::vector<model::walker> roots_of(model const& m) {
  std::vector<model::walker> roots = m.constraints();
  if (m.objective_factor() != 0) roots.push_back(m.objective());
  return roots;
}

// One interval per root, in the order of roots_of. Each root gets its own evaluator, and no cache
// is passed in.
std::vector<interval> enclosures(model const& m, std::vector<interval> const& box) {
  std::vector<interval> result;
  for (model::walker const& r : roots_of(m))
    result.push_back(recursive_short_cut_walk(r, interval_eval(box, nullptr, m, nullptr)));
  return result;
}

// Points of the box: the known optimum when there is one, then random points,
// unbounded sides cut to [-10, 10] around the finite bound.
std::vector<std::vector<double>> sample_points(model const& m, std::mt19937_64& rng) {
  std::vector<std::vector<double>> points;
  if (!m.known_optima().empty()) {
    points.push_back(m.known_optima().begin()->second);
    points.back().resize(m.number_of_variables(), 0.0);  // multipliers of the KJ system at 0
  }
  for (int k = 0; k < 6; ++k) {
    std::vector<double> x;
    for (unsigned j = 0; j < m.number_of_variables(); ++j) {
      interval const b = m.var(j)->bounds;
      // The cut keeps lo below hi when the finite bound lies far out: (-inf, -50] is sampled in
      // [-60, -50] and [5, inf) in [5, 15]. A free variable gets [-10, 10]. hi is computed from
      // lo, so lo has to come first.
      double lo = std::isfinite(b.inf()) ? b.inf() : std::min(-10.0, b.sup() - 10.0);
      double hi = std::isfinite(b.sup()) ? b.sup() : std::max(10.0, lo + 10.0);
      x.push_back(std::uniform_real_distribution<double>(lo, hi)(rng));
    }
    points.push_back(x);
  }
  return points;
}

// The half-width is relative for large values and absolute near 0: 0.001 at t = 0 and 0.101 at t =
// 100. The box is not cut to the declared bounds, so around a point on a bound it reaches slightly
// beyond.
std::vector<interval> box_around(std::vector<double> const& x) {
  std::vector<interval> box;
  for (double t : x) box.emplace_back(t - 1e-3 * (1 + std::abs(t)), t + 1e-3 * (1 + std::abs(t)));
  return box;
}

// Both ends count as inside; a NaN value is in no interval, since its comparisons are false.
bool contains(interval const& v, double d) { return v.inf() <= d && d <= v.sup(); }

::testing::AssertionResult no_looser(interval const& after, interval const& before) {
  // An empty enclosure from before sets no limit on the new one. The reverse fails: where the old
  // enclosure was not empty, an empty new one is rejected.
  if (before.is_empty()) return ::testing::AssertionSuccess();
  if (!after.is_empty() && after.inf() >= before.inf() && after.sup() <= before.sup())
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << after << " is looser than " << before;
}

// The model as read, or with its Karush-John system, whose derivative rows
// repeat subexpressions.
class simplified_globallib : public ::testing::TestWithParam<std::tuple<std::string, bool>> {};

TEST_P(simplified_globallib, EnclosuresStayTheSameOrTighter) {
  ZEPH_SKIP_WITHOUT_GLOBALLIB();
  auto const& [name, with_kj] = GetParam();
  std::unique_ptr<model> m = load(name);
  if (with_kj) {
    // The Karush-John rows need the derivative of every kind in the model. A kind that has none
    // skips the case instead of failing it.
    try {
      kj_generation(*m);
    } catch (nyi_exception const&) {
      GTEST_SKIP() << "a kind without derivative";
    }
  }
  std::mt19937_64 rng(11);
  // Copied after the Karush-John system is added, so the multipliers have entries too, and before
  // simplification, so both measurements use the same box even if bounds change in the model.
  std::vector<interval> declared;
  for (unsigned j = 0; j < m->number_of_variables(); ++j) declared.push_back(m->var(j)->bounds);
  std::vector<std::vector<double>> const points = sample_points(*m, rng);

  std::vector<interval> const whole_before = enclosures(*m, declared);
  std::vector<std::vector<interval>> near_before;
  std::vector<std::vector<double>> values;
  // The reference values are computed on the graph as it is before simplification, so the
  // evaluator has to finish its work for all points before basic_simplify.
  double_evaluator reference(*m, roots_of(*m));
  for (auto const& x : points) {
    near_before.push_back(enclosures(*m, box_around(x)));
    reference.evaluate(x);
    values.emplace_back();
    for (std::size_t r = 0; r < reference.number_of_roots(); ++r) values.back().push_back(reference.value(r));
  }
  unsigned const nodes_before = m->number_of_nodes();

  // This changes the model in place. What is compared later is held in plain intervals and
  // doubles, which do not refer to its nodes.
  m->basic_simplify(true);
  std::cout << name << (with_kj ? " with KJ system: " : ": ") << nodes_before << " -> " << m->number_of_nodes()
            << " nodes\n";
  EXPECT_LE(m->number_of_nodes(), nodes_before);

  std::vector<interval> const whole_after = enclosures(*m, declared);
  // The loops below use one index for old and new results, so a changed number of roots must end
  // the test here.
  ASSERT_EQ(whole_after.size(), whole_before.size());
  for (std::size_t r = 0; r < whole_after.size(); ++r)
    EXPECT_TRUE(no_looser(whole_after[r], whole_before[r])) << "root " << r << " over the declared box";
  for (std::size_t p = 0; p < points.size(); ++p) {
    std::vector<interval> const near_after = enclosures(*m, box_around(points[p]));
    for (std::size_t r = 0; r < near_after.size(); ++r) {
      EXPECT_TRUE(no_looser(near_after[r], near_before[p][r])) << "root " << r << " near point " << p;
      double const v = values[p][r];
      // The reference value is rounded and may be undefined at a random point. It counts only if
      // it is finite and the old enclosure held it; a value that was already outside says nothing
      // about simplification.
      if (std::isfinite(v) && contains(near_before[p][r], v)) {
        EXPECT_TRUE(contains(near_after[r], v)) << "root " << r << " near point " << p << " misses " << v;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(models, simplified_globallib,
                         ::testing::Combine(::testing::ValuesIn(testing::globallib_model_names(false)), ::testing::Bool()),
                         [](auto const& info) {
                           // Combine runs each model without and with the Karush-John system; the
                           // suffix keeps the two test names distinct, as GoogleTest requires.
                           return std::get<0>(info.param) + (std::get<1>(info.param) ? "_kj" : "");
                         });

}  // namespace
}  // namespace zeph
