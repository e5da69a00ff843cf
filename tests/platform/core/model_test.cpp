// The expression graph as the evaluators and the Karush-John generator see
// it: numbering, the entry and exit nodes, links and counts, sharing,
// constraints, growth, flags and simplification.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <sstream>
#include <tuple>

#include "api/exceptions.hpp"
#include "platform/core/model.hpp"

namespace {

using zeph::basic_alltype;
using zeph::interval;
using zeph::model;
// Checks the expression graph from construction to removal and renumbering. Nodes are built from
// variables and constants upward, hang below the entry until another node uses them, and end at
// the exit node; constraints and the objective keep a node at the entry even when it has other
// users. Removal leaves gaps in the node and constraint numbers that later additions fill, while
// basic_simplify closes the node gaps. After most structural steps expect_consistent compares
// links, counts and order, so a broken mirror link shows up close to the step that caused it.
constexpr double inf = std::numeric_limits<double>::infinity();

// Every link has its mirror, counts match the lists, coefficients match the
// children, and the only leaf is the exit node.
void expect_consistent(const model& m) {
  unsigned freed = 0;
  for (unsigned i = 0; i < m.number_of_nodes(); ++i) {
    const auto& n = m.node(i);
    // A freed number still lies below number_of_nodes(), but its slot takes no part in the graph,
    // so the link and count checks would not apply to it.
    if (m.is_freed(i)) {
      ++freed;
      continue;
    }
    EXPECT_EQ(n.node_num, i);
    EXPECT_EQ(n.n_children, n.child_nodes().size());
    EXPECT_EQ(n.n_parents, n.parent_nodes().size());
    EXPECT_EQ(n.coeffs.size(), n.child_nodes().size()) << "node " << i;
    for (const auto* c : n.child_nodes()) {
      const auto& ps = c->parent_nodes();
      EXPECT_EQ(std::count(ps.begin(), ps.end(), &n),
                std::count(n.child_nodes().begin(), n.child_nodes().end(), c));
    }
    // Variables and constants are no leaves here: the exit node hangs below them as their child. A
    // childless node elsewhere means that link was lost.
    if (i != 1) {
      EXPECT_GT(n.n_children, 0u) << "leaf other than the exit node: " << i;
    }
    if (i != 0) {
      EXPECT_GT(n.n_parents, 0u) << "node unreachable from the entry: " << i;
    }
    for (const auto* c : n.child_nodes()) {
      ASSERT_LT(c->node_num, m.number_of_nodes());
      EXPECT_EQ(&m.node(c->node_num), c) << "a child of " << i << " is no node of the model";
    }
  }
  EXPECT_EQ(freed, m.freed_node_numbers().size());
  // The order leaves freed numbers out, so the two together must account for the whole number
  // range.
  EXPECT_EQ(m.topological_order().size() + freed, m.number_of_nodes());
  EXPECT_TRUE(m.entry().is_root());
  EXPECT_TRUE(m.exit().is_leaf());
}

TEST(model, small_graph_is_linked_numbered_and_ordered) {
  model m;
  auto x = m.add_variable("x", interval(-1, 2));
  auto y = m.add_variable("y", interval(0, inf));
  auto xy = m.nary({x, y}, zeph::EXPRINFO_PROD);
  // Stands for 3 + 2*xy - x: the coefficients pair up with the children by position and the last
  // argument is the added constant.
  auto s = m.nary({xy, x}, zeph::EXPRINFO_SUM, {2.0, -1.0}, zeph::basic_alltype(3.0));
  m.add_constraint(s, interval(-inf, 4), "c");
  m.set_objective(xy, 1);
  expect_consistent(m);

  // Numbers 0 and 1 belong to the entry and the exit, so the first variable gets 2. Its variable
  // index, kept in params.nn(), counts separately from 0.
  EXPECT_EQ(x->node_num, 2u);
  EXPECT_EQ(x->function_type, zeph::EXPRINFO_VARIABLE);
  EXPECT_EQ(x->params.nn(), 0);
  EXPECT_EQ(y->params.nn(), 1);
  EXPECT_TRUE(x->is(zeph::ex_original));
  EXPECT_EQ(xy->params.nd(), 1.0);  // product default
  EXPECT_EQ(s->params.nd(), 3.0);
  EXPECT_EQ(xy->coeffs, (std::vector<double>{1.0, 1.0}));
  // x is used by the product and the sum; the exit node is below both variables
  EXPECT_EQ(x->n_parents, 2u);
  EXPECT_EQ(m.exit()->n_parents, 2u);
  EXPECT_EQ(m.exit().parents().size(), 2u);
  // entry: parent of the constraint and the objective, no longer of x or y
  const auto entry_children = m.entry().children();
  // s comes first because its constraint was added before the objective was set. xy is listed
  // although s uses it, since the objective has to stay directly below the entry.
  EXPECT_EQ(std::vector<zeph::expression_node*>(entry_children.begin(), entry_children.end()),
            (std::vector<zeph::expression_node*>{s.get(), xy.get()}));
  EXPECT_TRUE(xy->var_indicator.test(0) && xy->var_indicator.test(1));
  // Adding the constraint carries its upper limit over to the node's own bounds.
  EXPECT_EQ(s->bounds.sup(), 4.0);
  EXPECT_EQ(m.node_to_constraint().at(s->node_num), 0u);

  const auto order = m.topological_order();
  ASSERT_EQ(order.size(), m.number_of_nodes());
  // Inverts the order: pos[n] is the place of node n. Children must come before their parents, so
  // that one forward pass can evaluate the graph.
  std::vector<std::size_t> pos(order.size());
  for (std::size_t i = 0; i < order.size(); ++i) pos[order[i]] = i;
  for (unsigned i = 0; i < m.number_of_nodes(); ++i)
    for (const auto* c : m.node(i).child_nodes()) EXPECT_LT(pos[c->node_num], pos[i]);
}

TEST(model, shared_nodes_are_found_again_plain_ones_are_not) {
  model m;
  auto x = m.add_variable("x", interval(-1, 1));
  auto a = m.shared_nary({x}, zeph::EXPRINFO_EXP, {2.0});
  EXPECT_EQ(m.shared_nary({x}, zeph::EXPRINFO_EXP, {2.0}), a);
  // Coefficients and the constant parameter are part of what makes two shared nodes equal; a
  // difference in either one gives a new node.
  EXPECT_NE(m.shared_nary({x}, zeph::EXPRINFO_EXP, {3.0}), a);
  EXPECT_NE(m.shared_nary({x}, zeph::EXPRINFO_EXP, {2.0}, zeph::basic_alltype(1.0)), a);
  // nary builds a new node even when an equal shared one exists, so callers that want reuse have
  // to ask for it with shared_nary.
  EXPECT_NE(m.nary({x}, zeph::EXPRINFO_EXP, {2.0}), a);
  EXPECT_EQ(m.constant(2.5), m.constant(2.5));
  EXPECT_EQ(m.constant(2.5)->bounds.inf(), 2.5);
  expect_consistent(m);
}

TEST(model, growth_keeps_numbers_dense_and_old_indicators_valid) {
  model m;
  auto x = m.add_variable("x", interval(0, 1));
  auto f = m.nary({x}, zeph::EXPRINFO_SQUARE);
  m.set_objective(f, 1);
  const unsigned before = m.number_of_nodes();
  // a generator appends multipliers and a derivative row
  auto kappa = m.variable(40);
  kappa->sem.addinfo = -1;
  // Asking for variable 40 also creates the missing indices 1 to 39. These are 40 new nodes beside
  // variable 0, and the gap fillers are not marked as original.
  EXPECT_EQ(m.number_of_variables(), 41u);
  EXPECT_FALSE(m.var(5)->is(zeph::ex_original));
  auto row = m.nary({x, kappa}, zeph::EXPRINFO_PROD);
  row->sem.property = zeph::ex_kj_derivative;
  // x is node 2, so the row stores -3 - 2 = -5 as its reference.
  row->sem.addinfo = -3 - static_cast<int>(x->node_num);
  m.add_constraint(row, interval(0, 0));
  // 40 variables and one product were added; turning the product into a constraint creates no
  // further node.
  EXPECT_EQ(m.number_of_nodes(), before + 40 + 1);
  EXPECT_TRUE(row->is(0x80));
  EXPECT_FALSE(row->is(zeph::ex_evaluated_constraint));
  EXPECT_TRUE(row->var_indicator.test(40));
  // f was built when the model had one variable. Its indicator must still read as {0} after the
  // variable count has grown to 41.
  EXPECT_EQ(f->var_indicator.variables(), std::vector<unsigned>{0});
  expect_consistent(m);
}

TEST(model, linear_form_row_matches_its_matrix) {
  model m;
  m.add_variable("a", interval(0, 1));
  m.add_variable("b", interval(0, 1));
  // The pairs are variable index and coefficient and need not be sorted: {1, 2.5} lands in column
  // 1 of the row and {0, -1.0} in column 0.
  auto l = m.linear_form({{1, 2.5}, {0, -1.0}});
  EXPECT_EQ(l->function_type, zeph::EXPRINFO_LIN);
  // For a linear form, params.nn() is the number of its row in linear_forms().
  EXPECT_EQ(l->params.nn(), 0);
  EXPECT_EQ(m.linear_forms().nrows(), 1);
  EXPECT_EQ(m.linear_forms()(0, 1), 2.5);
  EXPECT_EQ(m.linear_forms()(0, 0), -1.0);
  // a later variable widens the matrix
  m.add_variable("c", interval(0, 1));
  EXPECT_EQ(m.linear_forms().ncols(), 3);
  EXPECT_EQ(m.linear_forms()(0, 1), 2.5);
  expect_consistent(m);
}

TEST(model, misuse_is_a_data_error) {
  model m;
  model other;
  auto x = m.add_variable("x", interval(0, 1));
  auto foreign = other.add_variable("y", interval(0, 1));
  // Returns false when nothing is thrown or the error has another type. Exceptions of other
  // classes pass through and fail the test by themselves.
  auto is_data_error = [](auto&& f) {
    try {
      f();
    } catch (const zeph::api_exception& e) {
      return e.type() == zeph::api_data_error;
    }
    return false;
  };
  EXPECT_TRUE(is_data_error([&] { m.nary({}, zeph::EXPRINFO_SUM); }));
  EXPECT_TRUE(is_data_error([&] { m.nary({x}, zeph::EXPRINFO_SUM, {1.0, 2.0}); }));
  EXPECT_TRUE(is_data_error([&] { m.nary({foreign}, zeph::EXPRINFO_SUM); }));
  // The exit node belongs to the model but is no operand; it is linked below variables and
  // constants by the model itself.
  EXPECT_TRUE(is_data_error([&] { m.nary({m.exit()}, zeph::EXPRINFO_SUM); }));
  EXPECT_TRUE(is_data_error([&] { m.constant(std::nan("")); }));
  EXPECT_TRUE(is_data_error([&] { m.node(99); }));
  // One variable exists, at index 0, so index 1 is just past the end. Unlike variable(), var()
  // does not create what is missing.
  EXPECT_TRUE(is_data_error([&] { m.var(1); }));
  EXPECT_TRUE(is_data_error([&] { m.linear_form({{7, 1.0}}); }));
}

TEST(model, write_names_every_node_constraint_and_objective) {
  model m;
  auto x = m.add_variable("x", interval(0, 1));
  auto e = m.nary({x}, zeph::EXPRINFO_EXP);
  m.add_constraint(e, interval(-inf, 2), "cap");
  m.set_objective(m.nary({e}, zeph::EXPRINFO_SUM, {-1.0}), 1, model::sense::maximize);
  std::ostringstream os;
  m.write(os);
  const std::string text = os.str();
  EXPECT_NE(text.find("variable 0 'x'"), std::string::npos) << text;
  EXPECT_NE(text.find("constraint 0 'cap'"), std::string::npos) << text;
  EXPECT_NE(text.find("objective: maximize"), std::string::npos) << text;
  // The 5 counts the entry, the exit, x, the exponential and the sum. The constraint and the
  // objective take one line apiece, which leaves one more line for the whole dump.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + 5 + 1 + 1);
}

TEST(model_simplify, FoldsExactConstantsMergesTwinsAndDropsDeadNodes) {
  model m;
  auto x = m.add_variable("x", interval(-1, 2));
  auto unused = m.add_variable("unused", interval(0, 1));
  // 2 + 3 = 5 is exact in double, so this sum may become a constant without changing the model.
  auto five = m.nary({m.constant(2.0), m.constant(3.0)}, zeph::EXPRINFO_SUM);
  auto third = m.nary({m.constant(3.0)}, zeph::EXPRINFO_RECIPROCAL, {}, basic_alltype(1.0));  // 1/3 is no double
  auto sq1 = m.nary({x}, zeph::EXPRINFO_SQUARE);
  auto sq2 = m.nary({x}, zeph::EXPRINFO_SQUARE);
  auto f = m.nary({sq1, sq2, five, third}, zeph::EXPRINFO_SUM);
  m.nary({x, m.constant(7.0)}, zeph::EXPRINFO_PROD);  // built, never used
  auto c = m.nary({m.constant(1.0), m.constant(1.0)}, zeph::EXPRINFO_SUM);  // a constraint itself
  m.add_constraint(c, interval(2, 2), "two");
  m.set_objective(f, 1);
  const unsigned before = m.number_of_nodes();

  m.basic_simplify(true);
  expect_consistent(m);
  EXPECT_LT(m.number_of_nodes(), before);
  ASSERT_EQ(f->n_children, 4u);
  EXPECT_EQ(f->child_nodes()[0], f->child_nodes()[1]) << "the two squares are one node";
  // n_parents counts links, not distinct parents: f refers to the merged square twice.
  EXPECT_EQ(f->child_nodes()[0]->n_parents, 2u);
  EXPECT_EQ(f->child_nodes()[2]->function_type, zeph::EXPRINFO_CONSTANT);
  EXPECT_EQ(f->child_nodes()[2]->params.nd(), 5.0);
  EXPECT_EQ(f->child_nodes()[3], third.get()) << "an inexact value stays an operation";
  EXPECT_EQ(c->function_type, zeph::EXPRINFO_SUM) << "a constraint is never folded away";
  EXPECT_EQ(m.node_to_constraint().at(c->node_num), 0u);
  EXPECT_EQ(m.objective().get(), f.get());
  EXPECT_EQ(m.number_of_variables(), 2u);
  EXPECT_EQ(unused->params.nn(), 1);
  // No objective or constraint reaches this variable, yet it has to survive: dropping it would
  // shift the variable indices that callers rely on.
  EXPECT_EQ(m.var(1).get(), unused.get());
  for (unsigned i = 0; i < m.number_of_nodes(); ++i)
    EXPECT_FALSE(m.node(i).function_type == zeph::EXPRINFO_PROD) << "the dead product is gone";
  // The model keeps working: equal constants and shared nodes are found again.
  EXPECT_EQ(m.constant(5.0).get(), f->child_nodes()[2]);
  // The lookup table for shared nodes must follow the merge and the renumbering, or this call
  // would build a second square.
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
  row->sem.addinfo = -3 - static_cast<int>(y->node_num);
  m.add_constraint(row, interval(0, 0));

  m.basic_simplify(true);
  expect_consistent(m);
  EXPECT_NE(row->child_nodes()[0], row->child_nodes()[1]);
  EXPECT_EQ(row->child_nodes()[2], out_of_bounds.get());
  EXPECT_EQ(row->sem.addinfo, -3 - static_cast<int>(y->node_num));
  // Follows the stored reference to a node and checks that it is variable 1. The comparison above
  // alone would not show that the number leads to the right node.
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
  // Setting a new objective has to clear the mark on the old one. The new objective is also a
  // constraint, and a node may be both.
  m.set_objective(nonlin, 1);
  EXPECT_FALSE(f->is(28)) << "only the current objective carries the flag";
}

}  // namespace

