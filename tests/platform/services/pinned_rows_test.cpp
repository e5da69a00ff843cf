// Pairs of inequalities that hold one row at a single value, and the proof
// of a point on such a pair: no point satisfies either row strictly, so the
// point is proved only by solving one row for the pinned value.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/pinned_rows.hpp"
#include "platform/services/point_verification.hpp"
#include "tests/platform/services/toolkit_fixture.hpp"
#include "tests/support/mpfr_node_value.hpp"

namespace {

using toolkit_test::loaded_problem;

std::string model_of(std::string const& rows) {
  return "Variables x, y, objvar; Equations f, g1, g2;\nf.. objvar =E= x + y;\n" + rows +
         "x.lo = -2; x.up = 2; y.lo = -2; y.up = 2;\nModel m / all /;\nSolve m using NLP minimizing objvar;\n";
}

struct pairing_case {
  char const* name;
  char const* rows;
  bool pinned;
  double value;  // of the first row, when pinned
};

TEST(PinnedRows, PairsOnlyOppositeRowsWhoseBoundsMeet) {
  pairing_case const cases[] = {
      // The decimal moves into both rows as one enclosing node.
      {"decimal", "g1.. sqr(x) + sqr(y) =L= 0.2;\ng2.. -sqr(x) - sqr(y) =L= -0.2;\n", true, 0.0},
      {"terms in another order", "g1.. sqr(x) + x*y =L= 1;\ng2.. -x*y - sqr(x) =L= -1;\n", true, 1.0},
      {"a band between", "g1.. sqr(x) + sqr(y) =L= 1;\ng2.. -sqr(x) - sqr(y) =L= -0.5;\n", false, 0.0},
      {"other terms", "g1.. sqr(x) + sqr(y) =L= 1;\ng2.. -sqr(x) - y =L= -1;\n", false, 0.0},
      {"other coefficients", "g1.. sqr(x) + sqr(y) =L= 1;\ng2.. -sqr(x) - 2*sqr(y) =L= -1;\n", false, 0.0},
  };
  for (pairing_case const& c : cases) {
    loaded_problem p(model_of(c.rows));
    std::vector<zeph::pinned_row> const got = zeph::pinned_rows(zeph::problem_constraints(p.model()));
    SCOPED_TRACE(c.name);
    ASSERT_EQ(got.size(), c.pinned ? 1u : 0u);
    if (c.pinned) {
      EXPECT_NE(got[0].row, got[0].partner);
      EXPECT_EQ(got[0].value, c.value);
    }
  }
}

// min x + y on the circle x^2 + y^2 = 0.2 stated as a pair: the point
// proved near the local optimum bounds an objective value no lower than
// the exact optimum -2 sqrt(0.1), and close to it.
TEST(PinnedRows, APointOnAPinnedPairIsProvedAndBoundsTheOptimumFromAbove) {
  loaded_problem p(model_of("g1.. sqr(x) + sqr(y) =L= 0.2;\ng2.. -sqr(x) - sqr(y) =L= -0.2;\n"));
  double const r = std::sqrt(0.1);
  std::optional<zeph::certified_point> const got = zeph::certified_near(p.model(), {-r, -r});
  ASSERT_TRUE(got);
  EXPECT_GT(got->within, 0.0);
  zeph::test::mpfr_real const optimum =
      zeph::test::mpfr_real(-2.0) * zeph::test::sqrt(zeph::test::mpfr_real(1.0) / zeph::test::mpfr_real(10.0));
  EXPECT_TRUE(zeph::test::less_equal(optimum, zeph::test::mpfr_real(got->value)));
  EXPECT_NEAR(got->value, -2.0 * r, 1e-8);
}

// The pairs are kept from proof to proof while the constraints stay as they
// were: moved bounds pin the pair at another value, and a point on it is
// proved at that one.
TEST(PinnedRows, APairWhoseBoundsMovedIsProvedAtItsNewValue) {
  loaded_problem p(model_of("g1.. sqr(x) + x*y =L= 1;\ng2.. -x*y - sqr(x) =L= -1;\n"));
  auto proved_on = [&p](double value, double x, double y) {
    std::optional<zeph::certified_point> const got = zeph::certified_near(p.model(), {x, y});
    ASSERT_TRUE(got);
    ASSERT_EQ(got->x.size(), 2u);
    double const row = got->x[0] * got->x[0] + got->x[0] * got->x[1];
    EXPECT_NEAR(row, value, 1e-9);
  };
  // Points where the row's value is not exact in binary: each needs the
  // pinned value to be solved for.
  proved_on(1.0, 1.5, 1.0 / 1.5 - 1.5);
  std::vector<zeph::model::walker> const rows = zeph::problem_constraints(p.model());
  ASSERT_EQ(rows.size(), 2u);
  rows[0]->bounds = zeph::interval(-INFINITY, 0.5);
  rows[1]->bounds = zeph::interval(-INFINITY, -0.5);
  proved_on(0.5, 1.5, 0.5 / 1.5 - 1.5);
}

}  // namespace
