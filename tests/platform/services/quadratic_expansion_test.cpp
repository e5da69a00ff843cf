// The sign of a quadratic's constant Hessian, on matrices whose eigenvalues
// are known: diagonal ones, couplings that make a matrix indefinite (told by
// a principal submatrix of order two, or only by the whole matrix), positive
// semidefinite chains with couplings everywhere, and couplings too small to
// count.

#include "platform/services/quadratic_expansion.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zeph {
namespace {

struct term {
  unsigned i, j;
  double a;  // coefficient of x_i x_j
};

struct definiteness_case {
  std::string name;
  std::vector<term> terms;
  int sign;
};

quadratic_polynomial polynomial(std::vector<term> const& terms) {
  quadratic_polynomial p;
  for (term const& t : terms) p.quadratic[{t.i, t.j}] += t.a;
  return p;
}

// sum of a (x_i - x_{i+1})^2 over n variables: positive semidefinite, with
// the eigenvalue 0 (constant x), for a > 0.
std::vector<term> chain_of_squares(unsigned n, double a) {
  std::vector<term> terms;
  for (unsigned i = 0; i + 1 < n; ++i) {
    terms.push_back({i, i, a});
    terms.push_back({i + 1, i + 1, a});
    terms.push_back({i, i + 1, -2.0 * a});
  }
  return terms;
}

std::vector<definiteness_case> cases() {
  std::vector<term> products;  // sum of x_i x_{i+1}: eigenvalues cos(k pi / 151) of both signs
  for (unsigned i = 0; i + 1 < 150; ++i) products.push_back({i, i + 1, 1.0});
  std::vector<term> too_large;
  for (unsigned i = 0; i < 201; ++i) too_large.push_back({i, i, 1.0});
  return {
      {"none", {}, 2},
      {"diagonal_positive", {{0, 0, 1.0}, {1, 1, 3.0}}, 1},
      {"diagonal_negative", {{0, 0, -1.0}, {1, 1, -0.5}}, -1},
      {"diagonal_of_both_signs", {{0, 0, 1.0}, {1, 1, -1.0}}, 0},
      {"one_product", {{0, 1, 1.0}}, 0},
      {"coupled_positive", {{0, 0, 1.0}, {1, 1, 1.0}, {0, 1, 1.0}}, 1},     // eigenvalues 1, 3
      {"coupled_indefinite", {{0, 0, 1.0}, {1, 1, 1.0}, {0, 1, 3.0}}, 0},   // -1, 5
      {"coupled_negative", {{0, 0, -1.0}, {1, 1, -1.0}, {0, 1, 1.0}}, -1},  // -3, -1
      // Every principal submatrix of order one or two is semidefinite, the
      // whole matrix [[1, 1, -1], [1, 1, 1], [-1, 1, 1]] is not (determinant -4).
      {"indefinite_only_as_a_whole",
       {{0, 0, 0.5}, {1, 1, 0.5}, {2, 2, 0.5}, {0, 1, 1.0}, {0, 2, -1.0}, {1, 2, 1.0}},
       0},
      {"chain_of_products", products, 0},
      {"chain_of_squares", chain_of_squares(60, 1.0), 1},
      {"negated_chain_of_squares", chain_of_squares(60, -1.0), -1},
      // A coupling far below the tolerance leaves the matrix semidefinite.
      {"negligible_coupling", {{0, 0, 1.0}, {1, 1, 1.0}, {2, 2, 0.0}, {0, 2, 1e-30}}, 1},
      {"too_large_to_decide", too_large, 0},
  };
}

class hessian_sign : public ::testing::TestWithParam<definiteness_case> {};

TEST_P(hessian_sign, matches_the_eigenvalues) {
  EXPECT_EQ(hessian_definiteness(polynomial(GetParam().terms)), GetParam().sign);
}

INSTANTIATE_TEST_SUITE_P(quadratics, hessian_sign, ::testing::ValuesIn(cases()),
                         [](auto const& info) { return info.param.name; });

}  // namespace
}  // namespace zeph
