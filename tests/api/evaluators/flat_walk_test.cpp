// The flat walks of the interval value and forward-gradient evaluators against
// their recursive walk (from one root, or from several roots at once): bit
// for bit the same results, node caches and domain reach on the shared
// models and a generated chain over random boxes, with enclosures that hold the exact values at sampled points; and on the graphs
// no fixed order can walk exactly (a truth kind stopping early, a refused
// kind, a short box) or whose graph changed since the order was made, the
// same values, untouched nodes and refusals as the recursive walk.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>

#include "api/evaluators/flat_order.hpp"
#include "api/evaluators/iderf_eval.hpp"
#include "api/evaluators/interval_eval.hpp"
#include "api/evaluators/short_cut_walk.hpp"
#include "api/exceptions.hpp"
#include "platform/services/gams_reader.hpp"
#include "tests/support/globallib_models.hpp"
#include "tests/support/mpfr_node_value.hpp"

namespace zeph {
namespace {

// The same bits, NaN payloads and signs of zero included.
::testing::AssertionResult identical(interval const& a, interval const& b) {
  if (std::bit_cast<std::uint64_t>(a.lo) == std::bit_cast<std::uint64_t>(b.lo) &&
      std::bit_cast<std::uint64_t>(a.hi) == std::bit_cast<std::uint64_t>(b.hi))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << a << " differs from " << b;
}

::testing::AssertionResult identical(iderf_ret_type const& a, iderf_ret_type const& b) {
  if (auto r = identical(a.value, b.value); !r) return r << " (value)";
  auto const& ga = a.gradient;
  auto const& gb = b.gradient;
  if (ga.size() != gb.size() || ga.indices() != gb.indices())
    return ::testing::AssertionFailure() << "gradients store other entries: " << ga << " and " << gb;
  for (std::size_t k = 0; k < ga.values().size(); ++k)
    if (auto r = identical(ga.values()[k], gb.values()[k]); !r)
      return r << " (gradient entry " << ga.indices()[k] << ")";
  return ::testing::AssertionSuccess();
}

std::vector<model::walker> roots_of(model const& m) {
  std::vector<model::walker> roots = m.constraints();
  if (m.objective_factor() != 0) roots.push_back(m.objective());
  return roots;
}

// Each variable's range a random part of its bounds (cut at +-1e3), now and
// then a single point or the whole declared range, infinite sides and all.
std::vector<interval> random_box(model const& m, std::mt19937_64& rng) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<interval> box;
  for (unsigned j = 0; j < m.number_of_variables(); ++j) {
    interval const b = m.var(j)->bounds;
    double const lo = std::max(b.inf(), -1e3), hi = std::min(b.sup(), 1e3);
    double const pick = unit(rng);
    if (pick < 0.1) {
      box.push_back(b);
      continue;
    }
    double const p = lo + (hi - lo) * unit(rng), q = lo + (hi - lo) * unit(rng);
    box.push_back(pick < 0.25 ? interval(p) : interval(std::min(p, q), std::max(p, q)));
  }
  return box;
}

// Flat and recursive walks from start over box: value, cache and reach of
// the value walk (with and without the node bounds), and the forward
// gradient, all identical.
void expect_same_walks(model const& m, model::walker const& start, std::vector<interval> const& box) {
  interval const sentinel(-7.0);
  for (bool intersect : {false, true}) {
    std::vector<interval> flat_cache(m.number_of_nodes(), sentinel), cache = flat_cache;
    node_value::reach flat_reach = node_value::reach::smooth, reach = flat_reach;
    interval const flat = recursive_short_cut_walk(
        start, interval_eval(box, &flat_cache, m, nullptr, intersect).report_reach(flat_reach));
    interval const rec =
        recursive_walk_only(start, interval_eval(box, &cache, m, nullptr, intersect).report_reach(reach));
    EXPECT_TRUE(identical(flat, rec)) << "intersecting bounds: " << intersect;
    EXPECT_EQ(flat_reach, reach);
    for (unsigned k = 0; k < cache.size(); ++k) ASSERT_TRUE(identical(flat_cache[k], cache[k])) << "node " << k;
  }
  // The forward gradient walk tells the same reach as the value walk.
  std::vector<interval> const ranges(m.number_of_nodes(), interval(-INFINITY, INFINITY));
  node_value::reach value_reach = node_value::reach::smooth, flat_reach = value_reach, reach = value_reach;
  recursive_walk_only(start, interval_eval(box, nullptr, m, nullptr).report_reach(value_reach));
  EXPECT_TRUE(identical(recursive_short_cut_walk(start, iderf_eval(box, ranges, m, nullptr).report_reach(flat_reach)),
                        recursive_walk_only(start, iderf_eval(box, ranges, m, nullptr).report_reach(reach))));
  EXPECT_EQ(flat_reach, value_reach);
  EXPECT_EQ(reach, value_reach);
}

// One walk over all roots gives each root the result of its own walk, bit
// for bit, with the same node cache and the worst reach of those walks.
void expect_same_multi_root_walk(model const& m, std::vector<interval> const& box) {
  std::vector<model::walker> const roots = roots_of(m);
  std::vector<interval> cache(m.number_of_nodes(), interval(-7.0)), each_cache = cache;
  node_value::reach reach = node_value::reach::smooth, each_reach = reach;
  std::vector<interval> const all =
      walk_each_root(roots, interval_eval(box, &cache, m, nullptr).report_reach(reach));
  ASSERT_EQ(all.size(), roots.size());
  for (std::size_t k = 0; k < roots.size(); ++k) {
    interval const own =
        recursive_short_cut_walk(roots[k], interval_eval(box, &each_cache, m, nullptr).report_reach(each_reach));
    EXPECT_TRUE(identical(all[k], own)) << "root node " << roots[k]->node_num;
  }
  EXPECT_EQ(reach, each_reach);
  for (unsigned k = 0; k < cache.size(); ++k) ASSERT_TRUE(identical(cache[k], each_cache[k])) << "node " << k;
}

// Exact values of every root at a few points of the box lie in the
// enclosures of the walk over all roots.
void expect_enclosures(model const& m, std::vector<interval> const& box, std::mt19937_64& rng) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int t = 0; t < 3; ++t) {
    std::vector<double> x;
    for (interval const& b : box) {
      double const lo = std::max(b.inf(), -1e3), hi = std::min(b.sup(), 1e3);
      x.push_back(std::clamp(lo + (hi - lo) * unit(rng), lo, hi));
    }
    std::vector<test::mpfr_real> const exact = test::mpfr_model_values(m, x);
    std::vector<model::walker> const roots = roots_of(m);
    std::vector<interval> const all = walk_each_root(roots, interval_eval(box, nullptr, m, nullptr));
    for (std::size_t k = 0; k < roots.size(); ++k) {
      unsigned const node = roots[k]->node_num;
      if (exact[node].is_nan()) continue;  // x lies outside the function's domain
      EXPECT_TRUE(test::encloses(all[k], exact[node])) << "node " << node;
    }
  }
}

