// A stored box keeps the variables' and the objective's ranges exactly and
// reads every other node at bounds that hold on the whole search region.

#include "platform/services/stored_box.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/services/box_volume.hpp"
#include "platform/services/gams_reader.hpp"
#include "platform/services/kj_generation.hpp"

namespace {

using zeph::interval;

constexpr const char* text = R"(
Variables x, y, obj;
x.lo = -1; x.up = 2; y.lo = 0; y.up = 3;
Equations e0, e1;
e0.. obj =e= sqr(x - y) + exp(x) * y;
e1.. x*y + sqr(y) =l= 4;
Model m /all/;
Solve m using nlp minimizing obj;
)";

bool contains(interval const& outer, interval const& inner) {
  return outer.inf() <= inner.inf() && inner.sup() <= outer.sup();
}

TEST(StoredBox, KeepsVariablesAndObjectiveAndEnclosesTheRest) {
  auto m = zeph::gams::read_model_text(text, "stored.gms");
  std::vector<interval> ranges;
  zeph::extend_ranges(*m, ranges);
  // A box narrowed as propagation would: every node within its declared
  // bounds, each a little tighter.
  for (interval& r : ranges) {
    double const lo = std::isfinite(r.inf()) ? r.inf() : -50.0, hi = std::isfinite(r.sup()) ? r.sup() : 50.0;
    r = interval(lo + 0.25 * (hi - lo), hi - 0.25 * (hi - lo));
  }
  zeph::stored_box const box(*m, ranges);
  ASSERT_EQ(box.size(), ranges.size());
  std::vector<interval> const back = box.expand();
  ASSERT_EQ(back.size(), ranges.size());
  unsigned const objective = m->objective()->node_num;
  for (unsigned k = 0; k < ranges.size(); ++k) {
    bool const kept = k == objective || m->node(k).function_type == zeph::EXPRINFO_VARIABLE;
    if (kept) {
      EXPECT_EQ(box[k].inf(), ranges[k].inf()) << "node " << k;
      EXPECT_EQ(box[k].sup(), ranges[k].sup()) << "node " << k;
    } else {
      EXPECT_TRUE(contains(box[k], ranges[k])) << "node " << k;
      EXPECT_TRUE(contains(m->node(k).bounds, box[k])) << "node " << k;
    }
    EXPECT_EQ(back[k].inf(), box[k].inf());
    EXPECT_EQ(back[k].sup(), box[k].sup());
  }
  EXPECT_THROW(static_cast<void>(box.at(static_cast<unsigned>(ranges.size()))), std::out_of_range);

  // Nodes and variables the model gains later (the Karush-John system) read
  // at their declared bounds, also in a box expanded again (the expansion
  // keeps what it read of the graph before it grew).
  zeph::kj_generation(*m);
  ASSERT_GT(m->number_of_nodes(), ranges.size());
  EXPECT_EQ(box.size(), m->number_of_nodes());
  for (unsigned k = static_cast<unsigned>(ranges.size()); k < m->number_of_nodes(); ++k) {
    EXPECT_EQ(box[k].inf(), m->node(k).bounds.inf()) << "node " << k;
    EXPECT_EQ(box[k].sup(), m->node(k).bounds.sup()) << "node " << k;
  }
  std::vector<interval> const grown = box.expand();
  ASSERT_EQ(grown.size(), m->number_of_nodes());
  for (unsigned k = 0; k < grown.size(); ++k) {
    EXPECT_EQ(grown[k].inf(), box[k].inf()) << "node " << k;
    EXPECT_EQ(grown[k].sup(), box[k].sup()) << "node " << k;
  }
}

bool identical(interval const& a, interval const& b) {
  return std::bit_cast<std::uint64_t>(a.inf()) == std::bit_cast<std::uint64_t>(b.inf()) &&
         std::bit_cast<std::uint64_t>(a.sup()) == std::bit_cast<std::uint64_t>(b.sup());
}

