/*
 * Checks that a plain handle gives the address of the object it was built on through each access
 * path, and that deleting the handle leaves that object alone.
 */
#include <gtest/gtest.h>

#include <string>

#include "api/handles.hpp"

TEST(Handles, PlainHandleGivesTheTargetItselfAndNeverOwnsIt) {
  std::string target = "box";
  {
    gptr<std::string>* handle = new ptr<std::string>(target);
    gptr<std::string>& g = *handle;
    EXPECT_EQ(g.get_local_copy(), &target);
    EXPECT_EQ(g.operator->(), &target);
    EXPECT_EQ(&*g, &target);
    const gptr<std::string>& cg = g;
    EXPECT_EQ(cg.get_local_copy(), &target);
    delete handle;  // through the interface; the target stays
  }
  EXPECT_EQ(target, "box");
}
