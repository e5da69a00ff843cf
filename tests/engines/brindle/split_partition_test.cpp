// Every split the engine proposes partitions the box: each chosen range is
// cut into two halves that meet at one point and cover it, and the branches
// take every combination of halves exactly once, so their union is the box
// and their interiors are disjoint. Ranges include half-lines and the whole
// line.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <string>

#include "api/delta_bound.hpp"
#include "api/delta_split.hpp"
#include "engines/brindle/interval_inference.hpp"

namespace zeph {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

interval random_range(std::mt19937& rng) {
  std::uniform_real_distribution<double> value(-1e3, 1e3);
  std::uniform_int_distribution<int> shape(0, 5);
  double a = value(rng), b = value(rng);
  if (a > b) std::swap(a, b);
  switch (shape(rng)) {
    case 0: return interval(-inf, inf);
    case 1: return interval(a, inf);
    case 2: return interval(-inf, b);
    case 3: return interval(a, std::nextafter(a, inf));
    case 4: return interval(a * 1e-300, b * 1e-300);
    default: return interval(a, b);
  }
}

TEST(split_partition, branches_cover_the_box_with_disjoint_interiors) {
  std::mt19937 rng(3);
  int checked = 0;
  for (int trial = 0; trial < 200; ++trial) {
    unsigned const n = 1 + trial % 5;
    model m;
    ptr<model> handle{m};
    std::vector<model::walker> x;
    std::vector<interval> box;
    for (unsigned i = 0; i < n; ++i) {
      box.push_back(random_range(rng));
      x.push_back(m.add_variable("x" + std::to_string(i), box.back()));
    }
    // A constraint that no box meets, so that every variable is hard.
    m.add_constraint(m.nary(x, EXPRINFO_SUM), interval(1e308, 1e308));
    work_node node;
    node.bind_model(handle);
    ptr<work_node> node_handle{node};
    zeph_im::interval_inference engine(node_handle);
    control_data request;
    request.service("split");
    ie_return_type const answer = engine.infer(request);
    ASSERT_EQ(answer.deltas.size(), 1u);
    auto const* s = dynamic_cast<split_delta const*>(answer.deltas.front().get());
    ASSERT_NE(s, nullptr);
    if (answer.code != 0) continue;  // nothing chosen: one empty branch, nothing to check
    ++checked;

    auto const* first = dynamic_cast<bound_delta const*>(s->branches.front()[0].get());
    ASSERT_NE(first, nullptr);
    std::size_t const k = first->indices.size();
    ASSERT_EQ(s->branches.size(), std::size_t(1) << k);
    // The two halves of each chosen node, read off the first and the last branch.
    auto const* last = dynamic_cast<bound_delta const*>(s->branches.back()[0].get());
    std::set<std::vector<int>> choices;
    for (auto const& branch : s->branches) {
      auto const* change = dynamic_cast<bound_delta const*>(branch[0].get());
      ASSERT_NE(change, nullptr);
      ASSERT_EQ(change->indices, first->indices);
      std::vector<int> choice;
      for (std::size_t i = 0; i < k; ++i) {
        interval const& r = change->new_ranges[i];
        bool const is_first = r.lo == first->new_ranges[i].lo && r.hi == first->new_ranges[i].hi;
        bool const is_last = r.lo == last->new_ranges[i].lo && r.hi == last->new_ranges[i].hi;
        ASSERT_TRUE(is_first || is_last);
        choice.push_back(is_first ? 0 : 1);
      }
      choices.insert(choice);
    }
    EXPECT_EQ(choices.size(), s->branches.size());
    for (std::size_t i = 0; i < k; ++i) {
      interval const& range = node.ranges[first->indices[i]];
      interval const& low = first->new_ranges[i];
      interval const& high = last->new_ranges[i];
      EXPECT_EQ(low.lo, range.lo);
      EXPECT_EQ(high.hi, range.hi);
      EXPECT_EQ(low.hi, high.lo);  // meet at one point: interiors disjoint, nothing lost
      EXPECT_TRUE(std::isfinite(low.hi)) << range.lo << " " << range.hi;
      EXPECT_TRUE(range.lo <= low.hi && low.hi <= range.hi);
      if (range.hi - range.lo > 0 && std::nextafter(range.lo, inf) < range.hi) {
        EXPECT_TRUE(range.lo < low.hi && low.hi < range.hi) << "a proper cut of " << range.lo << " " << range.hi;
      }
    }
  }
  EXPECT_GT(checked, 150);
}

}  // namespace
}  // namespace zeph
