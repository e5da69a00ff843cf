/*
 * Checks which pairs of variables zeph::sparsity lists for a model, building small expression
 * graphs and comparing the pairs as sets. Sums and linear terms couple nothing by themselves,
 * while a nonlinear node couples the variables beneath it. The last test stops a long listing
 * through its poll.
 */
#include "platform/core/sparsity.hpp"

#include <gtest/gtest.h>

#include <set>

namespace {

using zeph::model;
using pairs = std::set<std::pair<unsigned, unsigned>>;

// Rows and columns come back as parallel lists. Turning them into a set makes order irrelevant,
// and comparing sizes exposes a pair listed twice.
pairs pattern(const model& m, bool one_triangle = true, bool with_constraints = false) {
  std::vector<unsigned> rows, cols;
  zeph::sparsity(m, rows, cols, true, one_triangle, 0, with_constraints);
  EXPECT_EQ(rows.size(), cols.size());
  pairs p;
  for (std::size_t t = 0; t < rows.size(); ++t) p.insert({rows[t], cols[t]});
  EXPECT_EQ(p.size(), rows.size()) << "repeated pair";
  return p;
}

struct four_variables {
  model m;
  std::vector<model::walker> x;
  four_variables() {
    for (int i = 0; i < 4; ++i) x.push_back(m.add_variable("x" + std::to_string(i), zeph::interval(-1, 1)));
  }
};

TEST(Sparsity, SeparableObjectiveIsDiagonal) {
  four_variables f;
  auto& m = f.m;
  // exp(x0) + (x1 + 2)^2 + 3 x2 + sin(x3): sums pass pairs through.
  auto inner = m.nary({m.nary({f.x[0]}, zeph::EXPRINFO_EXP), m.nary({f.x[1]}, zeph::EXPRINFO_SQUARE, {1.0},
                                                                   zeph::basic_alltype(2.0))},
                      zeph::EXPRINFO_SUM);
  m.set_objective(m.nary({inner, f.x[2], m.nary({f.x[3]}, zeph::EXPRINFO_SIN)}, zeph::EXPRINFO_SUM, {1, 3, 1}), 1);
  // x2 enters only linearly, so (2, 2) is absent; no off-diagonal pair appears because the terms
  // are merely added.
  EXPECT_EQ(pattern(m), (pairs{{0, 0}, {1, 1}, {3, 3}}));
}

TEST(Sparsity, NonlinearNodesCoupleTheirVariables) {
  four_variables f;
  auto& m = f.m;
  // x0 * x1 + exp(x2 + x3), and a constraint sqr(x0 + x3).
  m.set_objective(m.nary({m.nary({f.x[0], f.x[1]}, zeph::EXPRINFO_PROD),
                          m.nary({m.nary({f.x[2], f.x[3]}, zeph::EXPRINFO_SUM)}, zeph::EXPRINFO_EXP)},
                         zeph::EXPRINFO_SUM),
                  1);
  m.add_constraint(m.nary({m.nary({f.x[0], f.x[3]}, zeph::EXPRINFO_SUM)}, zeph::EXPRINFO_SQUARE),
                   zeph::interval(0, 1));
  // The product gives the block of 0 and 1, diagonal included; exp gives the block of 2 and 3, as
  // the sum inside it is coupled by the node above.
  const pairs objective{{0, 0}, {1, 0}, {1, 1}, {2, 2}, {3, 2}, {3, 3}};
  EXPECT_EQ(pattern(m), objective);
  pairs both = objective;
  // Of the constraint's pairs (0, 0), (3, 0) and (3, 3), only (3, 0) is new to the objective's
  // pattern.
  both.insert({3, 0});
  both.insert({0, 0});
  EXPECT_EQ(pattern(m, true, true), both);
  // Four of the six pairs are diagonal and are not mirrored: 2 * 6 - 4 = 8.
  EXPECT_EQ(pattern(m, false).size(), 2 * objective.size() - 4);  // mirrored off-diagonal pairs
}

// One node coupling many variables costs the square of their number: a
// limit reached while its pairs are listed ends the listing through the
// poll's check.
TEST(Sparsity, AThrowingCheckEndsThePattern) {
  model m;
  std::vector<model::walker> x;
  // 300 variables in one product make 300 * 301 / 2 = 45150 pairs in one triangle, enough for the
  // check to be asked repeatedly.
  for (int i = 0; i < 300; ++i) x.push_back(m.add_variable("x" + std::to_string(i), zeph::interval(-1, 1)));
  m.set_objective(m.nary(x, zeph::EXPRINFO_PROD), 1);
  struct limit_reached {};
  unsigned asked = 0;
  std::vector<unsigned> rows, cols;
  EXPECT_THROW(zeph::sparsity(m, rows, cols, true, true, 0, false, zeph::load_poll([&asked] {
                                if (++asked == 2) throw limit_reached{};
                              })),
               limit_reached);
  // The first call returns and the second throws; a count of exactly 2 shows the check is not
  // asked again afterwards.
  EXPECT_EQ(asked, 2u);
}

}  // namespace
