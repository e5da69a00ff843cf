/*
 * Runs zeph::kj_generation on parsed models and checks what it adds: flagged multiplier variables
 * and, for each variable already there, a constraint holding the negated gradient of objective and
 * constraints. The structural tests compare counts, flags and bounds, also after a refused or
 * stopped run. The numerical tests evaluate the added rows with double_evaluator and compare them
 * with central differences of the roots they derive from. Variable counts are taken before
 * generation, because that old count is also the index of the first multiplier, kappa.
 */
#include "platform/services/kj_generation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <string>
#include <filesystem>
#include <random>

#include "api/exceptions.hpp"
#include "platform/services/double_eval.hpp"
#include "platform/services/gams_reader.hpp"
#include "tests/support/globallib_models.hpp"

namespace {

using zeph::model;

// The bounds cover three cases: x and w are bounded on both sides, y only below and z only above.
// Since e0 defines obj, four variables and two constraints remain. w occurs only in the term 2*w,
// so its derivative is easy to check by hand.
constexpr const char* problem = R"(
Variables x, y, z, w, obj;
x.lo = 0.5; x.up = 2; y.lo = 0.2; z.up = 3; w.lo = -1; w.up = 1;
Equations e0, e1, e2;
e0.. obj =e= exp(x*y) + log(x + 2*y) * sqrt(x) - x/(y + 3) + sqr(z - x) + power(y, 3)
             + x**y + sin(x*z) * cos(y) + arctan(z + y) + 1/x + 2*w
             + abs(x - 5) + max(x, y, 1) - min(x*y, z);
e1.. x*x + y*y - z*exp(y) =l= 4;
e2.. sqrt(x*y) + x/y + z =g= 0.1;
Model m /all/;
Solve m using nlp minimizing obj;
)";

// Members are initialised in declaration order, and this struct depends on it: n and nodes_before
// must be read after the model is parsed but before added runs the generation, which changes both
// counts.
struct kj_model {
  std::unique_ptr<model> m = zeph::gams::read_model_text(problem, "kj.gms");
  unsigned n = m->number_of_variables();
  unsigned nodes_before = m->number_of_nodes();
  bool added = zeph::kj_generation(*m);
  // Keeps the order of constraints(), and the tests rely on that by taking rows[i] as the row of
  // variable i.
  std::vector<model::walker> derivative_rows() const {
    std::vector<model::walker> rows;
    for (const auto& c : m->constraints())
      if (c->is(zeph::ex_kj_derivative)) rows.push_back(c);
    return rows;
  }
};

TEST(KjGeneration, AddsFlaggedMultipliersAndOneRowPerVariable) {
  kj_model k;
  ASSERT_TRUE(k.added);
  const model& m = *k.m;
  ASSERT_EQ(m.number_of_variables(), k.n + 3);  // kappa and two constraint multipliers
  EXPECT_EQ(m.var(k.n)->sem.addinfo, -1);
  for (unsigned v = k.n; v < m.number_of_variables(); ++v) EXPECT_FALSE(m.var(v)->is(zeph::ex_original));
  const auto rows = k.derivative_rows();
  ASSERT_EQ(rows.size(), k.n);
  for (unsigned i = 0; i < k.n; ++i) {
    // The tag ties a row to its variable: node number 0 gives -3 and node number 5 gives -8. It
    // stays at or below -3, so it cannot equal kappa's -1.
    EXPECT_EQ(rows[i]->sem.addinfo, -3 - static_cast<int>(m.var(i)->node_num));
    // The gradient test collects the problem's own constraints by this flag, so a derivative row
    // carrying it would be taken for one of them.
    EXPECT_FALSE(rows[i]->is(zeph::ex_evaluated_constraint));
  }
  // Two finite bounds: free; one lower bound: <= 0; one upper bound: >= 0.
  EXPECT_TRUE(std::isinf(rows[0]->bounds.inf()) && std::isinf(rows[0]->bounds.sup()));
  // At a minimum resting on y's lower bound the gradient in y cannot be negative, so its negation
  // is at most 0. For z, bounded only above, the signs are reversed.
  EXPECT_EQ(rows[1]->bounds.sup(), 0.0);
  EXPECT_EQ(rows[2]->bounds.inf(), 0.0);

  // Ranges sized for the old nodes stand for work begun before the generation; extend_ranges has
  // to grow them to cover the added nodes.
  std::vector<zeph::interval> ranges(k.nodes_before, zeph::interval(0.0));
  zeph::extend_ranges(m, ranges);
  ASSERT_EQ(ranges.size(), m.number_of_nodes());
  EXPECT_EQ(ranges[m.var(k.n)->node_num].sup(), 1.0);

  const unsigned nodes = m.number_of_nodes();
  // A second call reports false and adds no nodes, so repeating the generation is harmless.
  EXPECT_FALSE(zeph::kj_generation(*k.m));
  EXPECT_EQ(k.m->number_of_nodes(), nodes);
}

