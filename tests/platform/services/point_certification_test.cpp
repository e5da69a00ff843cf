// The point verification returns the point it proved: moved inside active
// inequalities, snapped onto bounds, carried onto equalities by Newton
// steps, or with an epigraph objective variable set from its rows. Each
// returned point is checked exactly against its model, and its value must
// bound the objective there.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/epigraph_value.hpp"
#include "platform/services/point_verification.hpp"
#include "tests/platform/services/toolkit_fixture.hpp"
#include "tests/support/exact_feasibility.hpp"
#include "tests/support/mpfr_node_value.hpp"

namespace {

using toolkit_test::loaded_problem;

// The problems of the end-to-end test of the printed points.
std::string problem(char const* name) {
  std::ifstream in(std::string(ZEPH_SOURCE_DIR "/tests/zephos/problems/") + name + ".gms");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string const scaled_rows = problem("scaled_rows");
std::string const circle_and_line = problem("circle_above_line");
std::string const minimax = problem("minimax");
// The cone x + y + z <= 0, y >= -10 x, z >= -10 x: at its vertex the sum of
// the rows' unit gradients points out of the first row.
std::string const vertex =
    "Variables x, y, z, objvar; Equations f, g1, g2, g3;\nf.. objvar =E= x + y + z;\ng1.. x + y + z =L= 0;\n"
    "g2.. -10*x - y =L= 0;\ng3.. -10*x - z =L= 0;\n"
    "x.lo = -1; x.up = 1; y.lo = -1; y.up = 1; z.lo = -1; z.up = 1;\n"
    "Model m / all /;\nSolve m using NLP minimizing objvar;\n";

// Within is the distance from the point to one where the equalities hold;
// their residual at the point is at most within times the sum of their
// partial derivatives' magnitudes (here at most 2 * 2.1 per variable).
constexpr double circle_slope = 8.4;

struct certification_case {
  char const* name;
  std::string const& text;
  std::vector<double> x;  // the candidate, by original index
  double value;           // the objective near it
};

TEST(PointCertification, TheReturnedPointSatisfiesEveryConstraintExactly) {
  certification_case const cases[] = {
      // On e2, off e3 only by rounding: the returned point is moved inside.
      {"scaled rows", scaled_rows, {0.99999990518825377, 10.0}, -20.9999999},
      {"scaled rows at a corner", scaled_rows, {1.0, 0.0}, -1.0},
      // On the inequality x + y >= 1.4 and the circle.
      {"circle on the line", circle_and_line, {0.6, 0.8}, 0.6},
      // 8e-3 off the circle: Newton steps reach it before the proof.
      {"circle off by 8e-3", circle_and_line, {0.7, 0.72}, 0.7},
      // 1e-6 from the bound y = 0: snapped onto it.
      {"near a bound", scaled_rows, {0.5, 1e-7}, -0.5},
      // 1e-9 outside g1, on g2 and g3: only a move into all three at once
      // mends it.
      {"vertex of three rows", vertex, {-1e-9 / 19, 1e-8 / 19, 1e-8 / 19}, 0.0},
  };
  for (certification_case const& c : cases) {
    loaded_problem p(c.text);
    std::optional<zeph::certified_point> const got = zeph::certified_near(p.model(), c.x);
    ASSERT_TRUE(got) << c.name;
    zeph::test::point_check const check = zeph::test::check_point(p.model(), got->x);
    EXPECT_EQ(check.fault, "") << c.name;
    EXPECT_LE(check.equality_residual, circle_slope * got->within) << c.name;
    if (got->within == 0.0) {
      EXPECT_EQ(check.equality_residual, 0.0) << c.name;
      // The value bounds the objective at the point itself.
      EXPECT_TRUE(zeph::test::less_equal(check.objective, zeph::test::mpfr_real(got->value))) << c.name;
    }
    EXPECT_NEAR(got->value, c.value, 1e-3) << c.name;
    // A caller that wants a value under one just above the proved value
    // gets the same proof; one that wants a value well under it gets none.
    std::optional<zeph::certified_point> const same =
        zeph::certified_near(p.model(), c.x, std::nextafter(got->value, INFINITY));
    ASSERT_TRUE(same) << c.name;
    EXPECT_EQ(same->x, got->x) << c.name;
    EXPECT_EQ(same->value, got->value) << c.name;
    EXPECT_FALSE(zeph::certified_near(p.model(), c.x, got->value - 0.01 * (1.0 + std::fabs(got->value)))) << c.name;
  }
}

TEST(PointCertification, AnEpigraphVariableTakesTheLeastValueItsRowsAllow) {
  loaded_problem p(minimax);
  zeph::model const& m = p.model();
  // The reader makes t the objective; points are (x, y, t).
  std::vector<double> const x{1.5, 1.0, 1.797e308};
  std::vector<double> const lowered = zeph::with_least_epigraph_value(m, x);
  ASSERT_EQ(lowered.size(), 3u);
  // max(|2.25 - 2|, |1 - 1.5|) = 0.5, rounded up at most a little.
  EXPECT_GE(lowered[2], 0.5);
  EXPECT_LE(lowered[2], 0.5 + 1e-12);
  std::optional<zeph::certified_point> const got = zeph::certified_near(m, x);
  ASSERT_TRUE(got);
  EXPECT_EQ(zeph::test::check_point(m, got->x).fault, "");
  EXPECT_GE(got->value, 0.5);
  EXPECT_LE(got->value, 0.5 + 1e-6);
  EXPECT_FALSE(zeph::certified_near(m, x, 0.49));
  // Without an epigraph objective the point stays as it is.
  loaded_problem other(circle_and_line);
  EXPECT_EQ(zeph::with_least_epigraph_value(other.model(), {0.3, 0.4}), (std::vector<double>{0.3, 0.4}));
}

}  // namespace

// n equalities x_i^2 = 2 over [1, 2]: at the double nearest sqrt(2) none
// holds exactly, so each needs the Krawczyk test.
std::string square_roots(int n) {
  std::ostringstream text;
  text << "Variables objvar";
  for (int i = 1; i <= n; ++i) text << ", x" << i;
  text << ";\nEquations f";
  for (int i = 1; i <= n; ++i) text << ", e" << i;
  text << ";\nf.. objvar =E= 0";
  for (int i = 1; i <= n; ++i) text << " + x" << i;
  text << ";\n";
  for (int i = 1; i <= n; ++i) text << "e" << i << ".. sqr(x" << i << ") =E= 2;\n";
  for (int i = 1; i <= n; ++i) text << "x" << i << ".lo = 1; x" << i << ".up = 2;\n";
  text << "Model m / all /;\nSolve m using NLP minimizing objvar;\n";
  return text.str();
}

// The test's dense elimination is cubic in the equalities: a system of
// some dozens is proved, one of hundreds more than the limit gets no proof
// (on a model of thousands it would outlast any time limit).
TEST(PointCertification, AnEqualitySystemTooLargeForDenseEliminationGetsNoProof) {
  for (int const n : {30, 400}) {
    loaded_problem p(square_roots(n));
    // The objective variable is read as the sum's name: only the x_i remain.
    std::vector<double> x(static_cast<std::size_t>(n), std::sqrt(2.0));
    std::optional<zeph::certified_point> const got = zeph::certified_near(p.model(), x);
    SCOPED_TRACE(n);
    EXPECT_EQ(got.has_value(), n == 30);
  }
}
