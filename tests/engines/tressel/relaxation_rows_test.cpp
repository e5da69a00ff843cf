// Rows from slopes, their order and merging, the copy of linear constraints,
// and whole relaxations on small models whose rows must keep every feasible
// point.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "api/exceptions.hpp"
#include "tests/engines/tressel/row_check.hpp"
#include "tests/engines/tressel/slope_helper.hpp"

namespace zeph {
namespace {

using zeph_im::linear_relax_slope;
using zeph_im::relaxation_row;
using W = model::walker;
constexpr double inf = INFINITY;

linalg::sparse_vector<double> coeffs(std::vector<std::pair<int, double>> const& entries) {
  linalg::sparse_vector<double> v;
  for (auto [i, a] : entries) v[i] = a;
  return v;
}

struct generator_fixture {
  model source, target;
  std::vector<interval> ranges;
  linear_relax_slope gen;

  void bind(std::vector<interval> const& box) {
    ranges = testing::natural_ranges(source, box);
    for (W const& c : source.constraints()) ranges[c->node_num].intersectwith(c->bounds);
    gen.source_model = &source;
    gen.target_model = &target;
    gen.ranges = &ranges;
    gen.target_variables.assign(source.number_of_variables(), target.entry());
  }

  // The target's rows as (coefficients by variable number, bounds).
  std::vector<relaxation_row> target_rows() const {
    std::vector<relaxation_row> rows;
    for (W const& c : target.constraints()) {
      if (c->function_type != EXPRINFO_SUM) continue;
      linalg::sparse_vector<double> v;
      for (std::size_t j = 0; j < c->child_nodes().size(); ++j)
        v[c->child_nodes()[j]->params.nn()] = c->coeffs[j];
      rows.emplace_back(v, c->bounds);
    }
    return rows;
  }
};

// The term [1,3] (x - 2) over x in [0, 4] lies between 2x - 6 and 2x - 2, so
// a function in [-10, 10] with value 0 at the centre gives 2x in [-8, 16].
TEST(relaxation_rows, worked_example) {
  generator_fixture g;
  W x = g.source.add_variable("x", {0, 4});
  W f = g.source.nary({x}, EXPRINFO_SQUARE, {1}, 0.0);
  g.bind({{0, 4}});
  g.ranges[f->node_num] = interval(-10, 10);
  std::vector<relaxation_row> rows;
  g.gen.compute_constraint(f, interval(0.0), {interval(1, 3)}, {2}, rows);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].first[0], 2.0);
  EXPECT_EQ(rows[0].second.lo, -8.0);
  EXPECT_EQ(rows[0].second.hi, 16.0);
}

TEST(relaxation_rows, functions_without_rows) {
  generator_fixture g;
  W x = g.source.add_variable("x", {0, 4});
  W y = g.source.add_variable("y", {-inf, 5});
  W f = g.source.nary({x}, EXPRINFO_SQUARE, {1}, 0.0);
  g.bind({{0, 4}, {-inf, 5}});
  const std::vector<interval> slopes{interval(1, 3), interval(0.0)};
  std::vector<relaxation_row> rows;
  g.ranges[f->node_num] = interval(-inf, 3);  // one-sided
  g.gen.compute_constraint(f, interval(0.0), slopes, {2, 0}, rows);
  g.ranges[f->node_num] = interval(0, 3);  // y unbounded with a slope cancels the function
  g.gen.compute_constraint(f, interval(0.0), {interval(1, 3), interval(0.5)}, {2, 0}, rows);
  g.ranges[y->node_num] = interval(0, 5);
  g.gen.compute_constraint(f, interval::empty(), slopes, {2, 0}, rows);  // NaN value
  g.gen.compute_constraint(f, interval(0.0), {interval(NAN, 1), interval(0.0)}, {2, 0}, rows);
  EXPECT_TRUE(rows.empty());
}

