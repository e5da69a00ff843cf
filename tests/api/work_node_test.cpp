/*
 * Checks what copying, assigning and destroying a work node do to its state. The fixture supplies
 * a node bound to a database, and its apply registers a delta and adds the id to the node. A node
 * keeps an iterator into its own list of applied deltas, so a copy has to find the same position
 * in its new list instead of taking the iterator over. Other tests cover the handles, context and
 * view of a copy, which node removes table rows on destruction, and splitting a variable of a
 * bound model.
 */
#include <iterator>
#include <limits>
#include <string>

#include "api/delta_infeasible.hpp"
#include "api/delta_split.hpp"
#include "api/exceptions.hpp"
#include "api/kelp_viewdbase.hpp"
#include "platform/core/expression_kinds.hpp"
#include "platform/core/model.hpp"
#include "tests/api/work_node_fixture.hpp"

namespace zeph::testing {
namespace {

using work_node_copy = bound_work_node;

// Three applied deltas, with the boundary between old and new deltas placed
// at `old` of them; the copy must keep the boundary at the same place.
void mark_old(work_node& node, long old) {
  // `old` must lie between 0 and the number of applied deltas; the full count gives end(), meaning
  // no delta is new.
  node.deltanew_it = std::next(node.applied.begin(), old);
}

// Counts the deltas before the boundary. The iterator must point into this node's own list, and it
// is converted because begin() of a const node gives a const_iterator and std::distance needs two
// of one type.
long boundary(work_node const& node) {
  return std::distance(node.applied.begin(),
                       std::list<unsigned long long>::const_iterator(node.deltanew_it));
}

TEST_F(work_node_copy, KeepsTheBoundaryBetweenOldAndNewDeltas) {
  for (int k = 0; k < 3; ++k) apply(infeasible_delta());
  // With three deltas applied, 0 makes all of them new, 1 splits the list and 3 puts the boundary
  // at end().
  for (long old : {0L, 1L, 3L}) {
    SCOPED_TRACE(old);
    mark_old(node, old);
    work_node copy(node);
    EXPECT_EQ(copy.applied, node.applied);
    EXPECT_EQ(boundary(copy), old);
    work_node assigned;
    assigned = node;
    EXPECT_EQ(boundary(assigned), old);
    EXPECT_EQ(assigned.undeltas.size(), 3u);
  }
}

TEST_F(work_node_copy, OfANodeWithoutDeltasHasNoNewDelta) {
  work_node copy(node);
  EXPECT_TRUE(copy.applied.empty());
  EXPECT_TRUE(copy.deltanew_it == copy.applied.end());
}

TEST_F(work_node_copy, RefusesABoundaryOutsideTheAppliedList) {
  apply(infeasible_delta());
  work_node other;
  other.applied = {7};
  // The iterator is valid but belongs to another node's list, so a walk through node.applied never
  // meets it and the copy has no position to reproduce.
  node.deltanew_it = other.applied.begin();
  try {
    work_node copy(node);
    // FAIL records the failure and returns without throwing, so the handler below does not swallow
    // it.
    FAIL() << "copy accepted a stray boundary";
  } catch (api_exception const& e) {
    EXPECT_EQ(e.type(), api_data_error);
    EXPECT_STREQ(e.what(), "work_node::set_deltanew_it: Unable to find a properly set deltanew_it!");
  }
  work_node target;
  EXPECT_THROW(target = node, api_exception);
  // The failed assignment leaves a usable boundary behind.
  EXPECT_TRUE(target.deltanew_it == target.applied.end());
}

TEST_F(work_node_copy, HasItsOwnHandlesContextAndViewOnTheSameTargets) {
  node.visible = {annotation(db.table_id(point_table_name), 5)};
  node.refresh_view();
  work_node copy(node);
  ASSERT_TRUE(copy.dbase && copy.view() && copy.context);
  // The handle objects differ while both lead to the one database: the copy is deep for handles
  // and shallow for their targets.
  EXPECT_NE(copy.dbase.get(), node.dbase.get());
  EXPECT_EQ(copy.dbase->get_local_copy(), &db);
  // The context points back at its node. One still naming the original would read the wrong node,
  // and dangle once the original is gone.
  EXPECT_EQ(copy.context->node, &copy);
  EXPECT_NE(copy.view(), node.view());
  EXPECT_EQ(copy.delta_table, node.delta_table);
  EXPECT_EQ(copy.ranges.size(), 3u);

  work_node assigned;
  assigned = node;
  EXPECT_EQ(assigned.context->node, &assigned);
  ASSERT_TRUE(assigned.view());
}

// Without a database there is no handle and no view to rebuild, yet the context must exist and
// name its own node.
TEST(work_node_without_database, CopiesAndAssignsWithoutAView) {
  work_node lone;
  lone.ranges = {interval(1, 2)};
  work_node copy(lone);
  EXPECT_FALSE(copy.view());
  EXPECT_FALSE(copy.dbase);
  EXPECT_EQ(copy.context->node, &copy);
  work_node assigned;
  assigned = lone;
  EXPECT_FALSE(assigned.view());
  EXPECT_EQ(assigned.ranges.size(), 1u);
}

TEST_F(work_node_copy, SelfAssignmentChangesNothing) {
  apply(infeasible_delta());
  kelp::viewdbase const* view = node.view();
  work_node& self = node;
  node = self;
  // The same address shows that the view was kept and not rebuilt, and the boundary at 0 that the
  // one applied delta still counts as new.
  EXPECT_EQ(node.view(), view);
  EXPECT_EQ(boundary(node), 0);
  EXPECT_EQ(node.applied.size(), 1u);
}

class node_rows : public bound_work_node {
 protected:
  // Inserts one row into the point table and returns the id that insert writes to its second
  // argument.
  unsigned long long add_point_row() {
    dbt_row row;
    row.add("x", 1.5);
    unsigned long long id = 0;
    EXPECT_TRUE(db.table(point_table_name)->insert(row, id));
    return id;
  }
  // get_row reports absence through its second argument; the row it returns is not needed.
  bool row_exists(unsigned long long id) {
    bool missing = false;
    db.table(point_table_name)->get_row(id, missing);
    return !missing;
  }
};

TEST_F(node_rows, StayWhileAnyCopyIsDestroyedAndGoWithTheOwner) {
  unsigned long long const row = add_point_row();
  {
    auto owner = std::make_unique<work_node>(node);
    owner->annotations = {annotation(db.table_id(point_table_name), row)};
    // Ownership of the rows is set on this node alone. The two copies made next die in their own
    // scopes, and had they taken ownership along, the row would be gone before the check that
    // follows.
    owner->set_owns_rows(true);
    { work_node copy(*owner); }
    { work_node assigned; assigned = *owner; }
    EXPECT_TRUE(row_exists(row));
  }
  // The owner was destroyed at the end of the block, and its annotation, a table id with a row id,
  // named the row to remove.
  EXPECT_FALSE(row_exists(row));
}

TEST_F(node_rows, ThatAreAlreadyGoneOrInAMissingTableAreSkipped) {
  unsigned long long const row = add_point_row();
  auto owner = std::make_unique<work_node>(node);
  // One annotation names a row that is removed below before the owner goes, the other a table id
  // the database does not have. Destruction must pass over both.
  owner->annotations = {annotation(db.table_id(point_table_name), row), annotation(999, 1)};
  owner->set_owns_rows(true);
  db.remove_row(db.table_id(point_table_name), row);
  EXPECT_NO_THROW(owner.reset());
}

// The node claims to own a row but has no database to remove it from, so its destructor must cope
// with the missing handle.
TEST(search_node_without_database, RemovesNothingWhenDestroyed) {
  auto node = std::make_unique<search_node>();
  node->annotations = {annotation(1, 1)};
  node->set_owns_rows(true);
  EXPECT_NO_THROW(node.reset());
}

TEST_F(work_node_copy, OnAModelStartsFromTheDeclaredBoundsAndSplitsAVariable) {
  model m;
  auto const x = m.add_variable("x", interval(0, 2));
  auto const y = m.add_variable("y", interval(-1, 1));
  auto const product = m.nary({x, y}, EXPRINFO_PROD);
  m.add_constraint(product, interval(-std::numeric_limits<double>::infinity(), 1));
  ptr<model> model_handle(m);
  // Binding replaces the fixture's three ranges with one for each node of the model.
  node.bind_model(model_handle);
  ASSERT_EQ(node.ranges.size(), m.number_of_nodes());
  unsigned const xn = (*x).node_num;
  EXPECT_EQ(node.ranges[xn].sup(), 2);
  // The bounds of x and y alone allow a product up to 2 * 1 = 2, so the 1 comes from the
  // constraint.
  EXPECT_EQ(node.ranges[(*product).node_num].sup(), 1);

  apply(split_delta(xn, interval(0, 1), interval(1, 2)));
  work_node copy(node);
  EXPECT_EQ(copy.model_handle->get_local_copy(), &m);
  EXPECT_NE(copy.model_handle.get(), node.model_handle.get());
  // Each branch is applied to a fresh child, because both halves on one node would act on the same
  // box. Cutting [0, 2] at 1 leaves width 1 either way.
  for (auto const& branch : copy.pending_splits.at(1)) {
    work_node child(copy);
    undelta_base* undo = nullptr;
    ASSERT_TRUE(branch.front()->apply(child, undo, 0));
    // apply may hand back an undo object that the caller owns; deleting a null pointer is harmless
    // if it did not.
    delete undo;
    EXPECT_EQ(child.ranges[xn].width(), 1);
  }
}

}  // namespace
}  // namespace zeph::testing
