// The LP bases kept with the boxes: a split box's basis reaches each child,
// asking for a new box drops the one asked for before, a copy shared by
// children is counted once and freed with its last holder (a split into no
// children lets only its own share go), and past the budget nothing more is
// kept.

#include <gtest/gtest.h>

#include "platform/services/lp_basis_store.hpp"

namespace {

using zeph_hcs::lp_basis_store;

TEST(lp_basis_store, children_start_from_their_parents_basis_and_nothing_outlives_them) {
  lp_basis_store store;
  lp_basis_store::basis const parent{1, 2, 3, 0, 1};
  EXPECT_TRUE(store.start_of(1).empty());
  store.keep(1, parent);
  EXPECT_EQ(store.start_of(1), parent);  // the box's next contraction round
  store.hand_down(1, {2, 3});
  EXPECT_EQ(store.size(), parent.size());  // one copy for both children

  EXPECT_EQ(store.start_of(2), parent);
  store.keep(2, {3, 3, 3, 3, 3});
  EXPECT_EQ(store.size(), 2 * parent.size());
  // Box 2 finished unsplit: choosing box 3 drops its basis.
  EXPECT_EQ(store.start_of(3), parent);
  EXPECT_EQ(store.size(), parent.size());
  EXPECT_TRUE(store.start_of(4).empty());
  EXPECT_EQ(store.size(), 0u);

  // A split box without a kept basis hands nothing down.
  store.hand_down(4, {5, 6});
  EXPECT_TRUE(store.start_of(5).empty());
  EXPECT_EQ(store.size(), 0u);
}

TEST(lp_basis_store, a_shared_copy_counts_until_its_last_holder_goes) {
  lp_basis_store store;
  lp_basis_store::basis const parent{1, 2, 3};
  store.keep(1, parent);
  store.hand_down(1, {2, 3});
  // Box 2 split into no children: its share goes, box 3 still holds the copy.
  store.hand_down(2, {});
  EXPECT_EQ(store.size(), parent.size());
  EXPECT_EQ(store.start_of(3), parent);
  store.hand_down(3, {});
  EXPECT_EQ(store.size(), 0u);

  // A copy let go is made again for another basis without touching the
  // copies still held.
  store.keep(4, {4, 4});
  store.keep(5, {5});
  EXPECT_EQ(store.start_of(4), (lp_basis_store::basis{4, 4}));
  EXPECT_EQ(store.start_of(6), lp_basis_store::basis{});  // drops box 4's
  store.keep(6, {6, 6, 6});
  EXPECT_EQ(store.size(), 4u);
  EXPECT_EQ(store.start_of(5), lp_basis_store::basis{5});
  EXPECT_EQ(store.size(), 1u);
}

TEST(lp_basis_store, keeps_nothing_past_its_budget) {
  lp_basis_store store(8);
  store.keep(1, lp_basis_store::basis(6, 1));
  store.keep(2, lp_basis_store::basis(6, 1));  // 12 statuses would pass 8
  EXPECT_EQ(store.size(), 6u);
  EXPECT_FALSE(store.start_of(1).empty());
  EXPECT_TRUE(store.start_of(2).empty());
  // Asking for box 2 dropped box 1's basis: now 8 statuses fit, and a basis
  // kept again for the same box replaces the one before.
  store.keep(2, lp_basis_store::basis(8, 2));
  store.keep(2, lp_basis_store::basis(7, 2));
  EXPECT_EQ(store.size(), 7u);
}

}  // namespace
