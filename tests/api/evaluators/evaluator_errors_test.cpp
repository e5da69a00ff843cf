// Kinds the first-order evaluators refuse, with their messages, and the
// user-function callbacks.

#include <gtest/gtest.h>

#include "api/evaluators/func_id_eval.hpp"
#include "api/evaluators/ider_eval.hpp"
#include "api/evaluators/interval_eval.hpp"
#include "api/evaluators/prep_id_eval.hpp"
#include "api/evaluators/short_cut_walk.hpp"
#include "api/evaluators/user_callbacks.hpp"
#include "api/exceptions.hpp"

namespace zeph {
namespace {

// A model with the one variable x in [1, 2], and the stores the evaluators work on. m is declared
// before x because x is created from it during member initialisation.
struct one_node : ::testing::Test {
  model m;
  model::walker x = m.add_variable("x", interval(1.0, 2.0));
  std::vector<interval> box{interval(1.0, 2.0)};
  std::vector<interval> ranges;
  partials_store partials;

  // Sizes the stores to the present node count and prepares the partials from the model's entry.
  // It has to run again after nodes are added, and it discards partials of an earlier walk.
  void prepare() {
    ranges.assign(m.number_of_nodes(), interval(-INFINITY, INFINITY));
    partials.assign(m.number_of_nodes(), {});
    recursive_short_cut_walk(m.entry(), prep_id_eval(partials));
  }
  interval value(model::walker root) {
    return recursive_short_cut_walk(root, interval_eval(box, nullptr, m, nullptr));
  }
  // Besides returning the value, this walk fills partials, which ider_eval reads afterwards.
  interval func_id(model::walker root) {
    prepare();
    return recursive_short_cut_walk(root, func_id_eval(box, ranges, nullptr, partials, m, nullptr));
  }
};

// The message and type an evaluation raises; "" when it raises nothing.
template <class F>
std::pair<std::string, int> failure(F&& f) {
  try {
    f();
  } catch (api_exception const& e) {
    // An exception of another type is not caught here and fails the test.
    return {e.what(), e.type()};
  }
  return {"", 0};
}

TEST_F(one_node, refused_kinds_name_the_kind) {
  const std::pair<int, std::string> table[] = {
      {-60, "unknown function type -60"},   {EXPRINFO_POLY, "POLY"},
      {-28, "Complex Operations"},          {EXPRINFO_SPLINE, "Table Operations"},
      {EXPRINFO_HISTOGRAM, "HISTOGRAM"},    {EXPRINFO_EXPECTATION, "EXPECTATION"},
      {EXPRINFO_INTEGRAL, "INTEGRAL"},      {-52, "Matrix Operations"},
      {-56, "Const Matrix Operations"},     {EXPRINFO_GHOST, "node without function"},
      {EXPRINFO_QUAD, "QUAD"},
  };
  for (auto const& [kind, label] : table) {
    // The nodes pile up in the fixture's model from row to row; func_id copes because it prepares
    // the stores anew at each call.
    model::walker n = m.nary({x}, kind);
    const int type = kind < EXPRINFO_LAST_BUILTIN ? api_programming_error : api_not_implemented;
    EXPECT_EQ(failure([&] { value(n); }), std::make_pair("int_evaluator: " + label, type));
    EXPECT_EQ(failure([&] { func_id(n); }), std::make_pair("func_id_evaluator: " + label, type));
  }
}

TEST_F(one_node, backward_gradient_refuses_quad_below_the_root) {
  model::walker q = m.nary({x}, EXPRINFO_QUAD);
  model::walker root = m.nary({q, x}, EXPRINFO_SUM);
  // Just the preparation runs here. The value-and-partials walk would refuse the QUAD node itself,
  // and the backward walk would not be reached.
  prepare();
  std::vector<interval> g(1, interval(0.0));
  EXPECT_EQ(failure([&] { recursive_short_cut_walk(root, ider_eval(partials, g, box, m)); }),
            std::make_pair(std::string("ider_evaluator: QUAD"), int(api_not_implemented)));
}

TEST_F(one_node, wrong_number_of_children_is_a_data_error) {
  // Two children under a kind that takes one. The checks compare the error type and leave the
  // message open.
  model::walker bad = m.nary({x, x}, EXPRINFO_ASQR);
  EXPECT_EQ(failure([&] { value(bad); }).second, api_data_error);
  EXPECT_EQ(failure([&] { func_id(bad); }).second, api_data_error);
}

// The result ignores the argument, so seeing [3, 4] shows that the callback was used.
interval user_value(std::vector<interval> const&, variable_indicator const*) {
  return interval(3.0, 4.0);
}
// Fills one partial for the node's single child and returns the same value as the plain callback.
interval user_value_and_partials(std::vector<interval> const&, variable_indicator const*,
                                 std::vector<interval>& p) {
  p.assign(1, interval(5.0));
  return interval(3.0, 4.0);
}

TEST_F(one_node, user_functions_use_their_callbacks_or_are_refused) {
  model::walker u = m.nary({x}, 7, {1.0}, basic_alltype(3));
  // Without a callback no evaluator may stand in a value (the node's default
  // would be zero, missing the function's true range).
  EXPECT_EQ(failure([&] { value(u); }),
            std::make_pair(std::string("int_evaluator: user function without callback"),
                           int(api_not_implemented)));
  EXPECT_EQ(failure([&] { func_id(u); }).second, api_not_implemented);

  std::vector<user_callback> table(20, nullptr);
  // The table holds one common pointer type, so the compiler cannot check a signature: each
  // function must match what the evaluator of its slot calls. Slots left null have no callback.
  table[interval_eval_slot] = reinterpret_cast<user_callback>(&user_value);
  table[func_id_eval_slot] = reinterpret_cast<user_callback>(&user_value_and_partials);
  // The holder points into the table and the node points at the holder, so both must outlive the
  // walks and the table must not be resized meanwhile.
  user_evaluator_holder holder{table.data()};
  u->user_evaluators = &holder;
  const interval v = value(u);
  EXPECT_EQ(v.inf(), 3.0);
  EXPECT_EQ(v.sup(), 4.0);
  // This call also stores the partial 5 that the backward walk below needs; without it the
  // gradient would not come from the callback.
  EXPECT_EQ(func_id(u).inf(), 3.0);
  std::vector<interval> g(1, interval(0.0));
  recursive_short_cut_walk(u, ider_eval(partials, g, box, m));
  EXPECT_EQ(g[0].inf(), 5.0);
}

}  // namespace
}  // namespace zeph