// A kind without a derivative is found before anything is added: the model
// stays as it was and can be solved without the system.
TEST(KjGeneration, AKindWithoutDerivativeLeavesTheModelUnchanged) {
  auto m = zeph::gams::read_model_text(
      "Variables x, y, z; Equations e1, e2;\ne1.. z =E= sqr(x) + y;\n"
      "e2.. ifThen(rel_le(x, 0.5), x, 2*x) + exp(y) =L= 2;\nModel m / all /; Solve m using NLP minimizing z;",
      "kj.gms");
  const unsigned nodes = m->number_of_nodes(), variables = m->number_of_variables();
  const std::size_t constraints = m->constraints().size();
  EXPECT_THROW(zeph::kj_generation(*m), zeph::nyi_exception);
  EXPECT_EQ(m->number_of_nodes(), nodes);
  EXPECT_EQ(m->number_of_variables(), variables);
  EXPECT_EQ(m->constraints().size(), constraints);
}

// A budget that has ended stops the generation before any multiplier or row
// exists; a later budget lets it finish.
TEST(KjGeneration, AnEndedBudgetLeavesNoMultiplierAndNoRow) {
  auto m = zeph::gams::read_model_text(problem, "kj.gms");
  const unsigned variables = m->number_of_variables();
  const std::size_t constraints = m->constraints().size();
  try {
    zeph::kj_generation(*m, std::time(nullptr) - 1);
    ADD_FAILURE() << "no exception";
  } catch (const zeph::kj_budget_spent& e) {
    // The message carries the progress made: a deadline already past is noticed before the first
    // variable is done.
    EXPECT_NE(std::string(e.what()).find("0 of 4 variables"), std::string::npos) << e.what();
  }
  EXPECT_EQ(m->number_of_variables(), variables);
  EXPECT_EQ(m->constraints().size(), constraints);
  // A stop request (an interrupt) ends it the same way, whatever the clock.
  EXPECT_THROW(zeph::kj_generation(*m, 0, +[] { return true; }), zeph::kj_budget_spent);
  EXPECT_EQ(m->number_of_variables(), variables);
  // The same model is used after two stopped runs, so neither may have marked it as already
  // generated.
  EXPECT_TRUE(zeph::kj_generation(*m, std::time(nullptr) + 3600));
  EXPECT_EQ(m->number_of_variables(), variables + 3);
}

