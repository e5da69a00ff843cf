// The engine's set-up for a model, its dispatch and statistics.

#include <functional>

#include "api/exceptions.hpp"
#include "tests/quistor/qix_fixture.hpp"

namespace zeph_im::testing {
namespace {

// Builds engines over small GAMS problems and hand-made models, then checks how they count
// requests, refuse bad ones and choose between evaluation modes. A fixture parses the text, adds
// the Karush-John system, applies the test's edit and constructs the engine last, so a damaged
// system is met during construction and not at the first request. Requests then go through ask,
// and results are read from the engine's own members, which the next request may overwrite. Each
// test makes its own problem, so counters start afresh.
std::string const quadratic = problem(
    "Variables x, y, obj; x.lo = -10; x.up = 10; y.lo = -10; y.up = 10;\n"
    "Equations e0; e0.. obj =e= sqr(x - 1) + sqr(y - 2);");

TEST(QixFrame, CountsCallsAndRefusesUnknownServices) {
  qix_problem p(quadratic);
  EXPECT_EQ(p.engine->n, 2);
  EXPECT_EQ(p.engine->m, 0);
  for (int k = 0; k < 3; ++k) p.ask(qix_service::obj_feval);
  EXPECT_EQ(p.engine->cumulative_stats.calls, 3);
  EXPECT_EQ(p.engine->cumulative_stats.infer_calls, 3);
  EXPECT_EQ(p.engine->cumulative_stats.nfev, 3);
  // last_stats.calls stays at 1 after three requests, while infer_calls in the same record keeps
  // running.
  EXPECT_EQ(p.engine->last_stats.calls, 1);
  EXPECT_EQ(p.engine->last_stats.infer_calls, 3);
  try {
    p.ask("OBJ_FEVAL");
    // FAIL returns from the test without throwing, so the handler below cannot swallow it.
    FAIL() << "a service name differing in case was accepted";
  } catch (zeph::inference_engine_exception const& e) {
    EXPECT_STREQ(e.what(), "ZEPH-QUISTOR_EVAL: unknown service!");
  }
  // The refused request must leave the count at 3, so the name has to be checked before anything
  // is counted.
  EXPECT_EQ(p.engine->cumulative_stats.calls, 3);
  EXPECT_TRUE(p.engine->update_engine(p.handle));
}

}  // namespace
}  // namespace zeph_im::testing

