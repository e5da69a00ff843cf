// The mean-value form of the objective: over small boxes around and away
// from the minimum it contains the objective's high-precision values at
// sampled points, near a minimum where the natural enclosure's terms cancel
// it is far narrower, and where the objective is not smooth on the box it
// says nothing.

#include "platform/services/centred_form.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/services/gams_reader.hpp"
#include "platform/services/point_verification.hpp"
#include "tests/support/mpfr_real.hpp"

namespace {

using zeph::interval;
using zeph::test::mpfr_real;

constexpr double inf = std::numeric_limits<double>::infinity();

std::unique_ptr<zeph::model> two_variables(std::string const& objective, std::string const& bounds) {
  return zeph::gams::read_model_text("Variables x, y, objvar;\nEquations f;\nf.. objvar =E= " + objective + ";\n" + bounds +
                                   "\nModel m / all /;\nSolve m using NLP minimizing objvar;\n",
                               "t.gms");
}

mpfr_real num(double v) { return mpfr_real(v); }

struct smooth_case {
  char const* name;
  char const* objective;
  std::function<mpfr_real(mpfr_real const&, mpfr_real const&)> exact;
  double cx, cy;  // boxes are drawn around this point
};

std::vector<smooth_case> const smooth_cases{
    {"flat valley", "x*x - 2*x*y + y*y + power(x + y - 1, 4)",
     [](mpfr_real const& x, mpfr_real const& y) {
       mpfr_real const s = x + y - num(1.0);
       return x * x - num(2.0) * x * y + y * y + s * s * s * s;
     },
     0.5, 0.5},
    {"irrational minimum", "x*x - 2*x*y + 2*y*y - 2*sqrt(2)*y + 2",
     [](mpfr_real const& x, mpfr_real const& y) {
       return x * x - num(2.0) * x * y + num(2.0) * y * y - num(2.0) * zeph::test::sqrt(num(2.0)) * y + num(2.0);
     },
     std::sqrt(2.0), std::sqrt(2.0)},
    {"exp and sin", "exp(x) * sin(y) - x*y",
     [](mpfr_real const& x, mpfr_real const& y) { return zeph::test::exp(x) * zeph::test::sin(y) - x * y; }, 0.3,
     -1.2},
};

TEST(CentredForm, ContainsTheObjectiveAtSampledPoints) {
  std::mt19937_64 rng(20261215);
  std::uniform_real_distribution<double> offset(-1.0, 1.0);
  for (smooth_case const& c : smooth_cases) {
    SCOPED_TRACE(c.name);
    auto const m = two_variables(c.objective, "x.lo = -3; x.up = 3; y.lo = -3; y.up = 3;");
    ASSERT_EQ(m->number_of_variables(), 2u);
    for (double const width : {1e-1, 1e-3, 1e-6}) {
      for (int trial = 0; trial < 20; ++trial) {
        // Boxes that hold the point and boxes beside it.
        double const x0 = c.cx + width * offset(rng) * (trial % 2 == 0 ? 1.0 : 5.0);
        double const y0 = c.cy + width * offset(rng) * (trial % 2 == 0 ? 1.0 : 5.0);
        std::vector<interval> const box{interval(x0 - width, x0 + width / 3), interval(y0 - width / 2, y0 + width)};
        interval const f = zeph::centred_objective(*m, box);
        ASSERT_TRUE(std::isfinite(f.inf()) && std::isfinite(f.sup())) << "a smooth objective gets no form";
        for (double const x : zeph::test::sample_points(box[0], 3, rng))
          for (double const y : zeph::test::sample_points(box[1], 3, rng))
            EXPECT_TRUE(zeph::test::encloses(f, c.exact(num(x), num(y)))) << "at x = " << x << ", y = " << y;
      }
    }
  }
}

// Near a minimum where the written-out terms cancel, the natural enclosure
// of a box of width w reaches about w below the minimum, the form only w^2:
// what lets a box that small meet a gap of 1e-7.
TEST(CentredForm, NarrowsWhereTheTermsCancel) {
  auto const m = two_variables(smooth_cases[0].objective, "x.lo = -2; x.up = 3; y.lo = -2; y.up = 3;");
  std::vector<interval> const box{interval(0.5 - 1e-4, 0.5 + 1e-4), interval(0.5 - 1e-4, 0.5 + 1e-4)};
  interval const natural = zeph::enclosure_of(*m, m->objective(), box);
  interval const centred = zeph::centred_objective(*m, box);
  EXPECT_LT(natural.inf(), -1e-4);
  EXPECT_GE(centred.inf(), -1e-7);
  EXPECT_LE(centred.inf(), 0.0);
}

// A domain edge or a pole in the box: the value at the centre and the
// gradient say nothing about the values beyond, and a centre outside the
// box or an undefined gradient gives no form.
TEST(CentredForm, SaysNothingWhereItDoesNotHold) {
  auto const edge = two_variables("sqrt(x) + y", "x.lo = 0; x.up = 1; y.lo = 0; y.up = 1;");
  interval const at_edge = zeph::centred_objective(*edge, {interval(0.0, 1e-3), interval(0.0, 1e-3)});
  EXPECT_EQ(at_edge.inf(), -inf);
  EXPECT_EQ(at_edge.sup(), inf);
  auto const pole = two_variables("1/x + y", "x.lo = -1; x.up = 1; y.lo = 0; y.up = 1;");
  interval const at_pole = zeph::centred_objective(*pole, {interval(-1e-3, 1e-3), interval(0.0, 1e-3)});
  EXPECT_EQ(at_pole.inf(), -inf);

  std::vector<interval> const x{interval(0.0, 1.0)};
  EXPECT_EQ(zeph::mean_value_form(interval(0.0), {interval(2.0)}, {interval(1.0)}, x).inf(), -inf);
  EXPECT_EQ(zeph::mean_value_form(interval::empty(), {interval(0.5)}, {interval(1.0)}, x).inf(), -inf);
  EXPECT_EQ(zeph::mean_value_form(interval(0.0), {interval(0.5)}, {interval::empty()}, x).inf(), -inf);
  interval const held = zeph::mean_value_form(interval(1.0), {interval(0.5)}, {interval(-1.0, 2.0)}, x);
  EXPECT_EQ(held.inf(), 0.0);
  EXPECT_EQ(held.sup(), 2.0);
}

}  // namespace
