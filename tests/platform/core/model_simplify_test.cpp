// Simplifying a model in place: folding exact constants, merging equal nodes,
// dropping what no root reaches, and renumbering without losing a link.
#include <gtest/gtest.h>

#include <limits>

#include "platform/core/model.hpp"

namespace {

using zeph::basic_alltype;
using zeph::interval;
using zeph::model;
// Builds small expression graphs by hand, runs basic_simplify on them in place and checks what
// survived. The tests keep their node handles across the call and compare pointers, child
// positions and looked-up numbers with them, so they depend on surviving nodes staying the same
// objects while their numbers may change. expect_consistent runs right after simplification,
// before a test indexes into child lists. The last test leaves simplification out and checks the
// flags that constraints and the objective put on nodes.
constexpr double inf = std::numeric_limits<double>::infinity();

// Expects a numbering without gaps: it visits each number below number_of_nodes() and has no case
// for freed ones, so it fits a model that has just been simplified.
void expect_consistent(const model& m) {
  for (unsigned i = 0; i < m.number_of_nodes(); ++i) {
    const auto& n = m.node(i);
    EXPECT_EQ(n.node_num, i);
    EXPECT_EQ(n.n_children, n.child_nodes().size());
    EXPECT_EQ(n.n_parents, n.parent_nodes().size());
    EXPECT_EQ(n.coeffs.size(), n.child_nodes().size()) << "node " << i;
    for (const auto* c : n.child_nodes()) {
      // The range check must come first, because node() raises an error on a number outside the
      // model. ASSERT leaves this helper but not the calling test.
      ASSERT_LT(c->node_num, m.number_of_nodes());
      EXPECT_EQ(&m.node(c->node_num), c) << "child of " << i << " was removed";
      const auto& ps = c->parent_nodes();
      // Compares multiplicities, not mere presence. When a sum holds one square twice, the square
      // must list that sum twice among its parents, 2 on both sides.
      EXPECT_EQ(std::count(ps.begin(), ps.end(), &n),
                std::count(n.child_nodes().begin(), n.child_nodes().end(), c));
    }
    if (i != 0) {
      EXPECT_GT(n.n_parents, 0u) << "node unreachable from the entry: " << i;
    }
  }
  EXPECT_EQ(m.topological_order().size(), m.number_of_nodes());
}

TEST(model_simplify, FoldsExactConstantsMergesTwinsAndDropsDeadNodes) {
  model m;
  auto x = m.add_variable("x", interval(-1, 2));
  auto unused = m.add_variable("unused", interval(0, 1));
  auto five = m.nary({m.constant(2.0), m.constant(3.0)}, zeph::EXPRINFO_SUM);
  auto third = m.nary({m.constant(3.0)}, zeph::EXPRINFO_RECIPROCAL, {}, basic_alltype(1.0));  // 1/3 is no double
  auto sq1 = m.nary({x}, zeph::EXPRINFO_SQUARE);
  auto sq2 = m.nary({x}, zeph::EXPRINFO_SQUARE);
  auto f = m.nary({sq1, sq2, five, third}, zeph::EXPRINFO_SUM);
  // An unused node still hangs below the entry, so having a parent does not prove use.
  // Simplification has to start from the objective and the constraints to see that this one is
  // dead.
  m.nary({x, m.constant(7.0)}, zeph::EXPRINFO_PROD);  // built, never used
  auto c = m.nary({m.constant(1.0), m.constant(1.0)}, zeph::EXPRINFO_SUM);  // a constraint itself
  m.add_constraint(c, interval(2, 2), "two");
  m.set_objective(f, 1);
  const unsigned before = m.number_of_nodes();

  m.basic_simplify(true);
  expect_consistent(m);
  EXPECT_LT(m.number_of_nodes(), before);
  // Merging the squares redirects links without joining them: f still has four children, two of
  // them the same node, so coefficient positions stay valid.
  ASSERT_EQ(f->n_children, 4u);
  EXPECT_EQ(f->child_nodes()[0], f->child_nodes()[1]) << "the two squares are one node";
  EXPECT_EQ(f->child_nodes()[0]->n_parents, 2u);
  EXPECT_EQ(f->child_nodes()[2]->function_type, zeph::EXPRINFO_CONSTANT);
  EXPECT_EQ(f->child_nodes()[2]->params.nd(), 5.0);
  EXPECT_EQ(f->child_nodes()[3], third.get()) << "an inexact value stays an operation";
  EXPECT_EQ(c->function_type, zeph::EXPRINFO_SUM) << "a constraint is never folded away";
  // The map is keyed by node number, so the lookup uses the number c has after renumbering.
  EXPECT_EQ(m.node_to_constraint().at(c->node_num), 0u);
  EXPECT_EQ(m.objective().get(), f.get());
  EXPECT_EQ(m.number_of_variables(), 2u);
  EXPECT_EQ(unused->params.nn(), 1);
  EXPECT_EQ(m.var(1).get(), unused.get());
  for (unsigned i = 0; i < m.number_of_nodes(); ++i)
    EXPECT_FALSE(m.node(i).function_type == zeph::EXPRINFO_PROD) << "the dead product is gone";
  // The model keeps working: equal constants and shared nodes are found again.
  EXPECT_EQ(m.constant(5.0).get(), f->child_nodes()[2]);
  auto again = m.shared_nary({x}, zeph::EXPRINFO_SQUARE);
  EXPECT_EQ(again.get(), f->child_nodes()[0]);
}

TEST(model_simplify, KeepsNodesWhoseBoundsOrFlagsDifferAndRenamesDerivativeRows) {
  model m;
  auto x = m.add_variable("x", interval(0, 1));
  auto y = m.add_variable("y", interval(0, 1));
  m.nary({m.constant(4.0)}, zeph::EXPRINFO_SQRT);  // dead: shifts the numbers below
  auto a = m.nary({x, y}, zeph::EXPRINFO_PROD);
  auto b = m.nary({x, y}, zeph::EXPRINFO_PROD);
  b->bounds = interval(0, 0.5);
  auto out_of_bounds = m.nary({m.constant(4.0)}, zeph::EXPRINFO_SQRT);
  out_of_bounds->bounds = interval(0, 1);  // 2 lies outside: folding would hide that
  auto row = m.nary({a, b, out_of_bounds}, zeph::EXPRINFO_SUM);
  row->sem.property = zeph::ex_kj_derivative;
  // A row stores node k as -3 - k. With y at number 3 this gives -6, and -3 - (-6) leads back to
  // 3; renumbering y must rewrite this value too.
  row->sem.addinfo = -3 - static_cast<int>(y->node_num);
  m.add_constraint(row, interval(0, 0));

  m.basic_simplify(true);
  expect_consistent(m);
  // Both products have the same operation and children, but merging them would either lose the
  // bound [0, 0.5] or impose it on the other.
  EXPECT_NE(row->child_nodes()[0], row->child_nodes()[1]);
  EXPECT_EQ(row->child_nodes()[2], out_of_bounds.get());
  EXPECT_EQ(row->sem.addinfo, -3 - static_cast<int>(y->node_num));
  EXPECT_EQ(m.node(static_cast<unsigned>(-3 - row->sem.addinfo)).params.nn(), 1);
}

TEST(model_simplify, WithoutFoldingConstantsStay) {
  model m;
  auto x = m.add_variable("x", interval(0, 1));
  auto two = m.nary({m.constant(1.0), m.constant(1.0)}, zeph::EXPRINFO_SUM);
  auto f = m.nary({x, two}, zeph::EXPRINFO_PROD);
  m.set_objective(f, 1);
  m.basic_simplify(false);
  expect_consistent(m);
  // 1 + 1 is exact and would qualify for folding, so the surviving sum shows that the argument
  // false switched it off.
  EXPECT_EQ(f->child_nodes()[1]->function_type, zeph::EXPRINFO_SUM);
}

TEST(model_flags, ObjectiveAndLinearConstraintsAreMarked) {
  model m;
  auto x = m.add_variable("x", interval(0, 1));
  auto y = m.add_variable("y", interval(0, 1));
  auto lin = m.nary({x, y}, zeph::EXPRINFO_SUM, {1.0, 2.0});
  auto nonlin = m.nary({x, y}, zeph::EXPRINFO_PROD);
  auto f = m.nary({x}, zeph::EXPRINFO_EXP);
  m.add_constraint(lin, interval(0, 1));
  m.add_constraint(nonlin, interval(0, 1));
  m.add_constraint(m.linear_form({{0, 1.0}}), interval(0, 1));
  m.set_objective(f, 1);
  EXPECT_TRUE(lin->is(3));
  EXPECT_TRUE(m.constraints()[2]->is(3));
  EXPECT_FALSE(nonlin->is(3));
  EXPECT_TRUE(f->is(28));
  EXPECT_FALSE(lin->is(28));
  m.set_objective(nonlin, 1);
  EXPECT_FALSE(f->is(28)) << "only the current objective carries the flag";
}

}  // namespace