namespace zeph_im::testing {
namespace {

// ADD_FAILURE is not fatal, so one accepted model does not hide the refusals tested after it. An
// exception of an unrelated type passes through and fails the calling test.
void expect_refusal(std::function<void()> const& build, std::string const& message) {
  try {
    build();
    ADD_FAILURE() << "accepted; expected " << message;
  } catch (zeph::inference_engine_exception const& e) {
    EXPECT_EQ(e.what(), "ZEPH-QUISTOR_EVAL: " + message);
  }
}

// An engine over a hand-made model with the given variable properties.
void engine_over(std::vector<unsigned> const& properties) {
  // The engine is declared last and therefore destroyed first, while the model, node and handle it
  // was built on still exist.
  zeph::model m;
  for (unsigned prop : properties) m.add_variable("", interval(0, 1), prop);
  zeph::work_node node;
  node.model_handle = std::make_unique<ptr<zeph::model>>(m);
  node.ranges.assign(m.number_of_nodes(), interval(0, 1));
  ptr<zeph::work_node> handle(node);
  qix_engine e(handle);
}

TEST(QixFrame, RefusesModelsWithoutTheirKarushJohnSystem) {
  expect_refusal([] { engine_over({0, 0}); },
                 "set_var_data(): this model has only KJ variables (this should not occur)!");
  expect_refusal([] { engine_over({0, zeph::ex_original}); },
                 "set_var_data(): a KJ variable preceeds an original one (this should not occur)!");
  // Half a system is a fault; no system at all is a model whose kinds the
  // generator could not differentiate.
  expect_refusal(
      [] {
        // Clearing the -1 mark leaves the derivative rows in place but no variable that can be
        // found as the multiplier.
        qix_problem p(quadratic, [](zeph::model& m) {
          for (unsigned i = 0; i < m.number_of_variables(); ++i)
            if (m.var(i)->sem.addinfo == -1) m.var(i)->sem.addinfo = 0;
        });
      },
      "set_kjder_cstr_data(): no objective multiplier (kappa) found!");
  expect_refusal(
      [] {
        qix_problem p(quadratic, [](zeph::model& m) {
          for (auto const& c : m.constraints())
            if (c->is(zeph::ex_kj_derivative)) c->sem.property = zeph::ex_kj_other;
          // Gives the derivative mark back to a single row. The problem has two variables, x and
          // y, so at least one of them finds no row of its own.
          for (auto const& c : m.constraints())
            if (c->sem.property == zeph::ex_kj_other) {
              c->sem.property = zeph::ex_kj_derivative;
              break;
            }
        });
      },
      "set_kjder_cstr_data(): a KJ constraint belonging to the derivative of an original "
      "variable is not found!");
  expect_refusal(
      [] {
        qix_problem p(quadratic, [](zeph::model& m) {
          // The value is -100003, far beyond the nodes of this small model, so the row's link
          // leads to no variable.
          for (auto const& c : m.constraints())
            if (c->is(zeph::ex_kj_derivative)) c->sem.addinfo = -3 - 100000;
        });
      },
      "set_kjder_cstr_data(): sem.addinfo does not specify a variable node!");
}

// Bounds are compared without tolerance, and a NaN bound makes the result false.
bool same(interval const& a, interval const& b) { return a.inf() == b.inf() && a.sup() == b.sup(); }

// Without the Karush-John rows the modes that need them give what the
// modes without them give.
TEST(QixFrame, ModelsWithoutKarushJohnRowsUseTheOtherModes) {
  // The edit does nothing; it is passed only to reach the third argument, which skips the
  // Karush-John generation.
  qix_problem p(quadratic, [](zeph::model&) {}, false);
  EXPECT_FALSE(p.engine->has_kj_rows());
  p.set_box({interval(0.5, 2), interval(-1, 3)});
  auto objective = [&p](int mode) {
    zeph::control_data cd;
    cd.set("grad_eval_mode", zeph::basic_alltype(mode));
    cd.set("with_centered_form", zeph::basic_alltype(false));
    p.ask(qix_service::obj_fgeval, cd);
    // make_pair copies both members, so the results of mode 1 survive the request for mode 2.
    return std::make_pair(p.engine->f, p.engine->gradient);
  };
  auto const [f1, g1] = objective(1);
  auto const [f2, g2] = objective(2);
  EXPECT_TRUE(same(f1, f2));
  for (std::size_t i = 0; i < g1.size(); ++i) EXPECT_TRUE(same(g1[i], g2[i]));
  auto hessian = [&p](int mode) {
    zeph::control_data cd;
    cd.set("hess_eval_mode", zeph::basic_alltype(mode));
    p.ask(qix_service::obj_heval, cd);
    return p.engine->hessian;
  };
  auto const h0 = hessian(0);
  auto const h1 = hessian(1);
  ASSERT_EQ(h0.nrows(), h1.nrows());
  for (int i = 0; i < h0.nrows(); ++i)
    for (int j = 0; j < h0.ncols(); ++j) EXPECT_TRUE(same(h0(i, j), h1(i, j)));
  // The second derivative of sqr(x - 1) is 2, so two modes agreeing on a wrong matrix would still
  // fail here.
  EXPECT_TRUE(h0(0, 0).contains(2.0));
}

TEST(QixFrame, SparseHessianByColourGroupsEnclosesTheHessian) {
  qix_problem p(problem(
      "Variables x, y, z, obj; x.lo = -1; x.up = 1; y.lo = -1; y.up = 1; z.lo = -1; z.up = 1;\n"
      "Equations e0; e0.. obj =e= sqr(x) * 3 + exp(y) + sin(z);"));
  // Without this the checks below could pass on a dense Hessian and say nothing about the sparse
  // one.
  ASSERT_TRUE(p.engine->hess_sparse);
  p.set_box({interval(0.1, 0.2), interval(0.1, 0.2), interval(0.1, 0.2)});
  zeph::control_data cd;
  cd.set("hess_eval_mode", zeph::basic_alltype(0));
  p.ask(qix_service::obj_heval, cd);
  auto const& H = p.engine->hessian;
  // Each term depends on one variable, so the Hessian is diagonal: 3*sqr(x) gives 6, exp(y) gives
  // itself and sin(z) gives -sin(z). The point 0.15 lies inside the box [0.1, 0.2].
  EXPECT_TRUE(H(0, 0).contains(6.0));
  EXPECT_TRUE(H(1, 1).contains(std::exp(0.15)));
  EXPECT_TRUE(H(2, 2).contains(-std::sin(0.15)));
  // x and y share no term, so the entry must be exactly [0, 0], not just an interval containing
  // zero.
  EXPECT_EQ(H(0, 1).lo, 0.0);
  EXPECT_EQ(H(0, 1).hi, 0.0);
}

TEST(QixFrame, RefusesVectorsOfTheWrongSize) {
  qix_problem p(quadratic);
  zeph::control_data cd;
  cd.set("gradfx", value({interval(1.0)}));
  try {
    p.ask(qix_service::monotonicity_test, cd);
    FAIL() << "a gradient of one entry was accepted for two variables";
  } catch (zeph::api_exception const& e) {
    EXPECT_EQ(e.type(), zeph::api_data_error);
  }
}

}  // namespace
}  // namespace zeph_im::testing
