// Relaxation rows in the target model: the cached target variables, and the
// numbers a row and its constraint get after removals.

#include <gtest/gtest.h>

#include "engines/tressel/linrel_slope.hpp"

namespace zeph {
namespace {

using zeph_im::linear_relax_slope;
using W = model::walker;

struct target_fixture {
  model target;
  linear_relax_slope gen;
  target_fixture() {
    gen.target_model = &target;
    gen.target_variables.assign(8, target.entry());
  }
  W row(std::vector<std::pair<int, double>> const& entries) {
    linalg::sparse_vector<double> v;
    for (auto [i, a] : entries) v[i] = a;
    return gen.make_lin(v);
  }
};

TEST(make_lin, a_variable_is_asked_for_once_and_then_taken_from_the_cache) {
  target_fixture t;
  t.row({{2, 1.0}});
  EXPECT_EQ(t.gen.target_variables[2], t.target.var(2));
  EXPECT_EQ(t.gen.target_variables[1], t.target.entry());  // not asked for
  // A later row takes whatever the cache holds, without asking again.
  t.gen.target_variables[2] = t.target.var(0);
  W n = t.row({{2, 1.0}});
  EXPECT_EQ(n->child_nodes()[0], t.target.var(0).get());
}

TEST(make_lin, rows_take_freed_node_and_constraint_numbers_first) {
  target_fixture t;
  W a = t.row({{0, 1.0}, {1, 1.0}});
  W b = t.row({{0, 1.0}, {1, 2.0}});
  const unsigned a_num = a->node_num;
  EXPECT_EQ(t.target.add_constraint(a, interval(0, 1)), 0u);
  EXPECT_EQ(t.target.add_constraint(b, interval(0, 1)), 1u);
  t.target.remove_constraint(0);
  t.target.remove_node(a);
  W c = t.row({{1, 3.0}});
  EXPECT_EQ(c->node_num, a_num);
  EXPECT_EQ(t.target.add_constraint(c, interval(0, 1)), 0u);
  EXPECT_EQ(t.target.node_to_constraint().at(a_num), 0u);
}

}  // namespace
}  // namespace zeph
