// Shared sub-expressions: the forward walks compute a shared node once per
// walk with the same result as along every path, and a later walk over
// another box does not see the earlier walk's results; the backward walk
// adds the contribution of every path, and so do the Hessian sweeps and the
// Karush-John rows, each visiting a shared node once.

#include <gtest/gtest.h>

#include "api/evaluators/func_id_eval.hpp"
#include "api/evaluators/ihess_eval.hpp"
#include "api/evaluators/ider_eval.hpp"
#include "api/evaluators/interval_eval.hpp"
#include "api/evaluators/prep_id_eval.hpp"
#include "api/evaluators/short_cut_walk.hpp"
#include "platform/services/kj_generation.hpp"

namespace zeph {
namespace {

bool same(interval const& a, interval const& b) { return a.inf() == b.inf() && a.sup() == b.sup(); }

// d levels of n_{k+1} = n_k + n_k over x: 2^d paths from the top to x.
struct doubling_tower : ::testing::Test {
  model m;
  model::walker x = m.add_variable("x", interval(1.0, 2.0));
  model::walker top = x;
  static constexpr int depth = 40;

  doubling_tower() {
    for (int k = 0; k < depth; ++k) top = m.nary({top, top}, EXPRINFO_SUM, {1.0, 1.0});
  }
};

TEST_F(doubling_tower, forward_walks_are_linear_and_follow_the_box) {
  const double scale = std::ldexp(1.0, depth);
  std::vector<interval> box{interval(1.0, 2.0)};
  interval_eval eval(box, nullptr, m, nullptr);
  EXPECT_TRUE(same(recursive_short_cut_walk(top, eval), interval(scale, 2.0 * scale)));
  box[0] = interval(3.0);  // the same evaluator object, another box
  EXPECT_TRUE(same(recursive_short_cut_walk(top, eval), interval(3.0 * scale)));

  partials_store partials(m.number_of_nodes());
  recursive_short_cut_walk(m.entry(), prep_id_eval(partials));
  const std::vector<interval> ranges(m.number_of_nodes(), interval(-INFINITY, INFINITY));
  EXPECT_TRUE(same(recursive_short_cut_walk(
                       top, func_id_eval(box, ranges, nullptr, partials, m, nullptr)),
                   interval(3.0 * scale)));
}

// f = 2^40 x^2 through 40 doubling levels over x^2: the backward sweeps
// would take 2^40 steps along the paths, and take 40 levels here.
struct doubling_square : ::testing::Test {
  model m;
  model::walker x = m.add_variable("x", interval(1.0, 2.0));
  model::walker top = m.nary({x, x}, EXPRINFO_PROD);
  static constexpr int depth = 40;
  const double scale = std::ldexp(1.0, depth);
  std::vector<interval> box{interval(1.0, 2.0)};
  std::vector<interval> ranges;

