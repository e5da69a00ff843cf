// The quotient c z log(N / D) / y with N = x + a y and D = x - b y (so that
// N - D = (a + b) y), enclosed as one function through log(1 + t) / t: its
// enclosure holds the value at sampled points of boxes where y reaches 0
// (the limit exists), where D reaches its pole at 0, where N / D crosses the
// log's domain edge and where x is huge; and it stays bounded on the boxes
// where the factors alone give no bound.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>
#include <vector>

#include "api/evaluators/interval_eval.hpp"
#include "api/evaluators/short_cut_walk.hpp"
#include "platform/core/expression_kinds.hpp"
#include "platform/core/model.hpp"
#include "tests/support/mpfr_real.hpp"

namespace zeph {
namespace {

using test::mpfr_real;
using W = model::walker;

// The data of ex8_5_5's term, as the problem file's decimals read into doubles.
constexpr double a = 2.41421356237309, b = 0.414213562373095, c = -0.353553390593274;

struct quotient_model {
  model m;
  W x = m.add_variable("x", interval(-INFINITY, INFINITY));
  W y = m.add_variable("y", interval(-INFINITY, INFINITY));
  W z = m.add_variable("z", interval(-INFINITY, INFINITY));
  W root;

  quotient_model() {
    const W n = m.nary({x, m.nary({m.constant(a), y}, EXPRINFO_PROD)}, EXPRINFO_SUM);
    const W d = m.nary({x, m.nary({m.constant(b), y}, EXPRINFO_PROD)}, EXPRINFO_SUM, {1.0, -1.0});
    const W l = m.nary({m.nary({n, d}, EXPRINFO_DIV, {1.0, 1.0}, 1.0)}, EXPRINFO_LOG, {1.0}, 0.0);
    root = m.nary({m.nary({m.constant(c), z, l}, EXPRINFO_PROD), y}, EXPRINFO_DIV, {1.0, 1.0}, 1.0);
  }

  interval enclosure(std::vector<interval> const& box) {
    return recursive_short_cut_walk(root, interval_eval(box, nullptr, m, nullptr));
  }
};

// The exact value at a point; NaN where the quotient is undefined (y = 0,
// D = 0 or N / D <= 0).
mpfr_real value_at(double x, double y, double z) {
  const mpfr_real n = mpfr_real(x) + mpfr_real(a) * mpfr_real(y);
  const mpfr_real d = mpfr_real(x) - mpfr_real(b) * mpfr_real(y);
  if (y == 0.0 || mpfr_sgn(d.get()) == 0) return mpfr_real();
  const mpfr_real r = n / d;
  if (mpfr_sgn(r.get()) <= 0) return mpfr_real();
  return mpfr_real(c) * mpfr_real(z) * log(r) / mpfr_real(y);
}

TEST(LogRatioQuotient, EnclosesSampledValuesUpToEdgesAndPoles) {
  struct box_case {
    const char* name;
    interval x, y, z;
    bool bounded;  // the enclosure must be finite
  };
  const interval z(0.5, 0.7);
  box_case const cases[] = {
      {"y across 0", interval(0.1, 0.2), interval(-0.01, 0.01), z, true},
      {"y from 0", interval(0.1, 0.2), interval(0.0, 0.09), z, true},
      {"y tiny", interval(1.0, 2.0), interval(1e-300, 1e-250), z, true},
      {"x huge", interval(1e300, DBL_MAX), interval(0.08, 0.09), z, true},
      {"x at the largest double", interval(DBL_MAX), interval(0.08, 0.09), z, true},
      {"x unbounded above", interval(10.0, INFINITY), interval(0.08, 0.09), z, true},
      {"D reaching its pole", interval(0.0, 0.1), interval(0.08, 0.09), z, false},
      {"N / D across 0", interval(-0.3, 0.1), interval(0.08, 0.09), z, false},
      {"x negative", interval(-5.0, -1.0), interval(0.08, 0.09), z, true},
      {"y negative", interval(2.0, 3.0), interval(-0.5, -0.1), interval(-1.0, 1.0), true},
  };
  std::mt19937_64 rng(11);
  for (box_case const& k : cases) {
    quotient_model q;
    const interval v = q.enclosure({k.x, k.y, k.z});
    if (k.bounded) {
      EXPECT_TRUE(std::isfinite(v.inf()) && std::isfinite(v.sup())) << k.name << ": " << v;
    }
    int checked = 0;
    for (double px : test::sample_points(k.x, 12, rng)) {
      for (double py : test::sample_points(k.y, 12, rng)) {
        for (double pz : test::sample_points(k.z, 2, rng)) {
          const mpfr_real ref = value_at(px, py, pz);
          if (ref.is_nan()) continue;
          ++checked;
          EXPECT_TRUE(test::encloses(v, ref)) << k.name << " at x = " << px << ", y = " << py << ", z = " << pz;
        }
      }
    }
    EXPECT_GT(checked, 0) << k.name;
  }
}

// Where y reaches 0 the limit c z (a + b) / x is all the quotient can be
// near there: the enclosure is about as narrow as the boxes are.
TEST(LogRatioQuotient, StaysTightWhereTheDivisorReachesZero) {
  quotient_model q;
  const interval v = q.enclosure({interval(1.0), interval(-1e-12, 1e-12), interval(1.0)});
  const double limit = c * (a + b);
  EXPECT_LE(v.inf(), limit);
  EXPECT_GE(v.sup(), limit);
  EXPECT_LT(v.width(), 1e-10);
}

}  // namespace
}  // namespace zeph
