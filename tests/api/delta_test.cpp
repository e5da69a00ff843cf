/*
 * Checks how changes to a work node are applied, undone and redone: cuts to its ranges, the
 * infeasible flag, splits, and rows of the point table. A delta is registered under an id; `node
 * += id` looks it up, applies it, appends the id to `applied` and files an undo record in
 * `undeltas`, whose unapply takes the change back. The fixture's box starts as [0, 4], [-1, 1],
 * [2, 3], and the expected ranges are intersections with these. Other tests use bare nodes without
 * a database, or deltas and handles on their own.
 */
#include <gmock/gmock.h>

#include <cstring>
#include <limits>
#include <string>

#include "api/delta_bound.hpp"
#include "api/delta_infeasible.hpp"
#include "api/delta_split.hpp"
#include "api/delta_table.hpp"
#include "api/exceptions.hpp"
#include "tests/api/work_node_fixture.hpp"

namespace zeph::testing {
namespace {

using ::testing::HasSubstr;

constexpr double inf = std::numeric_limits<double>::infinity();

// Compares exactly, without a tolerance, since the bounds expected here are taken over and not
// computed. Equality treats 0.0 and -0.0 as the same, so a test that cares about the sign of a
// zero has to compare bytes instead.
void expect_range(interval const& x, double lo, double hi) {
  EXPECT_EQ(x.inf(), lo);
  EXPECT_EQ(x.sup(), hi);
}

using applying = bound_work_node;

TEST_F(applying, ABoundDeltaOnlyNarrowsAndIsUndoneAndRedone) {
  // [-inf, inf] must leave its node alone; [-5, 0.5] may cut only above.
  bound_delta const d({0, 1}, {interval(-inf, inf), interval(-5, 0.5)});
  unsigned long long const id = apply(d);
  expect_range(node.ranges[0], 0, 4);
  // [-1, 1] met with [-5, 0.5]: the lower bound stays at -1, because a delta cannot widen a range.
  expect_range(node.ranges[1], -1, 0.5);
  EXPECT_FALSE(node.infeasible);
  ASSERT_EQ(node.undeltas.count(id), 1u);

  // The undo record stays in `undeltas` after use, and the delta stays registered, so the same id
  // can be applied again below.
  EXPECT_TRUE(node.undeltas.at(id)->unapply(node, id));
  expect_range(node.ranges[1], -1, 1);
  node += id;
  expect_range(node.ranges[1], -1, 0.5);
}

TEST_F(applying, ABoundDeltaListingANodeTwiceIsUndoneToTheFirstRange) {
  // The entries act one after the other: [2, 3] becomes [2, 2.5], then [2.25, 2.5]. The undo has
  // to lead back to [2, 3], not to the [2, 2.5] that the second entry found.
  unsigned long long const id = apply(bound_delta({2, 2}, {interval(2, 2.5), interval(2.25, 3)}));
  expect_range(node.ranges[2], 2.25, 2.5);
  EXPECT_TRUE(node.undeltas.at(id)->unapply(node, id));
  expect_range(node.ranges[2], 2, 3);
}

TEST_F(applying, ABoundDeltaWithoutIndicesCoversTheWholeBoxAndMarksEmptiness) {
  std::vector<interval> const before = node.ranges;
  // With no indices, range k belongs to node k. Node 1 has [-1, 1], which does not meet [5, 6], so
  // its range becomes empty and the node is marked infeasible; node 2 is still handled after that.
  apply(bound_delta({}, {interval(1, 2), interval(5, 6), interval(-inf, inf)}));
  expect_range(node.ranges[0], 1, 2);
  EXPECT_TRUE(node.ranges[1].is_empty());
  expect_range(node.ranges[2], 2, 3);
  EXPECT_TRUE(node.infeasible);
  unsigned long long const id = node.applied.back();
  EXPECT_TRUE(node.undeltas.at(id)->unapply(node, id));
  EXPECT_FALSE(node.infeasible);
  for (std::size_t k = 0; k < before.size(); ++k) expect_range(node.ranges[k], before[k].inf(), before[k].sup());
  // The record of the whole box restores no box of another size.
  node.ranges.pop_back();
  EXPECT_FALSE(node.undeltas.at(id)->unapply(node, id));
}

// The delta from the box to new ranges names only what differs (a zero
// bound of the other sign included) and any empty range, and applied and
// undone it does what the delta of every node does.
TEST_F(applying, ANarrowingDeltaNamesWhatDiffersAndActsAsTheWholeBox) {
  // `ranges` is the whole target box and `named` the node numbers the delta is expected to list.
  // In the last case node 1 is listed for being empty and node 2 because its lower bound moves
  // from 2 to 2.5.
  struct narrowing_case {
    char const* what;
    std::vector<interval> ranges;
    std::vector<unsigned> named;
  };
  for (narrowing_case const& c :
       {narrowing_case{"one node narrowed", {interval(0, 4), interval(-1, 0.5), interval(2, 3)}, {1}},
        narrowing_case{"nothing changed", {interval(0, 4), interval(-1, 1), interval(2, 3)}, {}},
        narrowing_case{"a zero of the other sign", {interval(-0.0, 4), interval(-1, 1), interval(2, 3)}, {0}},
        narrowing_case{"an empty range", {interval(0, 4), interval::empty(), interval(2.5, 3)}, {1, 2}}}) {
    // Each pass undoes both of its deltas, so every case starts from the same box and flag.
    std::vector<interval> const start = node.ranges;
    bool const start_infeasible = node.infeasible;
    bound_delta const d = narrowing_delta(node.ranges, c.ranges);
    EXPECT_EQ(d.indices, c.named) << c.what;
    unsigned long long const id = apply(d);
    std::vector<interval> const partial = node.ranges;
    bool const partial_infeasible = node.infeasible;
    EXPECT_TRUE(node.undeltas.at(id)->unapply(node, id)) << c.what;
    // Bytes are compared because == would accept 0.0 for -0.0, which is the very difference the
    // third case is about.
    for (std::size_t k = 0; k < start.size(); ++k)
      EXPECT_TRUE(std::memcmp(&node.ranges[k], &start[k], sizeof(interval)) == 0) << c.what << ", node " << k;
    EXPECT_EQ(node.infeasible, start_infeasible) << c.what;
    // Starting again from the restored box, the delta of every node has to reach the same bytes
    // and the same flag as the short delta did.
    unsigned long long const whole = apply(bound_delta({}, c.ranges));
    for (std::size_t k = 0; k < start.size(); ++k)
      EXPECT_TRUE(std::memcmp(&node.ranges[k], &partial[k], sizeof(interval)) == 0) << c.what << ", node " << k;
    EXPECT_EQ(node.infeasible, partial_infeasible) << c.what;
    EXPECT_TRUE(node.undeltas.at(whole)->unapply(node, whole)) << c.what;
  }
  // Lists of another length give the delta of every node, which the box refuses.
  EXPECT_TRUE(narrowing_delta(node.ranges, {interval(0, 1)}).indices.empty());
}

TEST_F(applying, ABoundDeltaOfNoNodeAppliesAndChangesNothing) {
  // Registered apart from the application, so that the capture below holds only what `+=` writes.
  // Two empty lists count as a change of no node, not as a whole box of the wrong size.
  unsigned long long const id = register_delta(bound_delta({}, {}));
  std::vector<interval> const before = node.ranges;
  ::testing::internal::CaptureStderr();
  node += id;
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  // The id is recorded as applied even though no range changed.
  EXPECT_EQ(node.applied.size(), 1u);
  for (std::size_t i = 0; i < before.size(); ++i) expect_range(node.ranges[i], before[i].inf(), before[i].sup());
}

TEST_F(applying, ABoundDeltaThatDoesNotFitTheBoxIsRefusedWithAWarning) {
  struct refused_case {
    char const* what;
    bound_delta d;
  };
  // The box has nodes 0 to 2, so 3 is the first index beyond it. An empty index list with one
  // range is read as a whole box, which would need three.
  refused_case const cases[] = {
      {"node beyond the box", bound_delta({3}, {interval(0, 1)})},
      {"fewer ranges than nodes", bound_delta({0, 1}, {interval(0, 1)})},
      {"whole box of the wrong size", bound_delta({}, {interval(0, 1)})},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    unsigned long long const id = register_delta(c.d);
    // The warning names the node by this number, so it is set to a known value before the text is
    // compared.
    node.node_id = 42;
    ::testing::internal::CaptureStderr();
    node += id;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Warning: Could not apply delta <" + std::to_string(id) + "> to work node <42>!\n");
    // A refused delta leaves neither an applied id nor an undo record, which is also why one node
    // can serve all the cases.
    EXPECT_TRUE(node.applied.empty());
    EXPECT_TRUE(node.undeltas.empty());
    // Had the second or third case been carried out in part, node 0 would now be [0, 1].
    expect_range(node.ranges[0], 0, 4);
  }
}

// Applied to a node that is not taken back, a delta leaves the node as
// apply does, without an undo record: each kind of bound delta (one that
// empties a range included), one that does not fit, and another kind.
TEST(apply_for_good, LeavesTheNodeAsApplyDoes) {
  struct applied_case {
    char const* what;
    delta d;
  };
  // In the first case node 0 is listed twice: [0, 4] becomes [1, 4], then [2, 4], while node 2
  // becomes [2, 2.5].
  applied_case const cases[] = {
      {"some nodes", delta(bound_delta({0, 2, 0}, {interval(1, 5), interval(-inf, 2.5), interval(2, 9)}))},
      {"every node", delta(bound_delta({}, {interval(1, 2), interval(5, 6), interval(-inf, inf)}))},
      {"no node", delta(bound_delta({}, {}))},
      {"a node beyond the box", delta(bound_delta({3}, {interval(0, 1)}))},
      {"an infeasible box", delta(infeasible_delta())},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    work_node by_apply, for_good;
    by_apply.ranges = for_good.ranges = {interval(0, 4), interval(-1, 1), interval(2, 3)};
    // A direct call of apply hands the undo record to the caller, who must delete it. Starting
    // from null keeps the delete harmless when a delta is refused and makes no record.
    undelta_base* undo = nullptr;
    bool const applied = c.d->apply(by_apply, undo, 0);
    delete undo;
    EXPECT_EQ(apply_for_good(*c.d, for_good), applied);
    EXPECT_EQ(for_good.infeasible, by_apply.infeasible);
    for (std::size_t k = 0; k < by_apply.ranges.size(); ++k) {
      // Emptiness is compared first and bounds only for ranges that hold points, so the way an
      // empty range is stored does not matter.
      EXPECT_EQ(for_good.ranges[k].is_empty(), by_apply.ranges[k].is_empty()) << k;
      interval const& x = by_apply.ranges[k];
      if (!x.is_empty()) expect_range(for_good.ranges[k], x.inf(), x.sup());
    }
  }
}

TEST_F(applying, KeepsTheFirstUndoRecordAndMarksTheFirstNewDelta) {
  unsigned long long const first = apply(bound_delta({0}, {interval(1, 3)}));
  unsigned long long const second = apply(bound_delta({0}, {interval(2, 9)}));
  // The iterator stays on the first delta applied since the node was set up; the second one does
  // not move it.
  EXPECT_EQ(*node.deltanew_it, first);
  // The box is [2, 3] by now. A fresh undo record would lead back to that range; the one kept from
  // the first application leads back to [0, 4], although the id now stands in the list twice.
  node += first;
  EXPECT_EQ(node.applied, (std::list<unsigned long long>{first, second, first}));
  // Undoing the first delta leads back to the box before it was first applied.
  EXPECT_TRUE(node.undeltas.at(first)->unapply(node, first));
  expect_range(node.ranges[0], 0, 4);
}

TEST_F(applying, AnUnknownIdThrowsBeforeAnythingChanges) {
  try {
    // The lookup comes before any change, so the failed call leaves the list of applied ids empty.
    // The message is compared letter by letter, spelling included.
    node += 12345ULL;
    FAIL();
  } catch (api_exception const& e) {
    EXPECT_EQ(e.type(), api_data_error);
    EXPECT_STREQ(e.what(), "work_node::get_delta: Database inconsistency: unkown delta");
  }
  EXPECT_TRUE(node.applied.empty());
  // A node without a database has nowhere to look up an id, so it throws as well.
  work_node lone;
  EXPECT_THROW(lone += 1ULL, api_exception);
}

TEST_F(applying, AnInfeasibleDeltaIsUndoneToTheOldFlag) {
  unsigned long long const id = apply(infeasible_delta());
  EXPECT_TRUE(node.infeasible);
  EXPECT_TRUE(node.undeltas.at(id)->unapply(node, id));
  EXPECT_FALSE(node.infeasible);
}

TEST_F(applying, ASplitFilesItsBranchesUnderANewSplitIdEachTime) {
  split_delta const d(1, interval(-1, 0), interval(0, 1));
  ASSERT_EQ(d.branches.size(), 2u);
  unsigned long long const id = register_delta(d);
  node += id;
  // Each application files the branches under the next split id, here 1 and then 2. Both sets stay
  // pending, while the delta's own id maps to the latest.
  node += id;
  EXPECT_EQ(node.split_counter, 2u);
  EXPECT_EQ(node.split_of_delta.at(id), 2u);
  ASSERT_EQ(node.pending_splits.size(), 2u);
  // A child made from the first branch gets the first half.
  work_node child(node);
  auto const& first_branch = node.pending_splits.at(2).front();
  ASSERT_EQ(first_branch.size(), 1u);
  undelta_base* undo = nullptr;
  ASSERT_TRUE(first_branch.front()->apply(child, undo, 0));
  delete undo;
  expect_range(child.ranges[1], -1, 0);

  // This takes back split 1, filed by the first application, and drops the mapping that had moved
  // on to 2. The counter is not wound back, so a later split cannot reuse an id.
  EXPECT_TRUE(node.undeltas.at(id)->unapply(node, id));
  EXPECT_EQ(node.pending_splits.count(1), 0u);
  EXPECT_EQ(node.split_of_delta.count(id), 0u);
  EXPECT_EQ(node.split_counter, 2u);
  node.split_of_delta[id] = 1;
  // Branches already taken away: nothing to undo, but the id mapping goes.
  EXPECT_FALSE(node.undeltas.at(id)->unapply(node, id));
  EXPECT_EQ(node.split_of_delta.count(id), 0u);
}

TEST_F(applying, APointDeltaAddsItsRowAndTheUndoRemovesIt) {
  dbt_row row;
  row.add("feasible", true);
  row.add("f", 2.5);
  unsigned long long const id = apply(point_delta(row));
  kelp::standard_table* points = db.table(point_table_name);
  ASSERT_EQ(points->row_count(), 1u);
  // Looks up the column by name; the second element of the result is what identifies it to
  // row_has_col.
  kelp::colinfo info;
  points->get_colinfo("f", info);
  EXPECT_TRUE(points->row_has_col(points->first_row(), std::get<1>(info)));

  EXPECT_TRUE(node.undeltas.at(id)->unapply(node, id));
  EXPECT_EQ(points->row_count(), 0u);
  // The row is already gone, yet a repeated undo still reports success, unlike that of a split
  // whose branches were taken away.
  EXPECT_TRUE(node.undeltas.at(id)->unapply(node, id));
}

TEST(point_delta_without_database, IsRefused) {
  work_node lone;
  dbt_row row;
  row.add("f", 1.0);
  // A dummy value that is never dereferenced or deleted: it shows that a refusing apply sets the
  // pointer to null itself instead of leaving it alone.
  undelta_base* undo = reinterpret_cast<undelta_base*>(1);
  EXPECT_FALSE(point_delta(row).apply(lone, undo, 1));
  EXPECT_EQ(undo, nullptr);
}

// A delta of another class that happens to carry the action text "split".
class impostor_split : public cloneable<impostor_split, delta_base> {
 public:
  impostor_split() : cloneable("split") {}
  // Constant answers that play no part when the impostor is the right-hand operand, as it is in
  // the test below.
  bool operator==(delta_base const&) const override { return false; }
  bool operator!=(delta_base const&) const override { return true; }
};

// Deltas compare through the base, as holders of delta handles see them.
bool eq(delta_base const& a, delta_base const& b) { return a.operator==(b); }
// The virtual call goes by the class of the left operand alone, so the order of the arguments
// decides whose comparison runs.
bool ne(delta_base const& a, delta_base const& b) { return a.operator!=(b); }

TEST(split_equality, ComparesBranchesOnlyOfAnotherSplit) {
  split_delta const a(0, interval(0, 1), interval(1, 2));
  split_delta const same(0, interval(0, 1), interval(1, 2));
  split_delta const other_range(0, interval(0, 1), interval(1, 3));
  // Equal to `a` in its first two branches and with an empty third one. It is compared from both
  // sides, so a comparison that stops at the end of its own list would be noticed.
  split_delta longer = a;
  longer.branches.push_back({});
  EXPECT_TRUE(eq(a, same));
  EXPECT_FALSE(ne(a, same));
  EXPECT_FALSE(eq(a, other_range));
  EXPECT_FALSE(eq(a, longer));
  EXPECT_FALSE(eq(longer, a));
  EXPECT_FALSE(eq(a, impostor_split()));
  EXPECT_TRUE(ne(a, impostor_split()));
  EXPECT_FALSE(eq(a, infeasible_delta()));
  EXPECT_TRUE(eq(infeasible_delta(), infeasible_delta()));
}

TEST(value_handles, CopyTheirObjectAndAnEmptyHandleStaysEmpty) {
  delta const empty;
  delta const copy_of_empty(empty);
  EXPECT_TRUE(copy_of_empty.empty());
  certificate const c{no_certificate()};
  certificate const c2(c);
  // Copying a handle clones the object it holds, so the two never share one.
  EXPECT_NE(c.get(), c2.get());
  EXPECT_EQ(c2->get_contents(), "not certified");
  undelta u{bound_undelta({0}, {interval(1, 2)}, false)};
  undelta u2;
  u2 = u;
  // Emptying the source must not reach the copy, which owns its own record.
  u = undelta();
  ASSERT_FALSE(u2.empty());
  EXPECT_TRUE(u.empty());
}

TEST(multisplit, BranchesCountInBinaryWithTheFirstNodeFastest) {
  split_delta s("split");
  EXPECT_EQ(s.action(), "split");
  EXPECT_TRUE(s.branches.empty());
  std::vector<std::pair<interval, interval>> const halves = {
      {interval(0, 1), interval(1, 2)}, {interval(5, 6), interval(6, 7)}, {interval(-1, 0), interval(0, 1)}};
  // Bit i of the branch number picks the half for the i-th listed node, in the order given, not
  // sorted. Branch 5 is binary 101: node 4 gets [1, 2], node 2 gets [5, 6] and node 9 gets [0, 1].
  s.add_multisplit({4, 2, 9}, halves);
  ASSERT_EQ(s.branches.size(), 8u);
  unsigned choice = 0;
  for (split_delta::branch const& b : s.branches) {
    ASSERT_EQ(b.size(), 1u);
    auto const* change = dynamic_cast<bound_delta const*>(b[0].get());
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->action(), "change bounds");
    EXPECT_EQ(change->indices, (std::vector<unsigned>{4, 2, 9}));
    for (std::size_t i = 0; i < 3; ++i) {
      interval const& want = (choice >> i) & 1u ? halves[i].second : halves[i].first;
      EXPECT_EQ(change->new_ranges[i].lo, want.lo) << choice << " " << i;
      EXPECT_EQ(change->new_ranges[i].hi, want.hi) << choice << " " << i;
    }
    ++choice;
  }

