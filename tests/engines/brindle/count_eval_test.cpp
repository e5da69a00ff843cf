// Occurrence counts per variable of one constraint: occurrences, product
// depths summed over the paths, and the transcendental and even flags that
// some path above an occurrence raises; unsupported kinds are refused with
// their message.

#include <gtest/gtest.h>

#include <string>

#include "api/evaluators/short_cut_walk.hpp"
#include "api/exceptions.hpp"
#include "engines/brindle/interval_inference_count.hpp"

namespace zeph {
namespace {

using walker = model::walker;

struct counts {
  std::vector<unsigned> n, p;
  std::vector<bool> t, e;
};

struct three_variables : ::testing::Test {
  model m;
  walker x = m.add_variable("x", interval(-1, 1));
  walker y = m.add_variable("y", interval(-1, 1));
  walker z = m.add_variable("z", interval(1, 2));

  counts count(walker root) {
    counts c{std::vector<unsigned>(3, 0), std::vector<unsigned>(3, 0), std::vector<bool>(3, false),
             std::vector<bool>(3, false)};
    recursive_short_cut_walk(root, zeph_im::count_eval(c.n, c.p, c.t, c.e, m));
    return c;
  }
  walker unary(walker a, int kind, basic_alltype const& param = {}) { return m.nary({a}, kind, {}, param); }
};

TEST_F(three_variables, counts_occurrences_and_product_depths_along_paths) {
  // x*y + x
  counts const c = count(m.nary({m.nary({x, y}, EXPRINFO_PROD), x}, EXPRINFO_SUM));
  EXPECT_EQ(c.n, (std::vector<unsigned>{2, 1, 0}));
  EXPECT_EQ(c.p, (std::vector<unsigned>{1, 1, 0}));
  EXPECT_EQ(c.t, (std::vector<bool>{false, false, false}));
  EXPECT_EQ(c.e, (std::vector<bool>{false, false, false}));

  // (x + y) * (x + y) with one shared sum: each path counts.
  walker const s = m.nary({x, y}, EXPRINFO_SUM);
  counts const shared = count(m.nary({s, s}, EXPRINFO_PROD));
  EXPECT_EQ(shared.n, (std::vector<unsigned>{2, 2, 0}));
  EXPECT_EQ(shared.p, (std::vector<unsigned>{2, 2, 0}));

  // x / (y * z): quotient and product both count as product-like.
  counts const q = count(m.nary({x, m.nary({y, z}, EXPRINFO_PROD)}, EXPRINFO_DIV));
  EXPECT_EQ(q.p, (std::vector<unsigned>{1, 2, 2}));
  EXPECT_EQ(q.t, (std::vector<bool>{true, true, true}));
}

TEST_F(three_variables, flags_follow_the_kinds_above_each_occurrence) {
  struct row {
    int kind;
    int exponent;
    bool t, e;
  };
  row const rows[] = {
      {EXPRINFO_IPOW, 2, false, true}, {EXPRINFO_IPOW, -3, true, false}, {EXPRINFO_IPOW, 3, false, false},
      {EXPRINFO_IPOW, -2, true, true}, {EXPRINFO_SIN, 0, true, true},    {EXPRINFO_COS, 0, true, true},
      {EXPRINFO_SQUARE, 0, false, true}, {EXPRINFO_ABS, 0, false, true}, {EXPRINFO_EXP, 0, true, false},
      {EXPRINFO_LOG, 0, true, false},  {EXPRINFO_SQRT, 0, true, false},  {EXPRINFO_RECIPROCAL, 0, true, false},
      {EXPRINFO_MAX, 0, false, false}, {EXPRINFO_GAUSS, 0, true, true},
  };
  for (row const& r : rows) {
    basic_alltype const param = r.kind == EXPRINFO_IPOW ? basic_alltype(r.exponent) : basic_alltype();
    // kind(x) + y: only x is below the kind.
    counts const c = count(m.nary({unary(x, r.kind, param), y}, EXPRINFO_SUM));
    EXPECT_EQ(c.t[0], r.t) << "kind " << r.kind << " exponent " << r.exponent;
    EXPECT_EQ(c.e[0], r.e) << "kind " << r.kind << " exponent " << r.exponent;
    EXPECT_FALSE(c.t[1] || c.e[1]) << "kind " << r.kind;
    EXPECT_EQ(c.n[0], 1u);
  }
  // Flags are only raised: sin(x) + x keeps both for x.
  counts const c = count(m.nary({unary(x, EXPRINFO_SIN), x}, EXPRINFO_SUM));
  EXPECT_TRUE(c.t[0] && c.e[0]);
  EXPECT_EQ(c.n[0], 2u);
}

TEST_F(three_variables, refuses_kinds_without_a_rule) {
  struct row {
    int kind;
    int type;
    std::string text;
  };
  row const rows[] = {
      {EXPRINFO_IF, 13, "interval_inference: if FUNCTION IS NOT SUPPORTED IN THE CURRENT VERSION"},
      {EXPRINFO_LIN, 13, "interval_inference: LIN FUNCTION IF NOT SUPPORTED IN THE CURRENT VERSION"},
      {-32, 13, "interval_inference: TABLE OPERATIONS FUNCTION IS NOT SUPPORTED BY THE CURRENTVERSION"},
      {EXPRINFO_LEVEL, 13, "interval_inference: Level FUNCTION IS NOT SUPPORTED BY THE CURRENT VERSION"},
      {EXPRINFO_XEXP, 7, "interval_inference: unknown function type -57"},
      {3, 13, "interval_inference: User defined functions"},
  };
  for (row const& r : rows) {
    model::walker const bad = m.nary({x, y, z}, r.kind);
    try {
      count(m.nary({m.nary({bad, x}, EXPRINFO_PROD), y}, EXPRINFO_SUM));
      ADD_FAILURE() << "no exception for kind " << r.kind;
    } catch (api_exception const& e) {
      EXPECT_EQ(e.type(), r.type) << r.kind;
      EXPECT_EQ(std::string(e.what()), r.text);
    }
  }
}

// The counts of a model's constraints are kept from call to call: they stay
// those of a fresh count across a change of the graph, and a count cut short
// by a refused kind leaves nothing behind in the next constraint's counts.
TEST_F(three_variables, kept_constraint_counts_follow_the_graph) {
  auto const expect_fresh = [&](std::size_t k) {
    counts const want = count(m.constraints()[k]);
    auto const& got = zeph_im::constraint_counts(m, k);
    ASSERT_FALSE(got.empty()) << k;
    for (auto const& v : got) {
      EXPECT_EQ(v.count, want.n[v.variable]) << k << ", variable " << v.variable;
      EXPECT_EQ(v.depth, want.p[v.variable]) << k << ", variable " << v.variable;
      EXPECT_EQ(v.transcendental, want.t[v.variable]) << k << ", variable " << v.variable;
      EXPECT_EQ(v.even, want.e[v.variable]) << k << ", variable " << v.variable;
    }
  };
  m.add_constraint(m.nary({m.nary({x, y}, EXPRINFO_PROD), x}, EXPRINFO_SUM), interval(0, 1));
  expect_fresh(0);
  m.add_constraint(m.nary({m.nary({x, y}, EXPRINFO_PROD), m.nary({x, y, z}, EXPRINFO_IF)}, EXPRINFO_SUM),
                   interval(0, 1));
  m.add_constraint(m.nary({unary(z, EXPRINFO_SIN), x, y}, EXPRINFO_PROD), interval(0, 1));
  EXPECT_THROW(zeph_im::constraint_counts(m, 1), api_exception);
  expect_fresh(2);
  expect_fresh(0);
  EXPECT_EQ(zeph_im::constraint_counts(m, 0).size(), 2u);
}

}  // namespace
}  // namespace zeph