namespace {

std::vector<unsigned> numbers_of(const std::vector<zeph::expression_node*>& nodes) {
  std::vector<unsigned> nums;
  for (const auto* n : nodes) nums.push_back(n->node_num);
  return nums;
}

}  // namespace

// Roots stay below the entry in the order they were hung there, whether they
// leave it from the front, the middle or the end, and whether the entry is
// read between the steps or not; the topological order follows from it.
TEST(model, entry_keeps_its_roots_in_the_order_they_were_hung) {
  for (bool read_between : {false, true}) {
    model m;
    std::vector<model::walker> x;
    for (int i = 0; i < 6; ++i) x.push_back(m.add_variable("", interval(-1, 1)));  // nodes 2..7
    // Reads the entry's child list between the steps or leaves it untouched; both runs must end in
    // the same order.
    auto peek = [&] {
      if (read_between) (void)m.entry()->child_nodes();
    };
    auto a = m.nary({x[4]}, zeph::EXPRINFO_EXP);  // 8
    peek();
    auto b = m.nary({x[0], a}, zeph::EXPRINFO_SUM);  // 9
    peek();
    auto c = m.nary({x[2], x[5]}, zeph::EXPRINFO_PROD);  // 10
    // x1 and x3 have no user, and b and c are roots. a has moved below b, and the other variables
    // have moved below a, b and c.
    EXPECT_EQ(m.entry()->n_children, 4u);
    m.add_constraint(a, interval(0, 2));  // hung again, at the end
    auto d = m.nary({a}, zeph::EXPRINFO_SQUARE);  // 11; a stays as a constraint
    m.set_objective(b, 1);
    // a was hung again after c, so 8 follows 10. The objective b was already a root and keeps its
    // place, and d comes last.
    EXPECT_EQ(numbers_of(m.entry()->child_nodes()), (std::vector<unsigned>{3, 5, 9, 10, 8, 11}))
        << read_between;
    // A depth-first walk from the entry that lists children first: 3 and 5 stand alone, 9 needs 2
    // and then 6 and 8, 10 needs 4 and 7. Node 8 is already placed when its turn comes, so 11
    // follows, then the entry.
    EXPECT_EQ(m.topological_order(),
              (std::vector<unsigned>{1, 3, 5, 2, 6, 8, 9, 4, 7, 10, 11, 0}));
    expect_consistent(m);
    (void)c;
    (void)d;
  }
}

