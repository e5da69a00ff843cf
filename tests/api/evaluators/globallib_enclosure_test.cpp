// Every shared GLOBALLib model: over a tiny box around its known point, the
// enclosures of the objective and of every constraint, and their interval
// gradients, contain the values and gradients at the point.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "api/evaluators/func_id_eval.hpp"
#include "api/evaluators/ider_eval.hpp"
#include "api/evaluators/interval_eval.hpp"
#include "api/evaluators/prep_id_eval.hpp"
#include "api/evaluators/short_cut_walk.hpp"
#include "platform/services/double_eval.hpp"
#include "platform/services/gams_reader.hpp"
#include "tests/support/globallib_models.hpp"

namespace zeph {
namespace {

namespace fs = std::filesystem;

// Both ends count as inside. A NaN for d fails both comparisons, so it is reported as a miss
// instead of slipping through.
bool contains(interval const& v, double d) { return v.inf() <= d && d <= v.sup(); }

// The parameter is a model name, used as the stem of both the .gms model file and the .inc file
// with its known point.
class globallib : public ::testing::TestWithParam<std::string> {};

TEST_P(globallib, enclosures_contain_the_known_point) {
  ZEPH_SKIP_WITHOUT_GLOBALLIB();
  const fs::path dir = testing::globallib_dir();
  auto m = gams::read_model((dir / (GetParam() + ".gms")).string());
  gams::read_known_optimum(*m, (dir / (GetParam() + ".inc")).string());
  const std::vector<double> x = m->known_optima().at(0);

  std::vector<interval> box;
  for (unsigned i = 0; i < x.size(); ++i) {
    // The half-width has an absolute and a relative part: 1e-7 for x = 0, and 1e-4 for x = 999.
    // The point therefore lies strictly inside its box at either scale.
    const double h = 1e-7 * (1.0 + std::abs(x[i]));
    box.emplace_back(x[i] - h, x[i] + h);
  }
  // The index r addresses this vector and the reference evaluator alike, so the list must be
  // complete before the evaluator is built from it.
  std::vector<model::walker> roots = m->constraints();
  if (m->objective_factor() != 0) roots.push_back(m->objective());
  double_evaluator reference(*m, roots);
  reference.evaluate(x);  // roots outside their domain at x are skipped below

  // One store serves every root. It is prepared once from the model's entry, and then each root's
  // func_id_eval walk must come before the ider_eval walk that reads the partials.
  partials_store partials(m->number_of_nodes());
  recursive_short_cut_walk(m->entry(), prep_id_eval(partials));
  // Ranges covering the whole line cannot narrow anything, so the enclosures have to come from the
  // box.
  const std::vector<interval> ranges(m->number_of_nodes(), interval(-INFINITY, INFINITY));
  for (std::size_t r = 0; r < roots.size(); ++r) {
    const double fx = reference.value(r);
    if (!std::isfinite(fx)) continue;  // the point lies outside the function's domain
    SCOPED_TRACE("root " + std::to_string(r) + " (node " +
                 std::to_string(roots[r]->node_num) + ")");
    const interval v = recursive_short_cut_walk(roots[r], interval_eval(box, nullptr, *m, nullptr));
    EXPECT_TRUE(contains(v, fx)) << v << " misses " << fx;
    const interval fv = recursive_short_cut_walk(
        roots[r], func_id_eval(box, ranges, nullptr, partials, *m, nullptr));
    EXPECT_TRUE(contains(fv, fx)) << fv << " misses " << fx;

    std::vector<double> g(x.size(), 0.0);
    reference.add_gradient(r, 1.0, g);
    // Entries start at zero because the walk accumulates into them. A variable the root does not
    // reach keeps [0, 0], which then demands an exact zero from the reference.
    std::vector<interval> ig(x.size(), interval(0.0));
    recursive_short_cut_walk(roots[r], ider_eval(partials, ig, box, *m));
    // A finite value can still have an infinite slope, as a square root has at zero, so each
    // partial is tested for finiteness separately.
    for (std::size_t j = 0; j < g.size(); ++j)
      if (std::isfinite(g[j])) {
        EXPECT_TRUE(contains(ig[j], g[j])) << "d/dx" << j << ": " << ig[j] << " misses " << g[j];
      }
  }
  // The objective's enclosure holds the objective variable's known level.
  auto const& names = m->variable_names();
  auto objvar = std::find(names.begin(), names.end(), "objvar");
  ASSERT_NE(m->objective_factor(), 0);
  if (objvar != names.end()) {
    const interval o = recursive_short_cut_walk(m->objective(), interval_eval(box, nullptr, *m, nullptr));
    // The comparison uses the level stored in the known point, not a recomputed value, so it also
    // checks the objective as read against the solution file.
    EXPECT_TRUE(contains(o, x[static_cast<std::size_t>(objvar - names.begin())]));
  }
}

INSTANTIATE_TEST_SUITE_P(models, globallib, ::testing::ValuesIn(testing::globallib_model_names()),
                         [](auto const& info) { return info.param; });

}  // namespace
}  // namespace zeph
