// Objective ranges, gradients, Hessians and centered forms over boxes of a
// small nonlinear problem, against high-precision values at sampled points.

#include <random>
#include <utility>

#include "api/delta_bound.hpp"
#include "tests/quistor/qix_fixture.hpp"
#include "tests/support/hyperdual.hpp"

namespace zeph_im::testing {
namespace {

using zeph::test::encloses;
using zeph::test::hyperdual;
using zeph::test::mpfr_real;

std::string const text = problem(
    "Variables x, y, obj; x.lo = -2; x.up = 2; y.lo = -2; y.up = 2;\n"
    "Equations e0; e0.. obj =e= exp(x)*y + sqr(x - y) + sin(x*y);");

// The objective at (x, y), seeded with directions a and b.
hyperdual reference(double x, double y, double ax, double ay, double bx, double by) {
  hyperdual const X = hyperdual::variable(x, ax, bx), Y = hyperdual::variable(y, ay, by);
  return exp(X) * Y + sqr(X - Y) + sin(X * Y);
}

// Samples of the box: corners, centre and random points.
std::vector<std::pair<double, double>> samples(box const& b, int count) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> ux(b[0].lo, b[0].hi), uy(b[1].lo, b[1].hi);
  std::vector<std::pair<double, double>> s = {{b[0].lo, b[1].lo}, {b[0].hi, b[1].hi},
                                              {b[0].lo, b[1].hi}, {b[0].hi, b[1].lo}};
  for (int k = 0; k < count; ++k) s.emplace_back(ux(rng), uy(rng));
  return s;
}

box around(double r) { return {interval(0.3 - r, 0.3 + r), interval(-0.7 - r, -0.7 + r)}; }

zeph::control_data gradient_request(int mode) {
  zeph::control_data cd;
  cd.set("grad_eval_mode", zeph::basic_alltype(mode));
  cd.set("with_centered_form", zeph::basic_alltype(false));
  return cd;
}

zeph::control_data hessian_request(int mode) {
  zeph::control_data cd;
  cd.set("hess_eval_mode", zeph::basic_alltype(mode));
  return cd;
}

TEST(QixEnclosure, EveryGradientModeEnclosesValueAndGradient) {
  qix_problem p(text);
  for (double r : {0.5, 0.01}) {
    p.set_box(around(r));
    for (int mode : {0, 1, 2}) {
      p.ask(qix_service::obj_fgeval, gradient_request(mode));
      for (auto [x, y] : samples(around(r), 30)) {
        EXPECT_TRUE(encloses(p.engine->f, reference(x, y, 0, 0, 0, 0).v)) << mode;
        EXPECT_TRUE(encloses(p.engine->gradient[0], reference(x, y, 1, 0, 0, 0).a)) << mode;
        EXPECT_TRUE(encloses(p.engine->gradient[1], reference(x, y, 0, 1, 0, 0).a)) << mode;
      }
    }
  }
}

// On a point box every mode must be tight, so the Karush-John modes compute
// the same gradient and Hessian as the direct ones, sign included.
TEST(QixEnclosure, KarushJohnModesAgreeWithDirectModes) {
  qix_problem p(text);
  p.set_box({interval(0.3), interval(-0.7)});
  p.ask(qix_service::obj_fgeval, gradient_request(1));
  const box direct = p.engine->gradient;
  p.ask(qix_service::obj_fgeval, gradient_request(2));
  for (int i = 0; i < 2; ++i) {
    EXPECT_NEAR(p.engine->gradient[i].lo, direct[i].lo, 1e-12);
    EXPECT_NEAR(p.engine->gradient[i].hi, direct[i].hi, 1e-12);
  }
  p.ask(qix_service::obj_heval, hessian_request(0));
  const auto products = p.engine->hessian;
  p.ask(qix_service::obj_heval, hessian_request(1));
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) {
      EXPECT_NEAR(std::as_const(p.engine->hessian)(i, j).lo, products(i, j).lo, 1e-12);
      EXPECT_NEAR(std::as_const(p.engine->hessian)(i, j).hi, products(i, j).hi, 1e-12);
    }
}

TEST(QixEnclosure, BothHessianModesEncloseSampledHessians) {
  qix_problem p(text);
  p.set_box(around(0.3));
  for (int mode : {0, 1}) {
    p.ask(qix_service::obj_heval, hessian_request(mode));
    EXPECT_EQ(p.engine->nhev, 1);
    for (auto [x, y] : samples(around(0.3), 30))
      for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
          hyperdual const h = reference(x, y, i == 0, i == 1, j == 0, j == 1);
          EXPECT_TRUE(encloses(std::as_const(p.engine->hessian)(i, j), h.c)) << mode << i << j;
        }
  }
}