// Every root has a usable order, and so have all roots together, where a
// node below several roots is computed once; over several boxes, every
// root, the entry and all roots at once walk alike both ways, and the
// enclosures hold the exact values.
void check_model(model const& m, std::mt19937_64& rng) {
  std::vector<expression_node const*> starts;
  std::size_t separate_steps = 0;
  for (model::walker const& r : roots_of(m)) {
    flat_order const own = build_flat_order(m, *r, &interval_eval::computes_flat);
    EXPECT_TRUE(own.usable) << "node " << r->node_num;
    separate_steps += own.steps.size();
    starts.push_back(&*r);
  }
  flat_order const joint = flat_order_builder(m).build(starts, &interval_eval::computes_flat);
  EXPECT_TRUE(joint.usable);
  EXPECT_LE(joint.steps.size(), separate_steps);
  for (int t = 0; t < 4; ++t) {
    std::vector<interval> const box = random_box(m, rng);
    for (model::walker const& r : roots_of(m)) {
      SCOPED_TRACE("root node " + std::to_string(r->node_num));
      expect_same_walks(m, r, box);
    }
    expect_same_walks(m, m.entry(), box);
    expect_same_multi_root_walk(m, box);
    expect_enclosures(m, box, rng);
  }
}

class shared_model : public ::testing::TestWithParam<std::string> {};

TEST_P(shared_model, flat_walks_equal_recursive_ones_and_enclose_exact_values) {
  ZEPH_SKIP_WITHOUT_GLOBALLIB();
  auto m = gams::read_model((testing::globallib_dir() / (GetParam() + ".gms")).string());
  std::mt19937_64 rng(std::hash<std::string>{}(GetParam()));
  check_model(*m, rng);
}

INSTANTIATE_TEST_SUITE_P(models, shared_model, ::testing::ValuesIn(testing::globallib_model_names()),
                         [](auto const& info) { return info.param; });

// A generated chain with the shared sub-expressions, powers, quotients and
// functions of restricted domain the library has few of.
TEST(generated_model, flat_walks_equal_recursive_ones_and_enclose_exact_values) {
  model m;
  std::vector<model::walker> x;
  for (int i = 0; i < 30; ++i) x.push_back(m.add_variable("x" + std::to_string(i), interval(-2.0, 3.0)));
  std::vector<model::walker> terms;
  for (int i = 0; i + 1 < 30; ++i) {
    model::walker const d = m.nary({x[i], x[i + 1]}, EXPRINFO_SUM, {1.0, -1.0});
    model::walker const sq = m.nary({d}, EXPRINFO_SQUARE);
    model::walker const q = m.nary({sq, m.nary({x[i]}, EXPRINFO_EXP)}, EXPRINFO_DIV);
    model::walker const l = m.nary({m.nary({x[i + 1], sq}, EXPRINFO_PROD)}, EXPRINFO_LOG, {1.0}, 1.0);
    m.add_constraint(m.nary({sq, l}, EXPRINFO_SUM), interval(-INFINITY, 4.0));
    terms.push_back(m.nary({q, m.nary({d}, EXPRINFO_SQRT, {1.0}, 2.0), m.nary({x[i]}, EXPRINFO_IPOW, {1.0}, 3)},
                           EXPRINFO_SUM));
  }
  m.set_objective(m.nary(terms, EXPRINFO_SUM), 1);
  std::mt19937_64 rng(7);
  check_model(m, rng);
}

