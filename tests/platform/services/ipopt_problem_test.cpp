// The local solver's Lagrangian Hessian, read from one product per colour
// group, agrees with central differences of the Lagrangian's gradient.

#include "platform/services/ipopt_problem.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "platform/services/gams_reader.hpp"

namespace {

// The Lagrangian's gradient sigma * grad f + sum_j lambda_j grad g_j at x.
std::vector<double> lagrangian_gradient(zeph::ipopt_problem& p, std::vector<double> const& x, double sigma,
                                        std::vector<double> const& lambda) {
  std::vector<double> g(p.n()), jac(p.jac_rows().size());
  EXPECT_TRUE(p.objective_gradient(x.data(), g.data()));
  for (double& v : g) v *= sigma;
  EXPECT_TRUE(p.jacobian(x.data(), jac.data()));
  for (std::size_t t = 0; t < jac.size(); ++t) g[p.jac_cols()[t]] += lambda[p.jac_rows()[t]] * jac[t];
  return g;
}

// A chain, a star (one variable in every product) and a dense block, and
// with dense a square of the sum of all variables (one product per variable
// then, without colouring).
std::string model_text(int n, bool dense) {
  std::string s = "Variables obj";
  for (int i = 1; i <= n; ++i) s += ",x" + std::to_string(i);
  s += ";\nEquations e0, e1, e2;\ne0.. obj =e= 0";
  for (int i = 1; i < n; ++i) s += " + x" + std::to_string(i) + "*sin(x" + std::to_string(i + 1) + ")";
  if (dense) {
    s += " + sqr(0";
    for (int i = 1; i <= n; ++i) s += " + x" + std::to_string(i);
    s += ")";
  }
  s += ";\ne1.. 0";
  for (int i = 2; i <= n; ++i) s += " + x1*sqr(x" + std::to_string(i) + ")";
  s += " =l= 100;\ne2.. exp(0.1*(x1 + x2 + x3)) * x4 =g= -100;\n";
  for (int i = 1; i <= n; ++i) s += "x" + std::to_string(i) + ".lo = -2; x" + std::to_string(i) + ".up = 2;\n";
  return s + "Model m / all /;\nSolve m using NLP minimizing obj;\n";
}

TEST(IpoptProblem, ColouredHessianAgreesWithDifferencesOfTheGradient) {
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> u(-1.5, 1.5);
  for (auto [n, dense] : {std::pair{4, false}, {7, false}, {30, false}, {40, true}}) {
    auto m = zeph::gams::read_model_text(model_text(n, dense), "hessian.gms");
    std::vector<zeph::interval> box;
    for (unsigned j = 0; j < m->number_of_variables(); ++j) box.push_back(m->var(j)->bounds);
    zeph::ipopt_problem p(*m, box);
    for (int trial = 0; trial < 3; ++trial) {
      std::vector<double> x(p.n()), lambda(p.m());
      for (double& v : x) v = u(rng);
      for (double& v : lambda) v = u(rng);
      double const sigma = 0.5 + std::fabs(u(rng));
      std::vector<double> h(p.hess_rows().size());
      ASSERT_TRUE(p.lagrangian_hessian(x.data(), sigma, lambda.data(), h.data()));
      double const step = 1e-5;
      for (std::size_t t = 0; t < h.size(); ++t) {
        unsigned const r = p.hess_rows()[t], c = p.hess_cols()[t];
        std::vector<double> up = x, down = x;
        up[c] += step;
        down[c] -= step;
        double const fd = (lagrangian_gradient(p, up, sigma, lambda)[r] - lagrangian_gradient(p, down, sigma, lambda)[r]) /
                          (2 * step);
        EXPECT_NEAR(h[t], fd, 1e-6 * (1.0 + std::fabs(fd))) << "n " << n << " entry (" << r << ", " << c << ")";
      }
    }
  }
}

}  // namespace