// A variable the function does not change with (slope [0, 0]) adds no term,
// so its range, unbounded or not, leaves the worked example's row as it is.
TEST(relaxation_rows, unbounded_variable_without_slope_keeps_the_rows) {
  generator_fixture g;
  W x = g.source.add_variable("x", {0, 4});
  g.source.add_variable("y", {-inf, inf});
  W f = g.source.nary({x}, EXPRINFO_SQUARE, {1}, 0.0);
  g.bind({{0, 4}, {-inf, inf}});
  g.ranges[f->node_num] = interval(-10, 10);
  std::vector<relaxation_row> rows;
  g.gen.compute_constraint(f, interval(0.0), {interval(1, 3), interval(0.0)}, {2, NAN}, rows);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].first[0], 2.0);
  EXPECT_EQ(rows[0].first.indices().size(), 1u);
  EXPECT_EQ(rows[0].second.lo, -8.0);
  EXPECT_EQ(rows[0].second.hi, 16.0);
}

TEST(relaxation_rows, order_and_merge) {
  EXPECT_TRUE(zeph_im::same_coefficients(coeffs({{0, 2}}), coeffs({{0, 2}, {3, 0}})));
  EXPECT_FALSE(zeph_im::same_coefficients(coeffs({{0, NAN}}), coeffs({{0, NAN}})));
  linear_relax_slope::sort_constraints before;
  const relaxation_row a{coeffs({{0, 1}, {1, -1}}), interval(0.0)};
  const relaxation_row b{coeffs({{0, 1}}), interval(0.0)};
  EXPECT_TRUE(before(a, b));
  EXPECT_FALSE(before(b, a));
  EXPECT_FALSE(before(b, b));

  linear_relax_slope gen;
  std::vector<relaxation_row> rows{{coeffs({{0, 2}}), interval(1, inf)},
                                   {coeffs({{1, 1}}), interval(0, 1)},
                                   {coeffs({{0, 2}, {4, 0}}), interval(-inf, 5)},
                                   {coeffs({{0, 2}}), interval(2, 4)}};
  EXPECT_FALSE(gen.simplify_constraints(rows));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].second.lo, 2.0);
  EXPECT_EQ(rows[1].second.hi, 4.0);

  rows = {{coeffs({{0, 2}}), interval(1, inf)}, {coeffs({{0, 2}}), interval(-inf, 5)},
          {coeffs({{0, 2}}), interval(6, inf)}};
  EXPECT_TRUE(gen.simplify_constraints(rows));
  rows = {{coeffs({}), interval(1, 2)}, {coeffs({}), interval(3, 4)}};
  EXPECT_TRUE(gen.simplify_constraints(rows));
  rows = {{coeffs({}), interval(1, 2)}};
  EXPECT_FALSE(gen.simplify_constraints(rows));
  rows.clear();
  EXPECT_FALSE(gen.simplify_constraints(rows));
}

TEST(relaxation_rows, linear_constraints_are_copied_with_their_bounds) {
  generator_fixture g;
  W x = g.source.add_variable("x", {-inf, inf});
  W y = g.source.add_variable("y", {-5, 5});
  g.source.add_constraint(x, {0, 1});
  g.source.add_constraint(g.source.nary({x, y}, EXPRINFO_SUM, {2, 3}, 1.0), {0, 5});
  g.target.add_variable("x", {-inf, inf});
  g.target.add_variable("y", {-1, 2});
  g.bind({{0, 1}, {-5, 5}});
  std::vector<relaxation_row> rows;
  g.gen.copy_linear_constraints(rows);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].first[0], 2.0);
  EXPECT_EQ(rows[0].first[1], 3.0);
  EXPECT_EQ(rows[0].second.lo, -1.0);  // the sum's constant moved to the bounds
  EXPECT_EQ(rows[0].second.hi, 4.0);
  EXPECT_EQ(g.target.var(0)->bounds.lo, 0.0);
  EXPECT_EQ(g.target.var(0)->bounds.hi, 1.0);
  EXPECT_EQ(g.target.constraints().size(), 1u);

  generator_fixture h;
  W u = h.source.add_variable("u", {0, 1});
  h.source.add_constraint(h.source.nary({u, u}, EXPRINFO_PROD, {}, 1.0), {0, 1});
  h.source.constraints()[0]->sem.property |= ex_linear;  // flagged, but no sum
  h.bind({{0, 1}});
  try {
    h.gen.copy_linear_constraints(rows);
    ADD_FAILURE() << "a product was copied";
  } catch (nyi_exception const& e) {
    EXPECT_EQ(std::string(e.what()), "linear_relax_slope: Use get_linear_coeffs");
  }
}

