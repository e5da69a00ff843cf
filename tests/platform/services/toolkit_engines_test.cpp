// The best-point, splitter and box-check engines on loaded problems.

#include <gtest/gtest.h>

#include <cmath>

#include "api/delta_split.hpp"
#include "api/delta_table.hpp"
#include "api/exceptions.hpp"
#include "platform/services/best_point_engine.hpp"
#include "platform/services/check_box_db.hpp"
#include "toolkit_fixture.hpp"

namespace {

using namespace toolkit_test;

zeph::ie_return_type find_bound(loaded_problem& p, bool unverified = false) {
  zeph_im::best_point engine(p.node);
  zeph::control_data cd;
  cd.service("find bound");
  cd.set("use unverified", zeph::basic_alltype(unverified));
  return engine.infer(cd);
}

TEST(BestPointEngine, AnswersTheLeastFeasibleValueNotTheLast) {
  loaded_problem p(box_problem);
  EXPECT_NE(find_bound(p).code, 0);
  add_point(p, {1, 1}, 2.0, true, true);
  add_point(p, {-2, 0}, -2.0, true, true);
  add_point(p, {-2, -1}, -9.0, false, true);   // not feasible
  add_point(p, {-1, 0}, -5.0, true, false);    // not verified
  add_point(p, {0, 1}, 1.0, true, true);
  zeph::ie_return_type const a = find_bound(p);
  ASSERT_EQ(a.code, 0);
  EXPECT_EQ(a.information.sfind("upper bound").nd(), -2.0);
  EXPECT_EQ(a.information.sfind("x").d(), (std::vector<double>{-2, 0}));
  EXPECT_EQ(find_bound(p, true).information.sfind("upper bound").nd(), -5.0);

  // Purging to one best keeps the point the engine answers, and beside it
  // the best verified point: the certified bound must survive.
  zeph::best_point_management bpm(&p.node, &p.db);
  zeph::control_data purge;
  purge.service("purge");
  purge.set("verified only", zeph::basic_alltype(false));
  purge.set("keep only one best", zeph::basic_alltype(true));
  bpm.manage(purge);
  EXPECT_EQ(p.db->table("point")->row_count(), 2u);
  EXPECT_EQ(find_bound(p, true).information.sfind("upper bound").nd(), -5.0);
  EXPECT_EQ(find_bound(p).information.sfind("upper bound").nd(), -2.0);

  zeph::control_data other;
  other.service("guess");
  zeph_im::best_point engine(p.node);
  EXPECT_THROW(engine.infer(other), zeph::inference_engine_exception);
}

TEST(BasicSplitter, CutPointsLieStrictlyInsideEveryKindOfRange) {
  struct row { interval range; bool splittable; };
  double const tiny = std::nextafter(1.0, 2.0);
  for (row const& r : std::vector<row>{{interval(-1, 3), true},
                                       {interval(5, inf), true},
                                       {interval(-inf, -7), true},
                                       {interval(-inf, inf), true},
                                       {interval(0, inf), true},
                                       {interval(-inf, 0), true},
                                       {interval(-4, inf), true},
                                       {interval(2, 2), false},
                                       {interval(1, tiny), false},
                                       {interval(1, 0), false}}) {
    double const c = zeph_im::split_point(r.range);
    EXPECT_EQ(!std::isnan(c), r.splittable) << r.range.inf() << " " << r.range.sup();
    if (r.splittable) {
      EXPECT_TRUE(std::isfinite(c));
      EXPECT_LT(r.range.inf(), c);
      EXPECT_LT(c, r.range.sup());
    }
  }
}

// Unbounded ranges are cut at 0, then 1, 10, 100, 1e4, 1e8, ... outward, and
// probed at the point nearest to 0: a free variable never meets 1.8e308.
TEST(BasicSplitter, UnboundedRangesAreCutAndProbedAtModeratePoints) {
  double const big = std::numeric_limits<double>::max();
  struct row { interval range; double cut, probe; };
  for (row const& r : std::vector<row>{{interval(-inf, inf), 0.0, 0.0},
                                       {interval(0, inf), 1.0, 0.0},
                                       {interval(0.25, inf), 1.0, 0.25},
                                       {interval(1, inf), 10.0, 1.0},
                                       {interval(10, inf), 100.0, 10.0},
                                       {interval(-inf, -100), -1e4, -100.0},
                                       {interval(1e4, inf), 1e8, 1e4},
                                       {interval(-4, inf), 0.0, 0.0},
                                       {interval(-inf, 3), 0.0, 0.0},
                                       {interval(big / 4, inf), big, big / 4},
                                       {interval(-1, 3), 1.0, 1.0},
                                       // Ends at the largest double are free ends too.
                                       {interval(-big, big), 0.0, 0.0},
                                       {interval(0, big), 1.0, 0.0},
                                       {interval(-big, -100), -1e4, -100.0},
                                       {interval(-1e308, 1e308), 0.0, 0.0},
                                       {interval(big / 4, big), big / 4 + (big - big / 4) / 2, big / 4}}) {
    EXPECT_EQ(zeph_im::split_point(r.range), r.cut) << r.range.inf() << " " << r.range.sup();
    EXPECT_EQ(zeph_im::moderate_point(r.range), r.probe) << r.range.inf() << " " << r.range.sup();
  }
  EXPECT_TRUE(std::isnan(zeph_im::split_point(interval(big, inf))));
}

// A bounded range that spans many orders of magnitude (propagation leaves
// such ranges to free variables) is cut where its magnitudes part: at 0
// inside it, else at the geometric mean of its ends; a range no more than
// 1e8 times wider than its end nearest 0 (or 1) at its midpoint.
TEST(BasicSplitter, WideBoundedRangesAreCutWhereTheirMagnitudesPart) {
  struct row { interval range; double cut; };
  for (row const& r : std::vector<row>{{interval(0, 1e16), 1e8},
                                       {interval(-1e16, 0), -1e8},
                                       {interval(4, 4e20), 4e10},
                                       {interval(-4e20, -4), -4e10},
                                       {interval(-3, 1e16), 0.0},
                                       {interval(-1e16, 3), 0.0},
                                       {interval(1, 1e8), 50000000.5},
                                       {interval(-1e9, 1e9), 0.0},
                                       {interval(-1e300, 1e200), 0.0}}) {
    EXPECT_EQ(zeph_im::split_point(r.range), r.cut) << r.range.inf() << " " << r.range.sup();
  }
}

TEST(BasicSplitter, ChoosesByWidthOrGradientAndFillsItsCounters) {
  loaded_problem p(box_problem);  // x1 width 5, x2 width 4
  zeph_im::basic_split splitter(p.node);
  zeph::control_data cd;
  cd.service("split");
  cd.set("direction selection rule", zeph::basic_alltype("B"));
  zeph::ie_return_type a = splitter.infer(cd);
  ASSERT_EQ(a.code, 0);
  ASSERT_EQ(a.deltas.size(), 1u);
  EXPECT_EQ(splitter.last_variable, 0);
  // A steep objective in x2 makes x2 the better cut.
  cd.set("objgrad", zeph::basic_alltype(std::vector<interval>{interval(1, 1), interval(-3, 2)}));
  a = splitter.infer(cd);
  EXPECT_EQ(splitter.last_variable, 1);
  auto const& split = dynamic_cast<zeph::split_delta const&>(*a.deltas.front());
  EXPECT_EQ(split.branches.size(), 2u);
  EXPECT_EQ(splitter.cumulative.calls, 2);
  EXPECT_EQ(splitter.last_call.calls, 1);
  EXPECT_EQ(splitter.last_call.nfev + splitter.last_call.ngev + splitter.last_call.ncgev, 0);

  // A variable given is split whatever the gradient says; one out of range,
  // or one whose range cannot be cut, leaves the choice to the gradient.
  for (auto const& [given, split] : {std::pair{0, 0}, {2, 1}, {-1, 1}}) {
    cd.set("split variable", zeph::basic_alltype(given));
    EXPECT_EQ(splitter.infer(cd).code, 0);
    EXPECT_EQ(splitter.last_variable, split) << given;
  }
  p.var(0) = interval(1, 1);
  cd.set("split variable", zeph::basic_alltype(0));
  EXPECT_EQ(splitter.infer(cd).code, 0);
  EXPECT_EQ(splitter.last_variable, 1);

  // A point box cannot be split.
  p.var(1) = interval(2, 2);
  cd.unset("objgrad");
  EXPECT_EQ(splitter.infer(cd).code, 1);
  EXPECT_TRUE(splitter.infer(cd).deltas.empty());
}

TEST(CheckBoxDb, AnswersHundredWhenTheObjectiveDiameterIsBelowTheValue) {
  loaded_problem p(box_problem);
  unsigned const obj = p.model().objective()->node_num;
  auto ask = [&](char const* quantity, double value) {
    zeph_im::check_box_db engine(p.node);
    zeph::control_data cd;
    cd.service("check");
    cd.set("mode", zeph::basic_alltype(0));
    cd.set("cmp", 1, zeph::basic_alltype(quantity));
    cd.set("val", 1, zeph::basic_alltype(value));
    cd.set("mthd", 1, zeph::basic_alltype(4));
    return engine.infer(cd).code;
  };
  p.node->ranges[obj] = interval(1.0, 1.0005);
  EXPECT_EQ(ask("obj diameter", 1e-3), 100);
  EXPECT_EQ(ask("obj diameter", 1e-4), 0);
  EXPECT_EQ(ask("diameter", 6.0), 100);  // widest side 5
  EXPECT_EQ(ask("min width", 4.0), 0);   // narrowest side 4, not below 4
  p.node->ranges[obj] = interval(1.0, 0.0);  // empty: never small
  EXPECT_EQ(ask("obj diameter", 1e-3), 0);
  EXPECT_THROW(ask("volume", 1.0), zeph::inference_engine_exception);
}

}  // namespace