// A box stored beside another shares that box's variable ranges: it must read
// back bit for bit as the box it was given, also once the other box is gone,
// and so must a box stored beside it in turn, whether few ranges differ (kept
// as changes) or many (kept whole).
TEST(StoredBox, ABoxStoredBesideAnotherReadsBackExactlyAfterTheOtherIsGone) {
  auto m = zeph::gams::read_model_text(R"(
Variables x1, x2, x3, x4, x5, x6, obj;
x1.lo = -1; x1.up = 1; x2.lo = -1; x2.up = 1; x3.lo = -1; x3.up = 1;
x4.lo = -1; x4.up = 1; x5.lo = -1; x5.up = 1; x6.lo = -1; x6.up = 1;
Equations e0;
e0.. obj =e= sqr(x1 - x2) + x3*x4 + exp(x5) * x6;
Model m /all/;
Solve m using nlp minimizing obj;
)",
                                       "beside.gms");
  std::vector<interval> parent_ranges;
  zeph::extend_ranges(*m, parent_ranges);
  ASSERT_GE(m->number_of_variables(), 6u);
  auto const var = [&](unsigned j) { return m->var(j)->node_num; };
  unsigned const objective = m->objective()->node_num;
  parent_ranges[var(0)] = interval(-1.0, 0.0);
  parent_ranges[objective] = interval(-4.0, 9.0);
  using ranges_at = std::vector<std::pair<unsigned, interval>>;
  ranges_at every_variable;
  for (unsigned j = 0; j < m->number_of_variables(); ++j) every_variable.emplace_back(var(j), interval(-0.5, 0.25));
  struct change {
    char const* what;
    ranges_at child, grandchild;
  };
  std::vector<change> const cases = {
      {"one variable, then another", {{var(0), interval(-1.0, -0.5)}}, {{var(3), interval(0.0, 1.0)}}},
      {"the sign of a zero bound", {{var(0), interval(-1.0, -0.0)}}, {{var(1), interval(-0.0, 1.0)}}},
      {"every variable", every_variable, {{var(5), interval(0.0, 0.25)}, {objective, interval(-1.0, 1.0)}}},
      {"nothing", {}, {}},
  };
  for (change const& c : cases) {
    auto parent = std::make_unique<zeph::stored_box>(*m, parent_ranges);
    std::vector<interval> child_ranges = parent_ranges;
    for (auto const& [k, r] : c.child) child_ranges[k] = r;
    auto child = std::make_unique<zeph::stored_box>(*m, child_ranges, *parent);
    std::vector<interval> grandchild_ranges = child_ranges;
    for (auto const& [k, r] : c.grandchild) grandchild_ranges[k] = r;
    zeph::stored_box const grandchild(*m, grandchild_ranges, *child);
    parent.reset();
    std::vector<interval> const child_back = child->expand();
    child.reset();
    std::vector<interval> const grandchild_back = grandchild.expand();
    std::vector<unsigned> kept{objective};
    for (unsigned j = 0; j < m->number_of_variables(); ++j) kept.push_back(var(j));
    for (unsigned const k : kept) {
      EXPECT_TRUE(identical(child_back[k], child_ranges[k])) << c.what << ", child, node " << k;
      EXPECT_TRUE(identical(grandchild[k], grandchild_ranges[k])) << c.what << ", grandchild, node " << k;
      EXPECT_TRUE(identical(grandchild_back[k], grandchild_ranges[k])) << c.what << ", grandchild, node " << k;
    }
  }
}

// Narrowing a stored box in place gives the box that storing its expanded
// ranges, narrowed by the same changes, would give: bit for bit in what it
// keeps, with the same volume, and empty exactly when some node's range came
// out empty, also a node it does not keep whose two changes only meet
// outside each other.
TEST(StoredBox, NarrowingInPlaceMatchesNarrowingTheExpandedBox) {
  auto m = zeph::gams::read_model_text(text, "narrowed.gms");
  std::vector<interval> ranges;
  zeph::extend_ranges(*m, ranges);
  unsigned const x = m->var(0)->node_num, y = m->var(1)->node_num, objective = m->objective()->node_num;
  unsigned inner = 0;  // a node the box does not keep, with bounds of its own
  while (inner == x || inner == y || inner == objective) ++inner;
  ranges[objective] = interval(-10.0, 10.0);
  zeph::stored_box const box(*m, ranges);
  interval const b = m->node(inner).bounds;
  double const mid = std::isfinite(b.inf()) && std::isfinite(b.sup()) ? 0.5 * (b.inf() + b.sup()) : 0.0;
  using changes = std::vector<std::pair<unsigned, interval>>;
  struct narrowing {
    char const* what;
    changes list;
    bool emptied;
  };
  std::vector<narrowing> const cases = {
      {"a variable", {{x, interval(0.0, 1.0)}}, false},
      {"a variable twice, out of order", {{y, interval(1.0, 3.0)}, {x, interval(-1.0, 0.5)}, {y, interval(0.0, 2.0)}},
       false},
      {"the objective and a zero's sign", {{objective, interval(-0.0, 4.0)}, {x, interval(-0.0, 2.0)}}, false},
      {"a node it does not keep", {{inner, interval(mid - 1.0, mid + 1.0)}, {x, interval(1.0, 2.0)}}, false},
      {"a node it does not keep, emptied by two changes",
       {{inner, interval(mid - 2.0, mid - 1.0)}, {x, interval(1.0, 2.0)}, {inner, interval(mid + 1.0, mid + 2.0)}},
       true},
      {"a variable emptied", {{y, interval(5.0, 6.0)}}, true},
      {"nothing", {}, false},
  };
  for (narrowing const& c : cases) {
    std::vector<interval> expanded = box.expand();
    bool emptied = false;
    for (auto const& [k, r] : c.list) {
      expanded[k].intersectwith(r);
      emptied = emptied || expanded[k].is_empty();
    }
    ASSERT_EQ(emptied, c.emptied) << c.what;
    zeph::stored_box const expected(*m, expanded, box);
    bool got_emptied = !c.emptied;
    zeph::stored_box const got = box.narrowed(c.list, got_emptied);
    EXPECT_EQ(got_emptied, c.emptied) << c.what;
    // A copy (as a child starts from its parent's box) reads the same, also
    // moved on; the box moved from is left empty.
    zeph::stored_box copy(got);
    zeph::stored_box const moved(std::move(copy));
    EXPECT_EQ(copy.size(), 0u) << c.what;
    for (unsigned k = 0; k < m->number_of_nodes(); ++k) {
      EXPECT_TRUE(identical(got[k], expected[k])) << c.what << ", node " << k;
      EXPECT_TRUE(identical(moved[k], expected[k])) << c.what << ", node " << k;
    }
    double const volume = zeph::box_log_volume(*m, expanded);
    EXPECT_TRUE(got.log_volume() == volume || (std::isnan(volume) && std::isnan(got.log_volume()))) << c.what;
  }
}

}  // namespace