// Every point of a grid over the box that meets all constraints meets every
// row the generator wrote into the target model.
void expect_feasible_points_kept(generator_fixture& g, std::vector<interval> const& box,
                                 std::vector<double> const& center,
                                 std::function<bool(std::vector<double> const&)> feasible) {
  ASSERT_EQ(g.gen.lr_gen(false, center), 0);
  const auto rows = g.target_rows();
  EXPECT_FALSE(rows.empty());
  const std::size_t n = box.size();
  std::vector<std::size_t> idx(n, 0);
  int kept = 0;
  for (;;) {
    std::vector<double> x;
    for (std::size_t i = 0; i < n; ++i)
      x.push_back(box[i].lo + (box[i].hi - box[i].lo) * static_cast<double>(idx[i]) / 40.0);
    if (feasible(x)) {
      ++kept;
      for (auto const& r : rows) EXPECT_TRUE(testing::row_holds(r, x)) << x[0] << ", " << x[1];
    }
    std::size_t k = 0;
    while (k < n && ++idx[k] == 41) idx[k++] = 0;
    if (k == n) break;
  }
  EXPECT_GT(kept, 0);
}

TEST(relaxation_rows, maximum_whose_winner_changes) {
  generator_fixture g;
  W x = g.source.add_variable("x", {0, 2});
  W y = g.source.add_variable("y", {0, 2});
  g.source.add_constraint(g.source.nary({x, y}, EXPRINFO_MAX, {}, -inf), {1, 1.5});
  g.bind({{0, 2}, {0, 2}});
  expect_feasible_points_kept(g, {{0, 2}, {0, 2}}, {1, 0.5}, [](auto const& p) {
    const double v = std::max(p[0], p[1]);
    return v >= 1 && v <= 1.5;
  });
}

TEST(relaxation_rows, power_whose_exponent_is_zero_at_the_centre) {
  generator_fixture g;
  W x = g.source.add_variable("x", {0, 1});
  W y = g.source.add_variable("y", {-1, 1});
  W p = g.source.nary({g.source.constant(2.0), y}, EXPRINFO_POW, {1, 1}, 0.0);
  g.source.add_constraint(g.source.nary({x, p}, EXPRINFO_SUM, {1, 1}, 0.0), {2.5, 3});
  g.bind({{0, 1}, {-1, 1}});
  expect_feasible_points_kept(g, {{0, 1}, {-1, 1}}, {0.5, 0}, [](auto const& q) {
    const double v = q[0] + std::pow(2.0, q[1]);
    return v >= 2.5 && v <= 3;
  });
}

TEST(relaxation_rows, objective_row_and_centre_checks) {
  generator_fixture g;
  W x = g.source.add_variable("x", {-1, 2});
  W y = g.source.add_variable("y", {0, 1});
  g.source.set_objective(g.source.nary({x, y}, EXPRINFO_PROD, {}, 1.0), 1);
  g.bind({{-1, 2}, {0, 1}});
  EXPECT_THROW(g.gen.lr_gen(false, {0.5}), api_exception);
  // A centre outside the box is clamped into it.
  expect_feasible_points_kept(g, {{-1, 2}, {0, 1}}, {5, -3}, [](auto const&) { return true; });
}

TEST(relaxation_rows, contradicting_functions_report_infeasibility) {
  generator_fixture g;
  W x = g.source.add_variable("x", {0, 1});
  W y = g.source.add_variable("y", {0, 1});
  g.source.add_constraint(g.source.nary({x, y}, EXPRINFO_SUM, {1, 1}, 0.0), {0, 0.5});
  g.source.add_constraint(g.source.nary({x, y}, EXPRINFO_SUM, {1, 1}, 0.0), {1.5, 2});
  // Not flagged linear: relaxed by slopes like any function.
  for (W const& c : g.source.constraints()) c->sem.property &= ~ex_linear_constraint;
  g.bind({{0, 1}, {0, 1}});
  const unsigned nodes = g.target.number_of_nodes();
  EXPECT_EQ(g.gen.lr_gen(false, {0.5, 0.5}), 1);
  EXPECT_EQ(g.target.number_of_nodes(), nodes);
  EXPECT_TRUE(g.target.constraints().empty());
}