// and(x in [5, 6], sqrt(y) - 1 in [0, 1]) over x in [0, 1]: the first child
// settles the value, so the second is never computed.
TEST(fallback, a_truth_kind_stopping_early_leaves_its_later_children_alone) {
  model m;
  model::walker const x = m.add_variable("x", interval(0.0, 1.0));
  model::walker const y = m.add_variable("y", interval(0.0, 4.0));
  model::walker const s = m.nary({y}, EXPRINFO_SQRT);
  model::walker const t = m.nary({s}, EXPRINFO_SUM, {1.0}, -1.0);
  model::walker const a = m.nary({x, t}, EXPRINFO_AND, {1.0, 1.0},
                                 std::vector<interval>{interval(5.0, 6.0), interval(0.0, 1.0)});
  model::walker const top = m.nary({a, s}, EXPRINFO_SUM);
  EXPECT_FALSE(build_flat_order(m, *top, &interval_eval::computes_flat).usable);
  std::vector<interval> const box{interval(0.0, 1.0), interval(0.0, 4.0)};
  std::vector<interval> cache(m.number_of_nodes(), interval(-7.0));
  EXPECT_TRUE(identical(recursive_short_cut_walk(top, interval_eval(box, &cache, m, nullptr)), interval(0.0, 2.0)));
  EXPECT_TRUE(identical(cache[t->node_num], interval(-7.0)));
  EXPECT_TRUE(identical(cache[s->node_num], interval(0.0, 2.0)));
}

// The message an evaluation raises, "" for none.
template <class F>
std::string failure(F&& f) {
  try {
    f();
  } catch (api_exception const& e) {
    return e.what();
  }
  return "";
}

TEST(fallback, refused_nodes_and_short_boxes_fail_as_in_the_recursive_walk) {
  model m;
  model::walker const x = m.add_variable("x", interval(0.0, 1.0));
  model::walker const y = m.add_variable("y", interval(0.0, 1.0));
  model::walker const fine = m.nary({x, y}, EXPRINFO_PROD);
  model::walker const refused = m.nary({m.nary({x}, EXPRINFO_ABS), fine}, EXPRINFO_SUM);
  std::vector<interval> const box{interval(0.0, 1.0), interval(0.0, 1.0)}, short_box{interval(0.0, 1.0)};
  std::vector<interval> const ranges(m.number_of_nodes(), interval(-INFINITY, INFINITY));
  struct walk_case {
    model::walker start;
    std::vector<interval> const* over;
    bool gradient;
  };
  for (walk_case const& c : {walk_case{refused, &box, true}, walk_case{fine, &short_box, false},
                             walk_case{fine, &short_box, true}}) {
    auto flat = [&] {
      if (c.gradient) recursive_short_cut_walk(c.start, iderf_eval(*c.over, ranges, m, nullptr));
      else recursive_short_cut_walk(c.start, interval_eval(*c.over, nullptr, m, nullptr));
    };
    auto rec = [&] {
      if (c.gradient) recursive_walk_only(c.start, iderf_eval(*c.over, ranges, m, nullptr));
      else recursive_walk_only(c.start, interval_eval(*c.over, nullptr, m, nullptr));
    };
    std::string const message = failure(rec);
    EXPECT_NE(message, "");
    EXPECT_EQ(failure(flat), message);
  }
}

// An order made before the graph changed must not be walked after: here
// simplification merges twin nodes and numbers every node anew.
TEST(graph_changes, a_walk_after_simplification_follows_the_new_graph) {
  model m;
  model::walker const x = m.add_variable("x", interval(1.0, 2.0));
  model::walker const y = m.add_variable("y", interval(-1.0, 3.0));
  m.nary({y}, EXPRINFO_EXP);  // reached by nothing: simplification drops it
  model::walker const twin1 = m.nary({x, y}, EXPRINFO_PROD);
  model::walker const twin2 = m.nary({x, y}, EXPRINFO_PROD);
  m.add_constraint(m.nary({twin1, twin2, m.nary({x}, EXPRINFO_SQRT)}, EXPRINFO_SUM, {1.0, 2.0, 1.0}),
                   interval(-10.0, 10.0));
  std::vector<interval> const box{interval(1.0, 2.0), interval(-1.0, 3.0)};
  expect_same_walks(m, m.constraints()[0], box);
  expect_same_walks(m, m.entry(), box);
  unsigned const before = m.number_of_nodes();
  m.basic_simplify(false);
  ASSERT_LT(m.number_of_nodes(), before);
  expect_same_walks(m, m.constraints()[0], box);
  expect_same_walks(m, m.entry(), box);
  // A new parent over the constraint: the entry's order must take it in.
  m.set_objective(m.nary({m.constraints()[0], m.var(1)}, EXPRINFO_PROD), 1);
  expect_same_walks(m, m.entry(), box);
}

}  // namespace
}  // namespace zeph