  doubling_square() {
    for (int k = 0; k < depth; ++k) top = m.nary({top, top}, EXPRINFO_SUM, {1.0, 1.0});
    m.set_objective(top, 1);
    ranges.assign(m.number_of_nodes(), interval(-INFINITY, INFINITY));
  }
};

TEST_F(doubling_square, backward_gradient_and_hessian_sweeps_visit_shared_nodes_once) {
  partials_store partials(m.number_of_nodes());
  recursive_short_cut_walk(m.entry(), prep_id_eval(partials));
  recursive_short_cut_walk(top, func_id_eval(box, ranges, nullptr, partials, m, nullptr));
  std::vector<interval> g(1, interval(0.0));
  recursive_short_cut_walk(top, ider_eval(partials, g, box, m));
  EXPECT_TRUE(same(g[0], interval(2.0 * scale, 4.0 * scale))) << g[0];

  zeph_im::ihess_eval he(&m, &ranges, 1);
  he.directions[0][0] = box[0];
  he.directions[0][1] = interval(1.0);
  const auto r = recursive_short_cut_walk(top, he.forward_eval);
  recursive_short_cut_walk(top, he.backward_eval);
  EXPECT_TRUE(same(r.value[0], interval(scale, 4.0 * scale))) << r.value[0];
  EXPECT_TRUE(same(he.grad_out[0], interval(2.0 * scale, 4.0 * scale))) << he.grad_out[0];
  EXPECT_TRUE(same(he.hv_out[0], interval(2.0 * scale))) << he.hv_out[0];
}

TEST_F(doubling_square, karush_john_row_is_built_level_by_level) {
  const unsigned nodes = m.number_of_nodes();
  ASSERT_TRUE(kj_generation(m));
  EXPECT_LT(m.number_of_nodes(), nodes + 10 * depth);
  model::walker row;
  for (auto const& c : m.constraints())
    if (c->is(ex_kj_derivative)) row = c;
  ASSERT_FALSE(row.empty());
  // x = 1 and kappa = 1: minus the derivative 2^41 x.
  const std::vector<interval> point{interval(1.0), interval(1.0)};
  EXPECT_TRUE(same(recursive_short_cut_walk(row, interval_eval(point, nullptr, m, nullptr)), interval(-2.0 * scale)));
}

TEST(backward_gradient, adds_every_path_and_into_the_vector) {
  model m;
  model::walker x0 = m.add_variable("x0", interval(2.0)), x1 = m.add_variable("x1", interval(3.0));
  model::walker p = m.nary({x0, x1}, EXPRINFO_PROD);
  model::walker root = m.nary({p, x0}, EXPRINFO_SUM, {1.0, 1.0});
  const std::vector<interval> box{interval(2.0), interval(3.0)};
  const std::vector<interval> ranges(m.number_of_nodes(), interval(-INFINITY, INFINITY));
  partials_store partials(m.number_of_nodes());
  recursive_short_cut_walk(m.entry(), prep_id_eval(partials));
  recursive_short_cut_walk(root, func_id_eval(box, ranges, nullptr, partials, m, nullptr));

  std::vector<interval> g(2, interval(0.0));
  recursive_short_cut_walk(root, ider_eval(partials, g, box, m));
  EXPECT_TRUE(same(g[0], interval(4.0)) && same(g[1], interval(2.0))) << g[0] << g[1];
  recursive_short_cut_walk(root, ider_eval(partials, g, box, m, interval(2.0)));
  EXPECT_TRUE(same(g[0], interval(12.0)) && same(g[1], interval(6.0))) << g[0] << g[1];
}

TEST(backward_gradient, dominated_max_child_and_linear_rows) {
  model m;
  std::vector<model::walker> x;
  for (int i = 0; i < 4; ++i) x.push_back(m.add_variable("x" + std::to_string(i), interval(0.0, 1.0)));
  model::walker lin = m.linear_form({{0, 2.5}, {3, -1.0}});
  model::walker mx = m.nary({x[1], x[2]}, EXPRINFO_MAX, {1.0, 1.0}, -10.0);
  model::walker root = m.nary({lin, mx}, EXPRINFO_SUM, {1.0, 1.0});
  const std::vector<interval> box{interval(0.0, 1.0), interval(0.0, 1.0), interval(5.0, 6.0),
                                  interval(0.0, 1.0)};
  const std::vector<interval> ranges(m.number_of_nodes(), interval(-INFINITY, INFINITY));
  partials_store partials(m.number_of_nodes());
  recursive_short_cut_walk(m.entry(), prep_id_eval(partials));
  recursive_short_cut_walk(root, func_id_eval(box, ranges, nullptr, partials, m, nullptr));
  std::vector<interval> g(4, interval(7.0));
  recursive_short_cut_walk(root, ider_eval(partials, g, box, m, interval(1.0, 2.0)));
  EXPECT_TRUE(same(g[0], interval(9.5, 12.0))) << g[0];
  EXPECT_TRUE(same(g[1], interval(7.0))) << g[1];  // x1 never decides the maximum
  EXPECT_TRUE(same(g[2], interval(8.0, 9.0))) << g[2];
  EXPECT_TRUE(same(g[3], interval(5.0, 6.0))) << g[3];
}

}  // namespace
}  // namespace zeph