// Each function's rows come from the variables its slope walk reaches; they
// must be the rows of its slopes over every variable. A chain whose
// functions share variables with their neighbours, and an objective over
// all of them, relaxed at an off-centre point.
TEST(relaxation_rows, rows_from_the_reached_variables_equal_those_from_all_slopes) {
  generator_fixture g;
  constexpr unsigned n = 12;
  std::vector<W> x;
  std::vector<interval> box;
  std::vector<double> center;
  for (unsigned i = 0; i < n; ++i) {
    box.emplace_back(-2.0 + 0.1 * i, 1.5 + 0.05 * i);
    x.push_back(g.source.add_variable("x" + std::to_string(i), box.back()));
    center.push_back(box.back().lo + 0.3 * (box.back().hi - box.back().lo));
  }
  std::vector<W> terms;
  for (unsigned i = 0; i + 1 < n; ++i) {
    W const square = g.source.nary({x[i]}, EXPRINFO_SQUARE, {1}, 0.0);
    W const product = g.source.nary({x[i], x[i + 1]}, EXPRINFO_PROD, {}, 1.0);
    if (i % 3 == 0) g.source.add_constraint(g.source.nary({square, product}, EXPRINFO_SUM, {1, 1}, 0.0), {-1, 2});
    terms.push_back(g.source.nary({g.source.nary({x[i], x[i + 1]}, EXPRINFO_SUM, {1, -1}, 0.0)}, EXPRINFO_SQUARE, {1}, 0.0));
    terms.push_back(g.source.nary({x[i]}, EXPRINFO_SIN, {}, 0.0));
  }
  g.source.set_objective(g.source.nary(terms, EXPRINFO_SUM, std::vector<double>(terms.size(), 0.5), 0.0), 1);
  g.bind(box);
  g.ranges[g.source.objective()->node_num].intersectwith(interval(-100, 100));
  std::vector<relaxation_row> expected;
  for (W const& f : [&] {
         std::vector<W> all{g.source.objective()};
         for (W const& c : g.source.constraints()) all.push_back(c);
         return all;
       }()) {
    auto const s = testing::slopes_of(g.source, f, g.ranges, center);
    g.gen.compute_constraint(f, s.value.center_enclosure, s.slopes, center, expected);
  }
  ASSERT_FALSE(g.gen.simplify_constraints(expected));
  std::reverse(expected.begin(), expected.end());
  std::vector<relaxation_row> rows;
  ASSERT_EQ(g.gen.lr_rows(false, center, rows), 0);
  ASSERT_EQ(rows.size(), expected.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    EXPECT_EQ(rows[r].first.indices(), expected[r].first.indices()) << "row " << r;
    EXPECT_EQ(rows[r].first.values(), expected[r].first.values()) << "row " << r;
    EXPECT_EQ(rows[r].second.lo, expected[r].second.lo) << "row " << r;
    EXPECT_EQ(rows[r].second.hi, expected[r].second.hi) << "row " << r;
  }
  EXPECT_GE(rows.size(), 5u);
}

}  // namespace
}  // namespace zeph

