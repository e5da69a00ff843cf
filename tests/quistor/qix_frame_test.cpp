// The engine's set-up for a model, its dispatch and statistics.

#include "api/exceptions.hpp"
#include "tests/quistor/qix_fixture.hpp"

namespace zeph_im::testing {
namespace {

std::string const quadratic = problem(
    "Variables x, y, obj; x.lo = -10; x.up = 10; y.lo = -10; y.up = 10;\n"
    "Equations e0; e0.. obj =e= sqr(x - 1) + sqr(y - 2);");

TEST(QixFrame, CountsCallsAndRefusesUnknownServices) {
  qix_problem p(quadratic);
  EXPECT_EQ(p.engine->n, 2);
  EXPECT_EQ(p.engine->m, 0);
  for (int k = 0; k < 3; ++k) p.ask(qix_service::obj_feval);
  EXPECT_EQ(p.engine->cumulative_stats.calls, 3);
  EXPECT_EQ(p.engine->cumulative_stats.infer_calls, 3);
  EXPECT_EQ(p.engine->cumulative_stats.nfev, 3);
  EXPECT_EQ(p.engine->last_stats.calls, 1);
  EXPECT_EQ(p.engine->last_stats.infer_calls, 3);
  try {
    p.ask("OBJ_FEVAL");
    FAIL() << "a service name differing in case was accepted";
  } catch (zeph::inference_engine_exception const& e) {
    EXPECT_STREQ(e.what(), "ZEPH-QUISTOR_EVAL: unknown service!");
  }
  EXPECT_EQ(p.engine->cumulative_stats.calls, 3);
  EXPECT_TRUE(p.engine->update_engine(p.handle));
}

}  // namespace
}  // namespace zeph_im::testing
