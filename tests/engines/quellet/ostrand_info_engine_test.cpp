// The engine's service "info": its answer of 20 entries, its refusals, the
// notice and check lines of the conversion check, and the encoding of the
// numbers into the constants table.

#include <gtest/gtest.h>

#include <cmath>

#include "engines/quellet/ostrand_info.hpp"
#include "tests/engines/quellet/translate_helper.hpp"

namespace zeph {
namespace {

using zeph_im::ostrand_info;

// x_0 in [0, 1], x_1 in [-0, 1], x_2 in [-1, 1]; objective x_0 + x_1 x_2.
struct small_problem {
  // The handles are built from the objects declared just before them, so this member order must be
  // kept.
  model m;
  ptr<model> handle{m};
  work_node node;
  ptr<work_node> node_handle{node};

  // The second variable has no name and a lower bound of -0.0, to exercise the generated name and
  // the treatment of negative zero. The model is bound to the node once it is complete.
  small_problem() {
    auto x0 = m.add_variable("a", interval(0, 1));
    auto x1 = m.add_variable("", interval(-0.0, 1));
    auto x2 = m.add_variable("c", interval(-1, 1));
    m.set_objective(m.nary({x0, m.nary({x1, x2}, EXPRINFO_PROD)}, EXPRINFO_SUM), 1);
    node.bind_model(handle);
  }
  // Leaving out the name produces a request that is valid except for the missing entry.
  control_data request(bool with_name = true) const {
    control_data r;
    r.service("info");
    if (with_name) r.set("problem name", basic_alltype("small"));
    return r;
  }
};

TEST(ostrand_info_engine, answers_twenty_entries) {
  small_problem p;
  // The single reference point has objective 0 + 0.5 * (-1) = -0.5 and lets the conversion check
  // report an error figure rather than the notice that it has no points.
  p.m.known_optima()[0] = {0, 0.5, -1};
  ostrand_info engine(p.node_handle);
  ::testing::internal::CaptureStderr();
  const ie_return_type answer = engine.infer(p.request());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "*Maximum conversion error (relative)=0\n");
  EXPECT_EQ(answer.state, "SUCCESS");
  EXPECT_EQ(answer.code, 0);
  EXPECT_TRUE(answer.deltas.empty());
  const std::vector<std::string> keys{"coef", "coef_num", "const_num", "constants", "constr_bounds",
                                      "constr_num", "ivar_index", "ivar_num", "name", "opt", "optima",
                                      "optima_num", "origvnams", "ovar_num", "shift", "uni_newvars",
                                      "uni_num", "uni_string", "uni_vars", "var_num"};
  std::vector<std::string> got;
  for (auto const& [key, value] : answer.information) got.push_back(key);
  // Comparing the whole list checks that no entry is missing or extra, and also fixes the
  // iteration order.
  EXPECT_EQ(got, keys);
  auto const& info = answer.information;
  EXPECT_EQ(info.sfind("name").s(), "small");
  // An unnamed variable is reported under a name made from its 0-based index.
  EXPECT_EQ(info.sfind("origvnams").sv(), (std::vector<std::string>{"a", "%x1", "c"}));
  EXPECT_EQ(info.sfind("ovar_num").nu(), 3u);
  EXPECT_EQ(info.sfind("var_num").nu(), 3u);  // the product is quadratic: no variable of its own
  EXPECT_EQ(info.sfind("optima_num").nu(), 1u);
  // Rows are variables and columns are optima, so (1, 0) is x_1 at the first point.
  EXPECT_EQ(info.sfind("optima").m()(1, 0), 0.5);
  EXPECT_NE(info.sfind("opt").nu(), 0u);
  EXPECT_EQ(engine.last_call_stat().effectiveness, engine.cumulative_stat().effectiveness);
  EXPECT_EQ(engine.last_call_stat().calls, 0);
  // 0.25 + 2 * 3 = 6.25. The point lies outside the box, which shows that evaluation does not clip
  // to the bounds.
  EXPECT_DOUBLE_EQ(engine.eval_node({0.25, 2, 3}, p.m.objective()->node_num), 6.25);
}

// Only coefficients 1 and bounds [0, 1] (the bound rows of two variables of
// the box [0, 1], one with the lower end -0): two constants, 1 first.
TEST(ostrand_info_engine, zero_and_negative_zero_are_one_constant) {
  model m;
  m.add_variable("", interval(0, 1));
  m.add_variable("", interval(-0.0, 1));
  auto t = testing::translate(m);
  ASSERT_TRUE(t.refusal.empty()) << t.refusal;
  auto const& info = t.answer.information;
  EXPECT_EQ(info.sfind("constants").sv(), (std::vector<std::string>{"1", "0"}));
  auto const& coef = info.sfind("coef").nm();
  auto const& bounds = info.sfind("constr_bounds").nm();
  ASSERT_EQ(bounds.nrows(), 2);
  for (int r = 0; r < 2; ++r) {
    // The two tables count differently: coef holds a 0-based position in the constants,
    // constr_bounds a 1-based one. So 0 here and 1 in the upper bound both mean the constant "1",
    // while 2 in the lower bound means "0".
    EXPECT_EQ(coef(r, 2), 0);
    EXPECT_EQ(bounds(r, 0), r + 1);
    EXPECT_EQ(bounds(r, 1), 2);
    EXPECT_EQ(bounds(r, 2), 1);
  }
  // Zero stands for absence in both entries: no objective constant and no objective row.
  EXPECT_EQ(info.sfind("shift").nu(), 0u);
  EXPECT_EQ(info.sfind("opt").nu(), 0u);

  // |x_0 - 0|: the shift -0.0 of the univariate term is the constant 0 (the
  // infinities bound the objective's row).
  m.set_objective(m.nary({m.var(0)}, EXPRINFO_ABS, {1}, basic_alltype(-0.0)), 1);
  auto with_abs = testing::translate(m);
  ASSERT_TRUE(with_abs.refusal.empty()) << with_abs.refusal;
  EXPECT_EQ(with_abs.answer.information.sfind("constants").sv(),
            (std::vector<std::string>{"1", "0", "-inf", "inf"}));
  // The numbers are 1-based positions in the constants, so this reads as abs(1 * x + 0). A
  // separate entry for -0.0 would change the second number.
  EXPECT_EQ(with_abs.answer.information.sfind("uni_string").sv(), std::vector<std::string>{"z 1 * 2 + abs"});
}

TEST(ostrand_info_engine, refusals) {
  small_problem p;
  ostrand_info engine(p.node_handle);
  control_data wrong;
  // Service names are case-sensitive, so the capital letter is enough to be refused.
  wrong.service("Info");
  try {
    engine.infer(wrong);
    ADD_FAILURE();
  } catch (api_exception const& e) {
    EXPECT_STREQ(e.what(), "OSTRAND Info Generator: unknown service!");
    EXPECT_EQ(e.type(), api_engine_error);
  }

  // The name is read after the translation, which is kept.
  ::testing::internal::CaptureStderr();
  try {
    engine.infer(p.request(false));
    ADD_FAILURE();
  } catch (api_exception const& e) {
    EXPECT_STREQ(e.what(), "required control data entry 'problem name' is missing");
    EXPECT_EQ(e.type(), api_missing_parameter);
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "*No refernce points found, no conversion error computed.\n");
  // The failed call has stored its translation but not a name, so the record still shows the
  // default one.
  EXPECT_EQ(engine.result().name, "dummy");
  EXPECT_EQ(engine.result().ovar_num, 3u);
  EXPECT_EQ(engine.result().optima.ncols(), 0);

  control_data as_int = p.request(false);
  // An entry that is present but not a string is a different error from a missing one.
  as_int.set("problem name", basic_alltype(7));
  ::testing::internal::CaptureStderr();
  try {
    engine.infer(as_int);
    ADD_FAILURE();
  } catch (api_exception const& e) {
    EXPECT_EQ(e.type(), api_data_error);
  }
  ::testing::internal::GetCapturedStderr();

  // One value short: both lengths in the text, the result record unchanged.
  p.m.known_optima()[3] = {1, 2};
  // The optimum is added to the model after the engine was built and used, and it still takes
  // effect: the engine reads the bound model again on each of these calls. The text gives the
  // number of variables first, then the vector length.
  try {
    engine.infer(p.request());
    ADD_FAILURE();
  } catch (api_exception const& e) {
    EXPECT_STREQ(e.what(),
                 "OSTRAND info generator: Malformed optimum info, number of variables does not equal "
                 "the optimum vector length! (3 != 2)");
    EXPECT_EQ(e.type(), api_engine_error);
  }
  EXPECT_EQ(engine.result().ovar_num, 3u);

  work_node empty;
  ptr<work_node> empty_handle(empty);
  ostrand_info unbound(empty_handle);
  // A missing model is reported through state and code, not by an exception. The request also
  // lacks the problem name, so this answer shows that the model is checked first.
  const ie_return_type answer = unbound.infer(p.request(false));
  EXPECT_EQ(answer.state, "no model defined!");
  EXPECT_EQ(answer.code, -1);
}

TEST(ostrand_info_engine, kinds_without_a_translation_name_themselves) {
  // Kinds known but not translated give api_not_implemented; an unknown number or the ghost kind 0
  // gives api_engine_error.
  struct {
    int kind;
    const char* text;
    int type;
  } refused[] = {{EXPRINFO_AND, "OSTRAND info generator: AND", api_not_implemented},
                 {EXPRINFO_ALLDIFF, "OSTRAND info generator: ALLDIF", api_not_implemented},
                 {EXPRINFO_IF, "OSTRAND info generator: IF", api_not_implemented},
                 {-27, "OSTRAND info generator: RE", api_not_implemented},
                 {-35, "OSTRAND info generator: Table Operations", api_not_implemented},
                 {-55, "OSTRAND info generator: CMPROD", api_not_implemented},
                 {-56, "OSTRAND info generator:Const Matrix Operations", api_not_implemented},
                 {-57, "OSTRAND info generator: unknown function type -57", api_engine_error},
                 {0, "OSTRAND info generator: ghost node found!", api_engine_error}};
  for (auto const& r : refused) {
    model m;
    auto x = m.add_variable("", interval(0, 1));
    m.set_objective(m.nary({x}, r.kind, {1}, basic_alltype(0.0)), 1);
    auto t = testing::translate(m);
    // The helper hands back the exception's text and type instead of letting it through, so one
    // mismatch does not keep the remaining kinds from being tried.
    EXPECT_EQ(t.refusal, r.text);
    EXPECT_EQ(t.refusal_type, r.type) << r.text;
  }
}

}  // namespace
}  // namespace zeph