namespace zeph {
namespace {

// A row becomes a weighted sum over the target's variable nodes, marked as
// an added linear row; the first row over a variable creates its node once.
TEST(relaxation_rows, make_lin_builds_a_weighted_sum_over_target_variables) {
  model source, target;
  for (int i = 0; i < 8; ++i) source.add_variable("x" + std::to_string(i), {0, 1});
  zeph_im::linear_relax_slope gen;
  gen.source_model = &source;
  gen.target_model = &target;
  gen.target_variables.assign(8, target.entry());
  linalg::sparse_vector<double> row;
  row[2] = 1.5;
  row[7] = -2.0;
  const model::walker n = gen.make_lin(row);
  EXPECT_EQ(n->function_type, EXPRINFO_SUM);
  ASSERT_EQ(n->child_nodes().size(), 2u);
  EXPECT_EQ(n->child_nodes()[0]->params.nn(), 2);
  EXPECT_EQ(n->child_nodes()[1]->params.nn(), 7);
  EXPECT_EQ(n->coeffs, (std::vector<double>{1.5, -2.0}));
  EXPECT_EQ(n->params.nd(), 0.0);
  EXPECT_TRUE(n->is(ex_added_linear));
  EXPECT_EQ(n->sem.annotation_3, annotation_relaxation_row);
  EXPECT_EQ(n->bounds.inf(), -inf);
  EXPECT_EQ(n->bounds.sup(), inf);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(n->var_indicator.test(k), k == 2 || k == 7) << k;
  // The row is a root; its variables are roots no more.
  auto e = target.entry().children();
  EXPECT_EQ(std::count(e.begin(), e.end(), n.get()), 1);
  EXPECT_EQ(std::count(e.begin(), e.end(), n->child_nodes()[0]), 0);
  EXPECT_EQ(std::count(e.begin(), e.end(), n->child_nodes()[1]), 0);
  const unsigned nodes = target.number_of_nodes();
  const model::walker again = gen.make_lin(row);
  EXPECT_EQ(target.number_of_nodes(), nodes + 1);  // the variables are reused
  EXPECT_EQ(again->child_nodes()[0], n->child_nodes()[0]);
}

// The slope walks keep their orders per model from call to call. A change of
// the graph that renumbers the nodes (simplification dropping a node nothing
// uses) must not let an order made before it serve the node that now has
// that number: every node's slopes after the change are those of a model
// built without the dropped node.
TEST(relaxation_rows, kept_walk_orders_follow_a_renumbering) {
  auto const build = [](model& m, bool unused_node) {
    W x = m.add_variable("x", {-1, 2});
    W y = m.add_variable("y", {0.5, 3});
    if (unused_node) m.nary({x}, EXPRINFO_EXP, {1.0}, 0.0);
    W sq = m.nary({x}, EXPRINFO_SQUARE, {1.0}, 0.0);
    W xy = m.nary({x, y}, EXPRINFO_PROD, {}, 1.0);
    m.add_constraint(m.nary({sq, xy}, EXPRINFO_SUM, {1.0, -2.0}, 0.5), {-inf, 4});
    W s = m.nary({y}, EXPRINFO_SIN, {1.0}, 0.0);
    m.add_constraint(m.nary({s, x, xy}, EXPRINFO_PROD, {}, 1.0), {-1, 1});
  };
  model changed, fresh;
  build(changed, true);
  build(fresh, false);
  const std::vector<interval> box{{-1, 2}, {0.5, 3}};
  const std::vector<double> center{0.25, 1.5};
  // Every node's walks run once before the change, so that each number has
  // a kept order.
  const auto before = testing::natural_ranges(changed, box);
  for (unsigned k = 2; k < changed.number_of_nodes(); ++k)
    testing::slopes_of(changed, changed.node_walker(k), before, center);
  changed.basic_simplify(true);
  ASSERT_EQ(changed.number_of_nodes(), fresh.number_of_nodes());
  const auto after = testing::natural_ranges(changed, box);
  const auto expected_ranges = testing::natural_ranges(fresh, box);
  for (unsigned k = 2; k < fresh.number_of_nodes(); ++k) {
    const auto got = testing::slopes_of(changed, changed.node_walker(k), after, center);
    const auto want = testing::slopes_of(fresh, fresh.node_walker(k), expected_ranges, center);
    EXPECT_EQ(got.value.center_enclosure.lo, want.value.center_enclosure.lo) << "node " << k;
    EXPECT_EQ(got.value.center_enclosure.hi, want.value.center_enclosure.hi) << "node " << k;
    for (std::size_t i = 0; i < box.size(); ++i) {
      EXPECT_EQ(got.slopes[i].lo, want.slopes[i].lo) << "node " << k << ", variable " << i;
      EXPECT_EQ(got.slopes[i].hi, want.slopes[i].hi) << "node " << k << ", variable " << i;
    }
  }
}

}  // namespace
}  // namespace zeph
