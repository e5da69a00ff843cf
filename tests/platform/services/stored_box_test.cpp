// A stored box keeps the variables' and the objective's ranges exactly and
// reads every other node at bounds that hold on the whole search region.

#include "platform/services/stored_box.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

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
  // at their declared bounds.
  zeph::kj_generation(*m);
  ASSERT_GT(m->number_of_nodes(), ranges.size());
  EXPECT_EQ(box.size(), m->number_of_nodes());
  for (unsigned k = static_cast<unsigned>(ranges.size()); k < m->number_of_nodes(); ++k) {
    EXPECT_EQ(box[k].inf(), m->node(k).bounds.inf()) << "node " << k;
    EXPECT_EQ(box[k].sup(), m->node(k).bounds.sup()) << "node " << k;
  }
}

}  // namespace
