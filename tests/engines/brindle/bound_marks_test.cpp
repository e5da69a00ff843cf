// Bound-mark propagation: which child, and which of its counters, receives
// a node's lower and upper marks, kind by kind; and the product ends that
// attain a product's lower (or, with the upper mark alone, upper) end.

#include <gtest/gtest.h>

#include <string>

#include "api/exceptions.hpp"
#include "engines/brindle/interval_inference.hpp"

namespace zeph {
namespace {

using zeph_im::interval_inference;

struct marks_problem {
  model m;
  ptr<model> handle{m};
  work_node node;
  ptr<work_node> node_handle{node};
  model::walker x = m.add_variable("x", interval(-3, 1));
  model::walker y = m.add_variable("y", interval(0, 3));
  std::vector<interval> ranges;
  std::vector<unsigned> lower, upper;

  // Binds the model; every node's range is its declared bounds unless set.
  void bind() {
    node.bind_model(handle);
    ranges = node.ranges;
    lower.assign(m.number_of_nodes(), 0);
    upper.assign(m.number_of_nodes(), 0);
  }
  // Marks `top` and propagates; answers (lower, upper) of `child`.
  std::pair<unsigned, unsigned> push(model::walker top, unsigned L, unsigned U, model::walker child) {
    lower.assign(m.number_of_nodes(), 0);
    upper.assign(m.number_of_nodes(), 0);
    lower[top->node_num] = L;
    upper[top->node_num] = U;
    interval_inference engine(node_handle, &node.index_list);
    engine.generate_marks(lower, upper, ranges);
    return {lower[child->node_num], upper[child->node_num]};
  }
};

using marks = std::pair<unsigned, unsigned>;

TEST(generate_marks, weighted_sum_passes_to_the_largest_term) {
  marks_problem p;
  model::walker const u = p.m.add_variable("u", interval(0, 1));
  model::walker const v = p.m.add_variable("v", interval(0, 3));
  model::walker const s = p.m.nary({u, v}, EXPRINFO_SUM, {1.0, 2.0});
  model::walker const d = p.m.nary({u, v}, EXPRINFO_SUM, {1.0, -2.0});
  p.bind();
  // u + 2v: lower terms 0 and 0, the first wins; upper terms 1 and 6.
  EXPECT_EQ(p.push(s, 2, 0, u), marks(2, 0));
  EXPECT_EQ(p.push(s, 0, 5, v), marks(0, 5));
  EXPECT_EQ(p.push(s, 0, 5, u), marks(0, 0));
  // u - 2v: the lower end's largest term is -2 * 3, from v's upper end.
  EXPECT_EQ(p.push(d, 3, 0, v), marks(0, 3));
  EXPECT_EQ(p.push(d, 0, 3, v), marks(0, 0));  // upper terms |1| and |0|
  EXPECT_EQ(p.push(d, 0, 3, u), marks(0, 3));
}

TEST(generate_marks, unary_kinds) {
  marks_problem p;  // x in [-3, 1]: |lo| > |hi|
  model::walker const z = p.m.add_variable("z", interval(1, 4));
  struct row {
    int kind;
    int exponent;
    model::walker const* arg;
    marks from_lower, from_upper;  // (lower, upper) of the child
  };
  row const rows[] = {
      {EXPRINFO_SQUARE, 0, &p.x, {1, 0}, {2, 0}},      {EXPRINFO_SQRT, 0, &z, {1, 0}, {0, 2}},
      {EXPRINFO_ABS, 0, &p.x, {0, 1}, {2, 0}},         {EXPRINFO_LOG, 0, &z, {1, 0}, {0, 2}},
      {EXPRINFO_IPOW, 2, &p.x, {0, 1}, {2, 0}},        {EXPRINFO_IPOW, 3, &p.x, {1, 0}, {0, 2}},
      {EXPRINFO_EXP, 0, &p.x, {1, 0}, {0, 2}},         {EXPRINFO_SIN, 0, &p.x, {0, 1}, {0, 0}},
      {EXPRINFO_COS, 0, &z, {1, 0}, {0, 0}},           {EXPRINFO_RECIPROCAL, 0, &z, {0, 1}, {0, 2}},
      {EXPRINFO_MAX, 0, &p.x, {0, 0}, {0, 2}},         {EXPRINFO_MIN, 0, &p.x, {1, 0}, {0, 0}},
  };
  std::vector<model::walker> tops;
  for (row const& r : rows)
    tops.push_back(p.m.nary({*r.arg}, r.kind, {}, r.kind == EXPRINFO_IPOW ? basic_alltype(r.exponent) : basic_alltype()));
  p.bind();
  for (std::size_t i = 0; i < tops.size(); ++i) {
    EXPECT_EQ(p.push(tops[i], 1, 0, *rows[i].arg), rows[i].from_lower) << "kind " << rows[i].kind;
    EXPECT_EQ(p.push(tops[i], 0, 2, *rows[i].arg), rows[i].from_upper) << "kind " << rows[i].kind;
  }
}

TEST(generate_marks, products_and_quotients_pass_the_lower_mark_only) {
  marks_problem p;
  model::walker const a = p.m.add_variable("a", interval(-1, 2));
  model::walker const b = p.m.add_variable("b", interval(3, 4));
  model::walker const q = p.m.add_variable("q", interval(1, 2));
  model::walker const r = p.m.add_variable("r", interval(1, 4));
  model::walker const prod = p.m.nary({a, b}, EXPRINFO_PROD);
  model::walker const div = p.m.nary({q, r}, EXPRINFO_DIV, {}, basic_alltype(1.0));
  p.bind();
  // Lowest product -1 * 4: b's upper end has the greater value.
  EXPECT_EQ(p.push(prod, 1, 0, b), marks(0, 1));
  EXPECT_EQ(p.push(prod, 0, 1, a), marks(0, 0));
  EXPECT_EQ(p.push(prod, 0, 1, b), marks(0, 0));
  // q / r is lowest at q's lower end over r's upper end; |1| beats |1/4|.
  EXPECT_EQ(p.push(div, 1, 0, q), marks(1, 0));
  EXPECT_EQ(p.push(div, 1, 0, r), marks(0, 0));
}

TEST(generate_marks, passes_marks_down_through_levels_in_node_order) {
  marks_problem p;
  // x^2 + y with x in [-3, 1], y in [0, 3]: both lower terms are 0, the
  // square wins, and its lower end comes from x's lower counter (|hi| <= |lo|).
  model::walker const sq = p.m.nary({p.x}, EXPRINFO_SQUARE);
  model::walker const c = p.m.nary({sq, p.y}, EXPRINFO_SUM);
  p.m.add_constraint(c, interval(1, 2));
  p.bind();
  p.ranges[sq->node_num] = interval(0, 9);
  EXPECT_EQ(p.push(c, 4, 0, p.x), marks(4, 0));
  EXPECT_EQ(p.lower[sq->node_num], 4u);
}

TEST(generate_marks, skips_unmarked_nodes_and_refuses_marked_unsupported_ones) {
  marks_problem p;
  model::walker const logic = p.m.nary({p.x, p.y, p.y}, EXPRINFO_IF);
  struct row {
    int kind;
    int type;
    std::string text;
  };
  row const rows[] = {
      {EXPRINFO_MONOME, 13, "interval_inference: MONOME FUNCTION IS NOT SUPPORTED IN THE CURRENT VERSION"},
      {EXPRINFO_GAUSS, 13, "interval_inference: GAUSS FUNCTION IS NOT SUPPORTED IN THE CURRENT VERSION"},
      {EXPRINFO_POLY, 13, "interval_inference: POLY FUNCTION IS NOT SUPPORTED IN THE CURRENT VERSION"},
      {EXPRINFO_IF, 13, "interval_inference: if FUNCTION IS NOT SUPPORTED IN THE CURRENT VERSION"},
      {EXPRINFO_SCPROD, 13, "interval_inference: SCPROD FUNCTION IS NOT SUPPORTED IN THE CURRENT VERSION"},
      {2, 13, "interval_inference: User defined functions"},
      {-70, 7, "interval_inference: unknown function type -70"},
  };
  std::vector<model::walker> tops;
  for (row const& r : rows) tops.push_back(p.m.nary({p.x, p.y}, r.kind));
  p.bind();
  EXPECT_EQ(p.push(logic, 0, 0, p.x), marks(0, 0));
  for (std::size_t i = 0; i < tops.size(); ++i) {
    try {
      p.push(tops[i], 1, 0, p.x);
      ADD_FAILURE() << "no exception for kind " << rows[i].kind;
    } catch (api_exception const& e) {
      EXPECT_EQ(e.type(), rows[i].type);
      EXPECT_EQ(std::string(e.what()), rows[i].text);
    }
  }
}

TEST(generate_marks, does_nothing_without_a_node_order) {
  marks_problem p;
  model::walker const s = p.m.nary({p.x, p.y}, EXPRINFO_SUM);
  p.bind();
  interval_inference engine(p.node_handle);
  std::vector<unsigned> lower(p.m.number_of_nodes(), 0), upper(p.m.number_of_nodes(), 0);
  lower[s->node_num] = 1;
  engine.generate_marks(lower, upper, p.ranges);
  EXPECT_EQ(lower[p.x->node_num] + lower[p.y->node_num] + upper[p.x->node_num] + upper[p.y->node_num], 0u);
}

TEST(find_product_index, first_pair_attaining_the_chosen_end) {
  marks_problem p;
  p.bind();
  interval_inference engine(p.node_handle);
  using ends = std::vector<unsigned>;
  EXPECT_EQ(engine.find_product_index(interval(-1, 2), interval(3, 4), 1, 0), ends({0, 1}));  // -4
  EXPECT_EQ(engine.find_product_index(interval(-1, 2), interval(3, 4), 0, 1), ends({1, 1}));  // 8
  EXPECT_EQ(engine.find_product_index(interval(-1, 2), interval(3, 4), 2, 1), ends({0, 1}));  // lower wins
  EXPECT_EQ(engine.find_product_index(interval(-1, 2), interval(3, 4), 0, 0), ends({0, 0}));
  EXPECT_EQ(engine.find_product_index(interval(2, 2), interval(-1, 1), 1, 0), ends({0, 0}));  // tie: first
  EXPECT_EQ(engine.find_product_index(interval(-2, -1), interval(-3, 5), 1, 0), ends({0, 1}));  // -10
}

}  // namespace
}  // namespace zeph
