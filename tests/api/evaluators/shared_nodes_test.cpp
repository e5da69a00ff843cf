// Shared sub-expressions: the forward walks compute a shared node once per
// walk with the same result as along every path, and a later walk over
// another box does not see the earlier walk's results; the backward walk
// adds the contribution of every path.

#include <gtest/gtest.h>

#include "api/evaluators/func_id_eval.hpp"
#include "api/evaluators/ider_eval.hpp"
#include "api/evaluators/interval_eval.hpp"
#include "api/evaluators/prep_id_eval.hpp"
#include "api/evaluators/short_cut_walk.hpp"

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
