// A closed problem is retired: it leaves the open problems at once, and its
// memory goes in slices while the next problem runs, all at once when the
// next problem's memory budget is reached.

#include "platform/services/retired_problems.hpp"

#include <gtest/gtest.h>

#include "platform/services/run_limits.hpp"
#include "toolkit_fixture.hpp"

namespace {

using namespace toolkit_test;

// Closes a problem whose graph holds a few hundred nodes.
void close_a_searched_problem() {
  loaded_problem p(box_problem);
  ASSERT_EQ(p.focus("focus"), 0);
  zeph::search_graph& g = *p.graph;
  while (g.size() < 500) {
    zeph::search_graph_walker const w = g.leaves().front();
    g.add_child(w, *p.node);
    g.add_child(w, *p.node);
  }
}

TEST(RetiredProblems, AClosedProblemGoesInSlicesAndAllAtOnceAtTheBudget) {
  zeph_hcs::free_all_retired();
  std::size_t const open_before = zeph_hcs::problem_session::open_count();
  close_a_searched_problem();
  EXPECT_EQ(zeph_hcs::problem_session::open_count(), open_before);
  ASSERT_TRUE(zeph_hcs::retired_pending());
  // Slices end: each frees some nodes, however soon the next is asked for.
  while (zeph_hcs::retired_pending()) zeph_hcs::free_retired_slice();
  EXPECT_FALSE(zeph_hcs::free_all_retired());

  // A reached budget is first spent on what retired problems hold.
  close_a_searched_problem();
  close_a_searched_problem();
  ASSERT_TRUE(zeph_hcs::retired_pending());
  zeph_hcs::hcs_parameters params;
  params.memory_budget_mb = 1;
  zeph_hcs::release_freed_memory();
  EXPECT_TRUE(zeph_hcs::memory_budget_reached(params));
  EXPECT_FALSE(zeph_hcs::retired_pending());
  zeph_hcs::release_freed_memory();
}

}  // namespace
