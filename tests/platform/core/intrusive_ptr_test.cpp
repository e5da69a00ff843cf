// An intrusive pointer deletes its object with the last holder, whichever way
// the holders were copied, moved, assigned and let go.

#include "platform/core/intrusive_ptr.hpp"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

struct tracked : zeph::intrusively_counted {
  explicit tracked(int& deleted) : deleted(&deleted) {}
  ~tracked() { ++*deleted; }
  int* deleted;
};

using handle = zeph::intrusive_ptr<tracked const>;

TEST(IntrusivePtr, TheLastHolderDeletesTheObjectOnce) {
  int deleted = 0;
  {
    handle a(new tracked(deleted));
    handle b = a;               // copy
    handle c(std::move(b));     // move: b holds nothing
    EXPECT_FALSE(b);
    EXPECT_TRUE(c == a);
    std::vector<handle> many(100, a);
    many.resize(3);
    b = many.back();            // copy-assign into an empty holder
    a = a;                      // self-assignment keeps the hold
    c = handle();               // a holder lets go
    many.clear();
    EXPECT_EQ(deleted, 0);
    handle other(new tracked(deleted));
    b = other;                  // b's old object still held by a
    EXPECT_EQ(deleted, 0);
    a = std::move(other);       // the first object's last holder goes
    EXPECT_EQ(deleted, 1);
    EXPECT_TRUE(a == b);
  }
  EXPECT_EQ(deleted, 2);
}

TEST(IntrusivePtr, ACopyOfTheObjectStartsWithoutHolders) {
  int deleted = 0;
  handle a(new tracked(deleted));
  {
    handle copy(new tracked(*a));
    EXPECT_FALSE(copy == a);
  }
  EXPECT_EQ(deleted, 1);  // the copy went alone; the original is still held
  a = handle();
  EXPECT_EQ(deleted, 2);
}

}  // namespace