  split_delta none("split");
  // No nodes still make 2^0 = 1 branch, holding a single bound change that names nothing.
  none.add_multisplit({}, {});
  ASSERT_EQ(none.branches.size(), 1u);
  auto const* empty_change = dynamic_cast<bound_delta const*>(none.branches.front()[0].get());
  ASSERT_NE(empty_change, nullptr);
  EXPECT_TRUE(empty_change->indices.empty());
  EXPECT_TRUE(empty_change->new_ranges.empty());

  try {
    none.add_multisplit({1, 2}, {halves[0]});
    ADD_FAILURE() << "no exception";
  } catch (api_exception const& e) {
    EXPECT_EQ(e.type(), 4);
    EXPECT_STREQ(e.what(), "split_delta::add_splits: nnum and bds have different lengths");
  }
  // The one branch is left from the empty multisplit; the refused call added none.
  EXPECT_EQ(none.branches.size(), 1u);

  // 2^17 branches of 17 ranges each: refused before anything is built.
  std::size_t const too_many = split_delta::max_multisplit_nodes + 1;
  try {
    none.add_multisplit(std::vector<unsigned>(too_many, 1u),
                        std::vector<std::pair<interval, interval>>(too_many, halves[0]));
    ADD_FAILURE() << "no exception";
  } catch (api_exception const& e) {
    EXPECT_EQ(e.type(), 4);
    EXPECT_STREQ(e.what(), "split_delta::add_splits: more than 16 nodes to split at once");
  }
  EXPECT_EQ(none.branches.size(), 1u);
}

}  // namespace
}  // namespace zeph::testing
