// The kept leaves answer no only where the full check over every box left
// answers no, and stop answering once they are no longer boxes left.

#include "zephos/gap_witnesses.hpp"

#include <gtest/gtest.h>

#include "platform/core/global_info.hpp"
#include "platform/services/problem_session.hpp"
#include "platform/services/search_gap.hpp"
#include "platform/services/solution_findings.hpp"
#include "tests/platform/services/toolkit_fixture.hpp"

namespace {

using toolkit_test::loaded_problem;
using zeph::interval;

TEST(GapWitnesses, AnswerNoOnlyWhileAKeptBoxLeftShowsTheGapOpen) {
  loaded_problem p(toolkit_test::box_problem);  // x1 + x2 over [-2, 3] x [0, 4]
  p.focus("focus");
  zeph::model const& m = p.model();
  p.node->ranges[m.objective()->node_num] = interval(-2.0, 7.0);
  p.split();
  std::vector<unsigned> const children = p.children();
  ASSERT_EQ(children.size(), 2u);
  auto const& session = zeph_hcs::problem_session::of(p.db.get_local_copy());
  zeph_hcs::search_gap const gap;
  gap_witnesses witnesses;
  auto const certify = [&](double f) { zeph::write_global_info(*p.db, "fmin", zeph::basic_alltype(f)); };

  // Nothing certified: nothing to keep.
  witnesses.renew(session, *p.node, gap);
  EXPECT_FALSE(witnesses.show_gap_open(session, *p.node, gap));

  // Both boxes left bound the objective at -2, far below 5.
  certify(5.0);
  EXPECT_FALSE(witnesses.show_gap_open(session, *p.node, gap)) << "none kept yet";
  witnesses.renew(session, *p.node, gap);
  EXPECT_TRUE(witnesses.show_gap_open(session, *p.node, gap));

  // A best value within the gap of every box left: the kept boxes show
  // nothing, and the full check finds the gap met.
  for (double const f : {-2.0, -2.0 + 1e-9}) {
    certify(f);
    EXPECT_FALSE(witnesses.show_gap_open(session, *p.node, gap)) << f;
    EXPECT_TRUE(gap.met_by(zeph_hcs::lower_bound_left(session, *p.node, f), f)) << f;
  }

  // Split, the kept boxes are boxes left no more: their children show the
  // gap open as well, but only the full check, which was not asked, tells.
  certify(5.0);
  witnesses.renew(session, *p.node, gap);
  for (unsigned const id : children) {
    p.move(id);
    EXPECT_TRUE(witnesses.show_gap_open(session, *p.node, gap));
    p.split();
  }
  EXPECT_FALSE(witnesses.show_gap_open(session, *p.node, gap));
  EXPECT_FALSE(gap.met_by(zeph_hcs::lower_bound_left(session, *p.node, 5.0), 5.0));
}

}  // namespace