namespace {

// Sums x0 + x1 as roots, numbered from 4 up (x0, x1 are 2 and 3).
std::vector<model::walker> roots_over_two_variables(model& m, unsigned count) {
  auto x = m.add_variable("x", interval(0, 1));
  auto y = m.add_variable("y", interval(0, 1));
  // The first coefficient runs 1, 2, 3 and so on, so no two sums are equal and simplification has
  // no twins to merge.
  std::vector<model::walker> roots;
  for (unsigned k = 0; k < count; ++k) roots.push_back(m.nary({x, y}, zeph::EXPRINFO_SUM, {1.0 + k, 1.0}));
  return roots;
}

TEST(model_numbering, freed_node_numbers_are_handed_out_largest_first_then_fresh) {
  model m;
  auto roots = roots_over_two_variables(m, 6);  // nodes 4..9
  ASSERT_EQ(roots[5]->node_num, 9u);
  m.remove_node(roots[0]);
  m.remove_node(roots[5]);
  expect_consistent(m);
  EXPECT_TRUE(m.is_freed(4) && m.is_freed(9));
  std::ostringstream dump;
  m.write(dump);
  EXPECT_EQ(dump.str().find("#4 "), std::string::npos) << dump.str();

  auto x = m.var(0);
  // 4 and 9 are free, so 9 is handed out first, then 4. With none left, the next node extends the
  // range 0..9 by number 10.
  EXPECT_EQ(m.nary({x}, zeph::EXPRINFO_SQUARE)->node_num, 9u);
  EXPECT_EQ(m.nary({x}, zeph::EXPRINFO_EXP)->node_num, 4u);
  EXPECT_EQ(m.nary({x}, zeph::EXPRINFO_LOG)->node_num, 10u);
  EXPECT_TRUE(m.freed_node_numbers().empty());
  expect_consistent(m);
}

TEST(model_numbering, removal_frees_children_and_forgets_the_shared_node) {
  model m;
  auto x = m.add_variable("x", interval(0, 1));
  auto c = m.constant(2.0);
  auto p = m.shared_nary({x, c}, zeph::EXPRINFO_PROD);
  // The number is kept because the constant is fetched by it further down, after the product above
  // it has been removed.
  const unsigned c_num = c->node_num;
  m.remove_node(p);
  expect_consistent(m);  // x and the constant are roots again
  auto e = m.entry().children();
  EXPECT_NE(std::find(e.begin(), e.end(), x.get()), e.end());
  // A new product must not come back as the removed node's stale share entry.
  auto again = m.shared_nary({x, c}, zeph::EXPRINFO_PROD);
  // The new product may get the removed one's number, so an outdated share entry could look valid.
  // Two children show that a live node came back.
  EXPECT_EQ(again->n_children, 2u);
  expect_consistent(m);
  m.remove_node(again);
  m.remove_node(m.node_walker(c_num));
  // Constants are shared as well: the removed one must be forgotten, so that this call gives a
  // working constant.
  EXPECT_EQ(m.constant(2.0)->function_type, zeph::EXPRINFO_CONSTANT);
  expect_consistent(m);
}

TEST(model_numbering, only_unused_plain_nodes_can_be_removed) {
  model m;
  auto x = m.add_variable("x", interval(0, 1));
  auto s = m.nary({x}, zeph::EXPRINFO_SQUARE);
  auto t = m.nary({s}, zeph::EXPRINFO_EXP);
  auto u = m.nary({x}, zeph::EXPRINFO_LOG);
  m.add_constraint(u, interval(0, 1));
  auto expect_refused = [&](model::walker w) {
    // Read before the attempt, because the node's contents cannot be relied on for the message if
    // the removal goes through.
    const unsigned num = w->node_num;
    try {
      m.remove_node(w);
      ADD_FAILURE() << "node " << num << " was removed";
    } catch (const zeph::api_exception& e) {
      EXPECT_EQ(e.type(), zeph::api_data_error);
    }
  };
  expect_refused(x);
  expect_refused(s);  // t uses it
  expect_refused(u);  // a constraint
  expect_refused(m.entry());
  // t was the last user of s, so the node refused above can now be removed. Dependent nodes have
  // to go from the top down.
  m.remove_node(t);
  const unsigned s_num = s->node_num;
  m.remove_node(s);
  expect_consistent(m);
  expect_refused(m.node_walker(s_num));  // freed already: no second free
  EXPECT_EQ(m.freed_node_numbers().size(), 2u);
}

TEST(model_numbering, nary_turns_roots_into_children_and_keeps_other_parents) {
  model m;
  auto x = m.add_variable("x", interval(0, 1));
  auto a = m.nary({x}, zeph::EXPRINFO_SQUARE);  // a root
  auto b = m.nary({x}, zeph::EXPRINFO_EXP);
  auto user = m.nary({b}, zeph::EXPRINFO_LOG);  // b has a real parent
  auto n = m.nary({a, b}, zeph::EXPRINFO_SUM, {1.5, -2.0});
  expect_consistent(m);
  EXPECT_EQ(a.parents().size(), 1u);
  EXPECT_EQ(a.parents()[0], n.get());
  // b already had a real user, so n is appended behind it. a had just the entry as parent, and
  // there n takes the entry's place.
  EXPECT_EQ(std::vector<zeph::expression_node*>(b.parents().begin(), b.parents().end()),
            (std::vector<zeph::expression_node*>{user.get(), n.get()}));
  auto e = m.entry().children();
  EXPECT_EQ(std::vector<zeph::expression_node*>(e.begin(), e.end()),
            (std::vector<zeph::expression_node*>{user.get(), n.get()}));
  // A sum built without a constant gets 0, the neutral value, as a product gets 1.
  EXPECT_EQ(n->params.nd(), 0.0);
  EXPECT_EQ(n->sem.annotation_3, 6);
}

TEST(model_numbering, constraint_numbers_are_reused_largest_first) {
  model m;
  auto roots = roots_over_two_variables(m, 5);
  // Empty freed numbers: the table grows by one per constraint.
  for (unsigned k = 0; k < 4; ++k) {
    EXPECT_EQ(m.add_constraint(roots[k], interval(0, 2), "c" + std::to_string(k)), k);
    EXPECT_EQ(m.constraint_table_size(), k + 1);
  }
  m.remove_constraint(1);
  m.remove_constraint(3);
  // A freed constraint number below the table size gives an empty handle, while a number past the
  // end raises an error. constraints() lists just the two that remain.
  EXPECT_TRUE(m.constraint(1).empty());
  EXPECT_EQ(m.constraints().size(), 2u);
  EXPECT_EQ(m.node_to_constraint().count(roots[1]->node_num), 0u);
  EXPECT_THROW(m.remove_constraint(3), zeph::api_exception);
  EXPECT_THROW(m.constraint(4), zeph::api_exception);
  expect_consistent(m);

  // 1 and 3 are free: 3 is reused first, then 1, and the next constraint extends the table with
  // number 4.
  EXPECT_EQ(m.add_constraint(roots[4], interval(0, 2)), 3u);
  EXPECT_EQ(m.add_constraint(roots[1], interval(0, 2)), 1u);
  EXPECT_EQ(m.add_constraint(roots[3], interval(0, 2)), 4u);
  EXPECT_EQ(m.node_to_constraint().at(roots[4]->node_num), 3u);
  EXPECT_EQ(m.constraint(3), roots[4]);
  // Slot 1 used to be called "c1"; a reused number must not inherit the old name.
  EXPECT_EQ(m.constraint_names()[1], "");
  // A node standing for two constraints keeps the other one.
  EXPECT_EQ(m.add_constraint(roots[0], interval(0, 1)), 5u);
  m.remove_constraint(5);
  // The map holds one constraint per node, so removing number 5 has to point the node back to
  // number 0, which still uses it.
  EXPECT_EQ(m.node_to_constraint().at(roots[0]->node_num), 0u);
  expect_consistent(m);

  // Simplification renumbers nodes, not constraints.
  m.remove_constraint(0);
  // Allowed now that constraint 0 is gone, since a node that stands for a constraint is refused.
  // It leaves a gap in the node numbers for the simplification to close.
  m.remove_node(roots[0]);
  m.basic_simplify(false);
  expect_consistent(m);
  EXPECT_TRUE(m.freed_node_numbers().empty());
  for (const auto& [num, k] : m.node_to_constraint()) EXPECT_EQ(m.constraint(k)->node_num, num);
  // Constraint numbers 0 and 5 were free before simplification and must still be free after it,
  // again with the larger one first.
  EXPECT_EQ(m.add_constraint(m.constraint(1), interval(0, 2)), 5u);
  EXPECT_EQ(m.add_constraint(m.constraint(1), interval(0, 2)), 0u);
}

TEST(model_numbering, annotations_start_at_their_defaults) {
  // Built without a model, so the values come from the type itself; code that leaves an annotation
  // unset depends on them.
  const zeph::node_semantics s;
  EXPECT_EQ(std::make_tuple(s.annotation_1, s.property, s.annotation_3, s.addinfo, s.annotation_5,
                            s.annotation_6, s.annotation_7, s.annotation_8),
            std::make_tuple(2, std::uint16_t{0}, 6, 0, false, false, false, 0));
  EXPECT_EQ(std::make_tuple(s.annotation_9, s.annotation_10, s.annotation_11, s.annotation_12,
                            s.annotation_13, s.annotation_14, s.annotation_15),
            std::make_tuple(true, -1, 0, 0, -1, 0, 0));
}

}  // namespace
