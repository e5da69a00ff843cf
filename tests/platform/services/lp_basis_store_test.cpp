// The LP bases kept with the boxes: a split box's basis reaches each child,
// asking for a new box drops the one asked for before, a copy shared by
// children is counted once and freed with its last holder, and past the
// budget nothing more is kept.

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
