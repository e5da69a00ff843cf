// Every shared GLOBALLib model is translated and the translation decoded
// from the engine's 20 entries alone: at the known optimum and at random
// points of the box, the decoded objective and constraints equal the model's
// own values, the univariate relations hold, and at the known optimum every
// decoded row holds as far as the original constraints do.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>

#include "platform/services/gams_reader.hpp"
#include "tests/engines/quellet/info_decoder.hpp"
#include "tests/engines/quellet/translate_helper.hpp"
#include "tests/support/globallib_models.hpp"
#include "tests/support/model_point_eval.hpp"

namespace zeph {
namespace {

namespace fs = std::filesystem;
using testing::decode_info;
using testing::decoded_info;
using testing::translate;

constexpr int random_points = 4;

// Agreement to 1e-9 relative to the larger of the two values and the size of
// the terms that made up the translated one.
void expect_close(double translated, double original, double magnitude, std::string const& what) {
  const double scale = std::max({std::fabs(original), std::fabs(translated), magnitude});
  EXPECT_LE(std::fabs(translated - original), 1e-9 * scale)
      << what << ": translated " << translated << ", original " << original;
}

double distance(double v, interval const& range) {
  return std::max({range.inf() - v, v - range.sup(), 0.0});
}

// Random points of the box (infinite sides replaced by a span around the
// known point), added to the model as further known optima.
void add_random_points(model& m, std::vector<double> const& known) {
  std::mt19937 gen(4711);
  for (int p = 1; p <= random_points; ++p) {
    std::vector<double> x(known.size());
    for (unsigned j = 0; j < known.size(); ++j) {
      interval const b = m.var(j)->bounds;
      const double span = 1.0 + std::fabs(known[j]);
      const double lo = std::isfinite(b.inf()) ? b.inf() : known[j] - span;
      const double hi = std::isfinite(b.sup()) ? b.sup() : known[j] + span;
      x[j] = std::uniform_real_distribution<double>(lo, hi)(gen);
    }
    m.known_optima()[p] = x;
  }
}

// The objective row at every point against the model's value of node.
void check_objective(model const& m, decoded_info const& d, unsigned node) {
  ASSERT_NE(d.opt, 0u) << "no objective row";
  unsigned o = 0;
  for (auto const& [key, x] : m.known_optima()) {
    const double original = testing::point_values(m, x)[node];
    auto const& full = d.optima.at(o++);
    if (!std::isfinite(original)) continue;  // the point lies outside the function's domain
    bool defined = std::all_of(full.begin(), full.end(), [](double v) { return std::isfinite(v); });
    if (!defined) continue;  // a logarithmic form of a non-positive base
    double magnitude = 0;
    const double translated = d.objective(full, &magnitude);
    expect_close(translated, original, magnitude, "point " + std::to_string(key) + " node " + std::to_string(node));
  }
}

class globallib : public ::testing::TestWithParam<std::string> {};

TEST_P(globallib, decoded_translation_equals_the_model) {
  ZEPH_SKIP_WITHOUT_GLOBALLIB();
  const fs::path dir = testing::globallib_dir();
  auto m = gams::read_model((dir / (GetParam() + ".gms")).string());
  gams::read_known_optimum(*m, (dir / (GetParam() + ".inc")).string());
  const std::vector<double> known = m->known_optima().at(0);
  add_random_points(*m, known);

  auto t = translate(*m, GetParam());
  if (!t.refusal.empty()) {
    // Refused: only for a kind without a translation, named in the text.
    EXPECT_TRUE(t.refusal.rfind("OSTRAND info generator: ", 0) == 0) << t.refusal;
    std::cout << "[ refused  ] " << GetParam() << ": " << t.refusal << '\n';
    return;
  }
  std::cout << "[translated] " << GetParam() << '\n';
  EXPECT_EQ(t.answer.information.sfind("name").s(), GetParam());
  const decoded_info d = decode_info(t.answer);
  ASSERT_EQ(d.nvars, m->number_of_variables());
  ASSERT_EQ(d.optima.size(), m->known_optima().size());

  // Problem variables keep their values; univariate relations hold.
  unsigned o = 0;
  for (auto const& [key, x] : m->known_optima()) {
    auto const& full = d.optima[o++];
    for (unsigned j = 0; j < d.nvars; ++j) EXPECT_EQ(full[j], x[j]);
    for (auto const& u : d.unis) {
      const double arg = u.a * full.at(u.argument) + u.b;
      const double want = decoded_info::apply(u.name, arg);
      if (std::isfinite(want))
        expect_close(full.at(u.result), want, std::fabs(want), u.name + " relation");
    }
  }

  // At the known point every row holds as far as the model's own
  // constraints and variable bounds do.
  const std::vector<double> values = testing::point_values(*m, known);
  double slack = 0.0;
  for (auto const& c : m->constraints()) slack = std::max(slack, distance(values[c->node_num], c->bounds));
  for (unsigned j = 0; j < d.nvars; ++j) slack = std::max(slack, distance(known[j], m->var(j)->bounds));
  for (std::size_t r = 0; r < d.rows.size(); ++r) {
    double magnitude = 0;
    const double v = d.row_value(r, d.optima[0], &magnitude);
    EXPECT_LE(distance(v, interval(d.lower[r], d.upper[r])), slack + 1e-9 * (1.0 + magnitude))
        << "row " << r + 1 << " = " << v << " outside [" << d.lower[r] << ", " << d.upper[r] << "]";
  }

  if (m->objective_factor() != 0) check_objective(*m, d, m->objective()->node_num);

  // Each constraint, made the objective, reads back as the model's value.
  const model::walker objective = m->objective();
  const int factor = m->objective_factor();
  const model::sense sense = m->objective_sense();
  for (auto const& c : m->constraints()) {
    m->set_objective(c, 1);
    auto tc = translate(*m, GetParam());
    ASSERT_TRUE(tc.refusal.empty()) << tc.refusal;
    check_objective(*m, decode_info(tc.answer), c->node_num);
  }
  m->set_objective(objective, factor, sense);
}

INSTANTIATE_TEST_SUITE_P(shared, globallib, ::testing::ValuesIn(testing::globallib_model_names()),
                         [](auto const& info) { return info.param; });

}  // namespace
}  // namespace zeph