// Row i equals -(kappa * df/dx_i + sum_j y_j dg_j/dx_i), checked against
// central differences of the objective and the constraints at random points
// and random multipliers, kappa = 1 and y = 0 included.
TEST(KjGeneration, RowsAreMinusTheLagrangianGradient) {
  kj_model k;
  const model& m = *k.m;
  const auto rows = k.derivative_rows();
  // The objective goes first so that root r pairs with the multiplier at index k.n + r: kappa for
  // r = 0, then one per constraint.
  std::vector<model::walker> problem_roots{m.objective()};
  for (const auto& c : m.constraints())
    if (c->is(zeph::ex_evaluated_constraint)) problem_roots.push_back(c);
  ASSERT_EQ(problem_roots.size(), 3u);
  zeph::double_evaluator problem_eval(m, problem_roots), row_eval(m, rows);

  std::mt19937 rng(9);
  // Positive values keep the logarithm, roots and quotients defined, and staying below 5 avoids
  // the kink of abs(x - 5).
  std::uniform_real_distribution<double> u(0.3, 1.8), mult(-1, 1);
  for (int trial = 0; trial < 25; ++trial) {
    std::vector<double> x(m.number_of_variables());
    for (unsigned i = 0; i < k.n; ++i) x[i] = u(rng);
    x[k.n] = trial == 0 ? 1.0 : std::fabs(mult(rng));
    for (unsigned j = k.n + 1; j < x.size(); ++j) x[j] = trial == 0 ? 0.0 : mult(rng);
    ASSERT_TRUE(row_eval.evaluate(x));
    for (unsigned i = 0; i < k.n; ++i) {
      const double h = 1e-6;
      std::vector<double> xp = x, xm = x;
      xp[i] += h;
      xm[i] -= h;
      problem_eval.evaluate(xp);
      std::vector<double> fp(3), fm(3);
      // The values are copied out because the same evaluator is used again for the lower point.
      for (std::size_t r = 0; r < 3; ++r) fp[r] = problem_eval.value(r);
      problem_eval.evaluate(xm);
      for (std::size_t r = 0; r < 3; ++r) fm[r] = problem_eval.value(r);
      double expected = 0.0;
      // For w in trial 0 the objective differs by 4e-6 over a distance of 2e-6, a slope of 2, so
      // the row must be -2.
      for (std::size_t r = 0; r < 3; ++r) expected -= x[k.n + r] * (fp[r] - fm[r]) / (2 * h);
      EXPECT_NEAR(row_eval.value(i), expected, 1e-5 * (1 + std::fabs(expected)))
          << "variable " << i << ", trial " << trial;
    }
  }
}

}  // namespace

namespace {

// Every shared library problem gets its system, and at its known point the
// rows with kappa = 1 and y = 0 agree with central differences of the
// objective.
TEST(KjGeneration, LibraryProblemsRowsMatchObjectiveGradient) {
  ZEPH_SKIP_WITHOUT_GLOBALLIB();
  const std::string dir = zeph::testing::globallib_dir().string() + "/";
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".gms") continue;
    auto m = zeph::gams::read_model(entry.path().string());
    const unsigned n = m->number_of_variables();
    zeph::gams::read_known_optimum(*m, dir + entry.path().stem().string() + ".inc");
    ASSERT_TRUE(zeph::kj_generation(*m)) << entry.path();
    // The generation must succeed for every model, but without an objective factor there is no
    // slope to compare.
    if (m->objective_factor() == 0) continue;
    std::vector<model::walker> rows;
    for (const auto& c : m->constraints())
      if (c->is(zeph::ex_kj_derivative)) rows.push_back(c);
    ASSERT_EQ(rows.size(), n);
    zeph::double_evaluator objective(*m, {m->objective()}), row_eval(*m, rows);
    std::vector<double> x = m->known_optima().at(0);
    // Padding with zeros sets every multiplier to 0; the next line then raises kappa alone to 1.
    x.resize(m->number_of_variables(), 0.0);
    x[n] = 1.0;
    if (!row_eval.evaluate(x)) continue;
    for (unsigned i = 0; i < n; ++i) {
      // The step grows with the variable, since a fixed 1e-6 would drown in rounding at large
      // values: x = 999 gives 1e-3.
      const double h = 1e-6 * (1 + std::fabs(x[i]));
      std::vector<double> xp = x, xm = x;
      xp[i] += h;
      xm[i] -= h;
      // A neighbouring point where the objective cannot be evaluated skips this variable only, not
      // the whole model.
      if (!objective.evaluate(xp)) continue;
      const double fp = objective.value(0);
      if (!objective.evaluate(xm)) continue;
      const double expected = -m->objective_factor() * (fp - objective.value(0)) / (2 * h);
      EXPECT_NEAR(row_eval.value(i), expected, 1e-4 * (1 + std::fabs(expected))) << entry.path() << " x" << i;
    }
  }
}

}  // namespace