// What a centered form of the given order (0: the natural extension alone)
// leaves in f over box b, fed with the natural enclosure, the backward
// gradient and the product Hessian.
interval centered(qix_problem& p, box const& b, int order) {
  p.set_box(b);
  if (order == 0) {
    p.ask(qix_service::obj_feval);
    return p.engine->f;
  }
  const box c = {interval(b[0].mid()), interval(b[1].mid())};
  p.set_box(c);
  p.ask(qix_service::obj_feval);
  const interval fc = p.engine->f;
  p.set_box(b);
  p.ask(qix_service::obj_fgeval, gradient_request(1));
  const interval F = p.engine->f;
  const box G = p.engine->gradient;
  p.ask(qix_service::obj_heval, hessian_request(0));
  const linalg::matrix<interval> H = p.engine->hessian;
  zeph::control_data cd;
  cd.set("center", value(c));
  cd.set("fv_center", zeph::basic_alltype(fc));
  cd.set("f", zeph::basic_alltype(F));
  cd.set("gradfx", value(G));
  cd.set("hessfx", zeph::basic_alltype(H));
  static char const* const service[] = {nullptr, qix_service::cent_form_update0,
                                        qix_service::cent_form_update,
                                        qix_service::cent_form_update2};
  p.ask(service[order], cd);
  return p.engine->f;
}

// Overestimation of the range over the box around (0.3, -0.7) of radius r.
double excess(interval const& f, double r) {
  double lo = 1e300, hi = -1e300;
  for (auto [x, y] : samples(around(r), 400)) {
    const double v = reference(x, y, 0, 0, 0, 0).v.rounded(MPFR_RNDN);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  return f.width() - (hi - lo);
}

TEST(QixEnclosure, CenteredFormsTightenQuadraticallyNaturalExtensionLinearly) {
  qix_problem p(text);
  for (int order : {0, 1, 2, 3}) {
    const double big = excess(centered(p, around(0.02), order), 0.02);
    const double small = excess(centered(p, around(0.01), order), 0.01);
    for (auto [x, y] : samples(around(0.01), 30))
      EXPECT_TRUE(encloses(p.engine->f, reference(x, y, 0, 0, 0, 0).v)) << order;
    if (order == 0) {
      EXPECT_LT(big / small, 2.6) << order;
    } else {
      EXPECT_GT(big / small, 3.4) << order;
    }
  }
}

// arctan2 jumps from -pi to pi across the negative horizontal axis while its
// derivatives stay small: a form about a centre on one side would lose the
// values on the other.
TEST(QixEnclosure, CenteredFormsKeepTheValuesBeyondTheCut) {
  qix_problem p(problem(
      "Variables x, y, obj; x.lo = -3; x.up = 3; y.lo = -3; y.up = 3;\n"
      "Equations e0; e0.. obj =e= arctan2(y, x);"));
  for (int order : {0, 1, 2, 3}) {
    const interval f = centered(p, {interval(-2, -1), interval(-0.5, 0.5)}, order);
    for (double y : {-0.5, -0.01, 0.01, 0.5})
      EXPECT_TRUE(encloses(f, atan2(mpfr_real(y), mpfr_real(-1.5)))) << order << " at y = " << y;
  }
  // The evaluation services with the centered form asked on top.
  const box b = {interval(-2, -1), interval(-0.5, 0.5)};
  const box c = {interval(-1.5), interval(0.0)};
  p.set_box(c);
  p.ask(qix_service::obj_feval);
  const interval fc = p.engine->f;
  p.set_box(b);
  p.ask(qix_service::obj_fgeval, gradient_request(1));
  zeph::control_data cd = gradient_request(1);
  cd.set("with_centered_form", zeph::basic_alltype(true));
  cd.set("center", value(c));
  cd.set("fv_center", zeph::basic_alltype(fc));
  cd.set("gradfx", value(p.engine->gradient));
  for (char const* service : {qix_service::obj_feval, qix_service::obj_fgeval}) {
    p.ask(service, cd);
    for (double y : {-0.5, -0.01, 0.01, 0.5})
      EXPECT_TRUE(encloses(p.engine->f, atan2(mpfr_real(y), mpfr_real(-1.5)))) << service << " at y = " << y;
  }
}

}  // namespace
}  // namespace zeph_im::testing
