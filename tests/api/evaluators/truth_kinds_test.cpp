// Truth-valued and counting kinds: values of both forward evaluators,
// partials of the value-and-partials evaluator, and which children are
// walked at all. Each child is a variable with the given range.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "api/evaluators/func_id_eval.hpp"
#include "api/evaluators/interval_eval.hpp"
#include "api/evaluators/prep_id_eval.hpp"
#include "api/evaluators/short_cut_walk.hpp"

namespace zeph {
namespace {

constexpr double inf = INFINITY;
// Serves as the partial where a jump may go either way, and as the range of every node when no
// range is known beforehand.
const interval entire(-inf, inf);

// One row of the table. children gives each variable's declared bounds and also the box; coeffs,
// partials and walked are indexed like children. params holds whatever the kind takes: a list of
// ranges, one range, a number, a list of integers or a matrix. walked tells which children the
// walk must evaluate before the result is decided.
struct truth_case {
  std::string name;
  int kind;
  std::vector<interval> children;
  std::vector<double> coeffs;
  basic_alltype params;
  interval value;
  std::vector<interval> partials;
  std::vector<bool> walked;
};

// One row per level and one column per child. The width is taken from the first row, so there must
// be at least one row and all rows must be equally long.
linalg::matrix<interval> levels(std::vector<std::vector<interval>> const& rows) {
  linalg::matrix<interval> m(static_cast<int>(rows.size()), static_cast<int>(rows[0].size()));
  for (int r = 0; r < m.nrows(); ++r)
    for (int c = 0; c < m.ncols(); ++c) m(r, c) = rows[r][c];
  return m;
}

using iv = std::vector<interval>;

// In and_straddling the child [2, 4] may lie inside or outside [0, 3], so the value is [0, 1].
// Growing can only take it out, a jump from 1 to 0, hence the partial [-inf, 0]. With coefficient
// -1 the child [-4, -2] gives the same product, but the sign of the partial turns.
std::vector<truth_case> cases() {
  const interval I(0.0), O(1.0), U(0.0, 1.0);
  // The level reported when no row fits. Rows count from 0, so level_second expects 1.
  const interval max_level(INT_MAX);
  // In the count row, 1 lies in [0, 2], [1, 3] may lie in [2, 4] and 9 is outside [0, 1], which
  // gives [1, 2]. In the undecided if, the branches are 2 * 5 = 10 and 1 * 7 = 7, so the value is
  // [7, 10], and each branch's partial is the hull of 0 and its coefficient. The in kind yields 1
  // inside, 0 on the boundary and -1 outside.
  return {
      {"and_all_inside", EXPRINFO_AND, {1.0, 2.0}, {1, 1}, iv{{0, 3}, {1, 3}}, O, {I, I}, {1, 1}},
      {"and_first_outside_stops", EXPRINFO_AND, {5.0, 1.0}, {1, 1}, iv{{0, 3}, {0, 3}}, I, {I, I}, {1, 0}},
      {"and_straddling", EXPRINFO_AND, {{2, 4}, 1.0}, {1, 1}, iv{{0, 3}, {0, 3}}, U, {{-inf, 0}, I}, {1, 1}},
      {"and_negative_coefficient_turns_the_jump", EXPRINFO_AND, {{-4, -2}, 1.0}, {-1, 1},
       iv{{0, 3}, {0, 3}}, U, {{0, inf}, I}, {1, 1}},
      {"nogood_zero_coefficient_has_no_jump", EXPRINFO_NOGOOD, {{-4, 4}, 2.0}, {0, 1},
       std::vector<int>{0, 2}, O, {I, entire}, {1, 1}},
      {"or_undecided_then_outside", EXPRINFO_OR, {{2, 4}, 9.0}, {1, 1}, iv{{0, 3}, {0, 3}}, U,
       {{-inf, 0}, I}, {1, 1}},
      {"or_inside_stops", EXPRINFO_OR, {1.0, 9.0}, {1, 1}, iv{{0, 3}, {0, 3}}, O, {I, I}, {1, 0}},
      {"not_undecided", EXPRINFO_NOT, {{0, 2}}, {1}, interval(1, 3), U, {{-inf, 0}}, {1}},
      {"count", EXPRINFO_COUNT, {1.0, {1, 3}, 9.0}, {1, 1, 1}, iv{{0, 2}, {2, 4}, {0, 1}},
       interval(1, 2), {I, {0, inf}, I}, {1, 1, 1}},
      {"if_undecided_hulls_both_branches", EXPRINFO_IF, {{0, 2}, 5.0, 7.0}, {1, 2, 1},
       interval(1, 3), interval(7, 10), {entire, {0, 2}, {0, 1}}, {1, 1, 1}},
      {"if_true_skips_else", EXPRINFO_IF, {{1.5, 2}, 5.0, 7.0}, {1, 2, 1}, interval(1, 3),
       10.0, {I, 2.0, I}, {1, 1, 0}},
      {"if_false_skips_then", EXPRINFO_IF, {5.0, 5.0, 7.0}, {1, 2, 1}, interval(1, 3), 7.0,
       {I, I, 1.0}, {1, 0, 1}},
      {"implies_false_premise_stops", EXPRINFO_IMPLIES, {9.0, {0, 1}}, {1, 1}, iv{{0, 3}, {0, 3}},
       O, {I, I}, {1, 0}},
      {"implies_true_premise_follows_conclusion", EXPRINFO_IMPLIES, {1.0, {2, 4}}, {1, 1},
       iv{{0, 3}, {0, 3}}, U, {I, {-inf, 0}}, {1, 1}},
      {"in_touching_upper_bound", EXPRINFO_IN, {{1, 2}}, {1}, iv{{0, 2}}, U, {{-inf, 0}}, {1}},
      {"in_outside_stops", EXPRINFO_IN, {5.0, 1.0}, {1, 1}, iv{{0, 2}, {0, 2}}, -1.0, {I, I}, {1, 0}},
      {"in_boundary_then_possibly_outside", EXPRINFO_IN, {2.0, {-1, 1}}, {1, 1},
       iv{{0, 2}, {0, 3}}, interval(-1, 0), {I, {0, inf}}, {1, 1}},
      {"alldiff_certainly_apart_is_true", EXPRINFO_ALLDIFF, {1.0, 2.0, 3.0}, {1, 1, 1}, 0.1, O,
       {I, I, I}, {1, 1, 1}},
      {"alldiff_equal_pair_stops", EXPRINFO_ALLDIFF, {1.0, 1.0, 5.0}, {1, 1, 1}, 0.1, I,
       {I, I, I}, {1, 1, 0}},
      {"alldiff_undecided_pair", EXPRINFO_ALLDIFF, {{1, 2}, {1.5, 3}, 9.0}, {1, 1, 1}, 0.1, U,
       {entire, entire, I}, {1, 1, 1}},
      {"nogood_impossible_stops", EXPRINFO_NOGOOD, {5.0, 4.0}, {1, 1}, std::vector<int>{3, 4}, I,
       {entire, I}, {1, 0}},
      {"neighbor_listed_pair", EXPRINFO_NEIGHBOR, {3.0, 4.0}, {1, 1}, std::vector<int>{1, 2, 3, 4},
       O, {entire, entire}, {1, 1}},
      {"level_second", EXPRINFO_LEVEL, {0.5, 5.0}, {1, 1},
       levels({{{0, 1}, {0, 1}}, {{0, 10}, {0, 10}}}), 1.0, {I, I}, {1, 1}},
      {"level_none_stops", EXPRINFO_LEVEL, {20.0, 5.0}, {1, 1},
       levels({{{0, 1}, {0, 1}}, {{0, 10}, {0, 10}}}), max_level, {I, I}, {1, 0}},
      {"level_rows_each_child_fits_only_apart", EXPRINFO_LEVEL, {5.0, 3.0}, {1, 1},
       levels({{5.0, 0.0}, {{0, 1}, 3.0}}), interval(1, INT_MAX), {entire, entire}, {1, 1}},
  };
}

// Bounds are compared exactly, without tolerance. Two empty intervals are equal whatever bounds
// they report.
bool same(interval const& a, interval const& b) {
  return (a.is_empty() && b.is_empty()) || (a.inf() == b.inf() && a.sup() == b.sup());
}

class truth_kinds : public ::testing::TestWithParam<truth_case> {};

TEST_P(truth_kinds, values_partials_and_walked_children) {
  truth_case const& c = GetParam();
  model m;
  std::vector<model::walker> vars;
  for (std::size_t i = 0; i < c.children.size(); ++i)
    vars.push_back(m.add_variable("x" + std::to_string(i), c.children[i]));
  model::walker root = m.nary(vars, c.kind, c.coeffs, c.params);
  const std::vector<interval> box = c.children;

  // No child in the table has the range -7, so a cache slot that no longer holds it was written by
  // the walk. A new row must not use this value for a child.
  const interval sentinel(-7.0);
  std::vector<interval> cache(m.number_of_nodes(), sentinel);
  const interval v = recursive_short_cut_walk(root, interval_eval(box, &cache, m, nullptr));
  EXPECT_TRUE(same(v, c.value)) << "interval_eval gave " << v;
  for (std::size_t i = 0; i < vars.size(); ++i)
    EXPECT_EQ(!same(cache[vars[i]->node_num], sentinel), c.walked[i]) << "child " << i;

  partials_store partials(m.number_of_nodes());
  // The store is made from the number of nodes alone; this walk over the whole model prepares it
  // and has to come before the partials are filled or read.
  recursive_short_cut_walk(m.entry(), prep_id_eval(partials));
  // Partials left by an earlier walk must not survive into this one.
  for (auto& slot : partials[root->node_num]) slot = interval(42.0);
  const std::vector<interval> ranges(m.number_of_nodes(), entire);
  const interval fv =
      recursive_short_cut_walk(root, func_id_eval(box, ranges, nullptr, partials, m, nullptr));
  EXPECT_TRUE(same(fv, c.value)) << "func_id_eval gave " << fv;
  // For a child that was not walked the table expects 0, so the 42 written above has to be cleared
  // even when the walk stops early.
  for (std::size_t i = 0; i < vars.size(); ++i)
    EXPECT_TRUE(same(partials[root->node_num][i], c.partials[i]))
        << "partial " << i << " is " << partials[root->node_num][i];
}

// The row names become test names, so they must be unique and consist of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(table, truth_kinds, ::testing::ValuesIn(cases()),
                         [](auto const& info) { return info.param.name; });

}  // namespace
}  // namespace zeph
