#include "platform/services/double_eval.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "platform/services/gams_reader.hpp"
#include "tests/support/globallib_models.hpp"

namespace {

// Many node kinds in one model, with shared sub-expressions.
constexpr const char* kinds_model = R"(
Variables x, y, z, obj;
x.lo = 0.5; x.up = 2; y.lo = 0.3; y.up = 1.7; z.lo = -1; z.up = 1;
Equations e1, e2, e3;
e1.. obj =e= exp(x*y) + log(x + 2*y) * sqrt(x) - x/(y + z + 3) + sqr(z - x) + power(y, 3)
             + x**y + sin(x*z) * cos(y) + arctan(z + y) + 1/x + x*y*z;
e2.. x*x + y*y - z*exp(y) =l= 4;
e3.. sqrt(x*y) + x/y =g= 0.1;
Model m /all/;
Solve m using nlp minimizing obj;
)";

struct case_data {
  const char* name;
  std::string text;
};

std::vector<zeph::model::walker> roots_of(const zeph::model& m) {
  std::vector<zeph::model::walker> roots{m.objective()};
  for (const auto& c : m.constraints()) roots.push_back(c);
  return roots;
}

// Gradients agree with central differences and Hessian-vector products with
// central differences of the gradient, at random points inside the bounds.
void check_derivatives(const zeph::model& m) {
  zeph::double_evaluator ev(m, roots_of(m));
  const std::size_t n = m.number_of_variables();
  std::mt19937 rng(5);
  for (int trial = 0; trial < 20; ++trial) {
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i) {
      const auto b = m.var(static_cast<unsigned>(i))->bounds;
      const double lo = std::isfinite(b.inf()) ? b.inf() : -2.0, hi = std::isfinite(b.sup()) ? b.sup() : 2.0;
      x[i] = std::uniform_real_distribution<double>(lo, hi)(rng);
    }
    if (!ev.evaluate(x)) continue;
    auto gradient = [&](const std::vector<double>& p, std::size_t r) {
      std::vector<double> g(n, 0.0);
      ev.evaluate(p);
      ev.add_gradient(r, 1.0, g);
      return g;
    };
    for (std::size_t r = 0; r < ev.number_of_roots(); ++r) {
      const auto g = gradient(x, r);
      std::vector<double> dir(n), weights(ev.number_of_roots(), 0.0), hv;
      for (auto& d : dir) d = std::uniform_real_distribution<double>(-1, 1)(rng);
      weights[r] = 1.0;
      ev.hessian_vector(x, weights, dir, hv);
      const double h = 1e-6;
      std::vector<double> xp = x, xm = x;
      for (std::size_t i = 0; i < n; ++i) {
        xp[i] += h * dir[i];
        xm[i] -= h * dir[i];
      }
      const auto gp = gradient(xp, r), gm = gradient(xm, r);
      ev.evaluate(xp);
      const double fp = ev.value(r);
      ev.evaluate(xm);
      const double fm = ev.value(r);
      double directional = 0.0;
      for (std::size_t i = 0; i < n; ++i) directional += g[i] * dir[i];
      EXPECT_NEAR(directional, (fp - fm) / (2 * h), 1e-5 * (1 + std::fabs(directional))) << "root " << r;
      for (std::size_t i = 0; i < n; ++i)
        EXPECT_NEAR(hv[i], (gp[i] - gm[i]) / (2 * h), 1e-4 * (1 + std::fabs(hv[i])))
            << "root " << r << " variable " << i;
    }
  }
}

TEST(DoubleEvaluator, DerivativesAgreeWithFiniteDifferences) {
  check_derivatives(*zeph::gams::read_model_text(kinds_model, "kinds.gms"));
  ZEPH_SKIP_WITHOUT_GLOBALLIB();
  for (const char* name : {"ex2_1_2", "ex4_1_8", "ex7_3_1", "ex14_1_2"})
    check_derivatives(*zeph::gams::read_model((zeph::testing::globallib_dir() / (std::string(name) + ".gms")).string()));
}

TEST(DoubleEvaluator, ValuesAtAPoint) {
  auto m = zeph::gams::read_model_text(kinds_model, "kinds.gms");
  zeph::double_evaluator ev(*m, roots_of(*m));
  const double x = 1.2, y = 0.8, z = 0.4;
  ASSERT_TRUE(ev.evaluate({x, y, z}));
  const double expected = std::exp(x * y) + std::log(x + 2 * y) * std::sqrt(x) - x / (y + z + 3) +
                          (z - x) * (z - x) + y * y * y + std::pow(x, y) + std::sin(x * z) * std::cos(y) +
                          std::atan(z + y) + 1 / x + x * y * z;
  EXPECT_NEAR(ev.value(0), expected, 1e-12);
  EXPECT_NEAR(ev.value(1), x * x + y * y - z * std::exp(y), 1e-12);
}

}  // namespace
