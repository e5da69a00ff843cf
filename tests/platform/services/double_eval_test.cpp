/*
 * Tests the double evaluator, which computes the values, gradients and Hessian-vector products of
 * a model's objective and constraints, against independent references. The references are central
 * differences, a closed formula at one point, and a plain node-by-node evaluator that must agree
 * bit for bit. Models come from a fixed text with many node kinds, from seeded random texts and,
 * where available, from a public model library. The evaluator keeps the state of its last
 * evaluated point, so the tests evaluate a point before they read values or gradients there. The
 * last test changes the graph between two evaluations with the same evaluator.
 */
#include "platform/services/double_eval.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <sstream>

#include "platform/services/gams_reader.hpp"
#include "platform/services/graph_order.hpp"
#include "platform/services/local_derivatives.hpp"
#include "tests/support/globallib_models.hpp"

namespace {

// Many node kinds in one model, with shared sub-expressions.
constexpr const char* kinds_model = R"(
Variables x, y, z, obj;
x.lo = 0.5; x.up = 2; y.lo = 0.3; y.up = 1.7; z.lo = -1; z.up = 1;
Equations e1, e2, e3;
e1.. obj =e= exp(x*y) + log(x + 2*y) * sqrt(x) - x/(y + z + 3) + sqr(z - x) + power(y, 3)
             + x**y + sin(x*z) * cos(y) + arctan(z + y) + 1/x + x*y*z;
e2.. x*x + y*y - z*exp(y) =l= 4;
e3.. sqrt(x*y) + x/y =g= 0.1;
Model m /all/;
Solve m using nlp minimizing obj;
)";

struct case_data {
  const char* name;
  std::string text;
};

// Puts the objective first, so root 0 is the objective and root k is constraint k - 1. The tests
// index values and weights by this order.
std::vector<zeph::model::walker> roots_of(const zeph::model& m) {
  std::vector<zeph::model::walker> roots{m.objective()};
  for (const auto& c : m.constraints()) roots.push_back(c);
  return roots;
}

// Gradients agree with central differences and Hessian-vector products with
// central differences of the gradient, at random points inside the bounds.
void check_derivatives(const zeph::model& m) {
  zeph::double_evaluator ev(m, roots_of(m));
  const std::size_t n = m.number_of_variables();
  std::mt19937 rng(5);
  for (int trial = 0; trial < 20; ++trial) {
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i) {
      const auto b = m.var(static_cast<unsigned>(i))->bounds;
      // An unbounded side is cut to -2 or 2, since a uniform distribution needs finite limits.
      const double lo = std::isfinite(b.inf()) ? b.inf() : -2.0, hi = std::isfinite(b.sup()) ? b.sup() : 2.0;
      x[i] = std::uniform_real_distribution<double>(lo, hi)(rng);
    }
    // A point the evaluator reports failure for is skipped, as differences around it would mean
    // nothing.
    if (!ev.evaluate(x)) continue;
    // Moves the evaluator to p and leaves it there. The gradient is added to what the vector
    // already holds, hence the fresh zeros for each call.
    auto gradient = [&](const std::vector<double>& p, std::size_t r) {
      std::vector<double> g(n, 0.0);
      ev.evaluate(p);
      ev.add_gradient(r, 1.0, g);
      return g;
    };
    for (std::size_t r = 0; r < ev.number_of_roots(); ++r) {
      // Must evaluate x anew for each root, because the previous pass through this loop left the
      // evaluator at xm.
      const auto g = gradient(x, r);
      std::vector<double> dir(n), weights(ev.number_of_roots(), 0.0), hv;
      for (auto& d : dir) d = std::uniform_real_distribution<double>(-1, 1)(rng);
      // A weight of one on root r and zero elsewhere reduces the weighted product to the Hessian
      // of that root alone.
      weights[r] = 1.0;
      ev.hessian_vector(x, weights, dir, hv);
      // A central difference errs by about h squared, and rounding adds about 1e-16 / h = 1e-10
      // for values near one. Both stay well below the tolerances used here.
      const double h = 1e-6;
      std::vector<double> xp = x, xm = x;
      for (std::size_t i = 0; i < n; ++i) {
        // Both points move along the same random direction, so one pair of evaluations checks the
        // whole gradient through its product with dir, and one pair of gradients checks the whole
        // Hessian-vector product.
        xp[i] += h * dir[i];
        xm[i] -= h * dir[i];
      }
      const auto gp = gradient(xp, r), gm = gradient(xm, r);
      ev.evaluate(xp);
      const double fp = ev.value(r);
      ev.evaluate(xm);
      const double fm = ev.value(r);
      double directional = 0.0;
      for (std::size_t i = 0; i < n; ++i) directional += g[i] * dir[i];
      // The tolerance is absolute for small derivatives and relative for large ones: a slope of
      // 1000 may be off by about 0.01.
      EXPECT_NEAR(directional, (fp - fm) / (2 * h), 1e-5 * (1 + std::fabs(directional))) << "root " << r;
      for (std::size_t i = 0; i < n; ++i)
        EXPECT_NEAR(hv[i], (gp[i] - gm[i]) / (2 * h), 1e-4 * (1 + std::fabs(hv[i])))
            << "root " << r << " variable " << i;
    }
  }
}

TEST(DoubleEvaluator, DerivativesAgreeWithFiniteDifferences) {
  check_derivatives(*zeph::gams::read_model_text(kinds_model, "kinds.gms"));
  // Stands after the built-in model, so that one is checked even where the library is absent.
  ZEPH_SKIP_WITHOUT_GLOBALLIB();
  for (const char* name : {"ex2_1_2", "ex4_1_8", "ex7_3_1", "ex14_1_2"})
    check_derivatives(*zeph::gams::read_model((zeph::testing::globallib_dir() / (std::string(name) + ".gms")).string()));
}

TEST(DoubleEvaluator, ValuesAtAPoint) {
  auto m = zeph::gams::read_model_text(kinds_model, "kinds.gms");
  zeph::double_evaluator ev(*m, roots_of(*m));
  const double x = 1.2, y = 0.8, z = 0.4;
  // The point has three entries, in the order x, y, z: obj is replaced by the expression that
  // defines it and is no variable of the evaluator.
  ASSERT_TRUE(ev.evaluate({x, y, z}));
  const double expected = std::exp(x * y) + std::log(x + 2 * y) * std::sqrt(x) - x / (y + z + 3) +
                          (z - x) * (z - x) + y * y * y + std::pow(x, y) + std::sin(x * z) * std::cos(y) +
                          std::atan(z + y) + 1 / x + x * y * z;
  EXPECT_NEAR(ev.value(0), expected, 1e-12);
  // The root is the left side of e2 without its limit: about 1.19 here, not 1.19 - 4.
  EXPECT_NEAR(ev.value(1), x * x + y * y - z * std::exp(y), 1e-12);
}

// The node-by-node evaluation that the evaluator's flat list of steps
// stands for: each node below the roots from its children's values, by node
// number, its partials in a vector of its own, and the gradient of one root
// by a reverse sweep over the nodes below it.
template <class T>
struct node_by_node {
  // Held by reference, so the model must outlive this object and keep its node numbers, which
  // index both vectors.
  const zeph::model& m;
  std::vector<T> value;
  std::vector<std::vector<T>> partials;

  node_by_node(const zeph::model& model, const std::vector<zeph::model::walker>& roots, const std::vector<T>& x)
      : m(model), value(model.number_of_nodes()), partials(model.number_of_nodes()) {
    // Relies on children coming before their parents, since each step reads its children's
    // finished values.
    for (unsigned k : zeph::order_below(m, roots)) {
      const zeph::expression_node& node = m.node(k);
      if (node.function_type == zeph::EXPRINFO_VARIABLE) {
        value[k] = x[static_cast<std::size_t>(node.params.nn())];
      } else if (node.function_type == zeph::EXPRINFO_CONSTANT) {
        value[k] = T(node.params.nd());
      } else {
        std::vector<T> args;
        for (const zeph::expression_node* c : node.child_nodes()) args.push_back(value[c->node_num]);
        // Sized before the call, because local_eval writes one partial per argument through the
        // bare pointer.
        partials[k].resize(args.size());
        value[k] = zeph::local_math::local_eval<T>(node, args, partials[k].data());
      }
    }
  }

  // The sum over roots r of weights[r] times the gradient of root r, by
  // one reverse sweep over the nodes below them all.
  std::vector<T> gradient(const std::vector<zeph::model::walker>& roots, const std::vector<double>& weights) const {
    std::vector<T> adjoint(m.number_of_nodes(), T(0.0)), g(m.number_of_variables(), T(0.0));
    const std::vector<unsigned> order = zeph::order_below(m, roots);
    // Added rather than assigned, so that two roots sharing a node both contribute their weights.
    for (std::size_t r = 0; r < roots.size(); ++r) adjoint[roots[r]->node_num] += T(weights[r]);
    // Parents come first in reverse order, so a node's adjoint is complete before it is passed on
    // to its children.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
      const zeph::expression_node& node = m.node(*it);
      if (node.function_type == zeph::EXPRINFO_VARIABLE) {
        g[static_cast<std::size_t>(node.params.nn())] += adjoint[*it];
      } else if (node.function_type != zeph::EXPRINFO_CONSTANT) {
        // Goes by argument position, so a child that occurs twice, as in x*x, receives both
        // contributions.
        for (std::size_t i = 0; i < node.child_nodes().size(); ++i)
          adjoint[node.child_nodes()[i]->node_num] += adjoint[*it] * partials[*it][i];
      }
    }
    return g;
  }
};

// The same bits, NaN included.
bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// Values (with and without the partials), gradients and Hessian-vector
// products agree bit for bit with the node-by-node evaluation at random
// points inside the bounds.
void check_against_node_by_node(const zeph::model& m, unsigned seed) {
  const auto roots = roots_of(m);
  zeph::double_evaluator ev(m, roots);
  const std::size_t n = m.number_of_variables();
  std::mt19937 rng(seed);
  for (int trial = 0; trial < 10; ++trial) {
    std::vector<double> x(n), dir(n);
    for (std::size_t i = 0; i < n; ++i) {
      const auto b = m.var(static_cast<unsigned>(i))->bounds;
      const double lo = std::isfinite(b.inf()) ? b.inf() : -3.0, hi = std::isfinite(b.sup()) ? b.sup() : 3.0;
      x[i] = std::uniform_real_distribution<double>(lo, hi)(rng);
      dir[i] = std::uniform_real_distribution<double>(-1, 1)(rng);
    }
    const node_by_node<double> ref(m, roots, x);
    // A walk for values alone skips the partials, not a bit of the values.
    ev.evaluate(x, false);
    for (std::size_t r = 0; r < roots.size(); ++r)
      EXPECT_PRED2(same_bits, ev.value(r), ref.value[roots[r]->node_num]) << "values only, root " << r;
    ev.evaluate(x);
    for (std::size_t r = 0; r < roots.size(); ++r) {
      EXPECT_PRED2(same_bits, ev.value(r), ref.value[roots[r]->node_num]) << "root " << r;
      std::vector<double> g(n, 0.0);
      ev.add_gradient(r, 1.0, g);
      const std::vector<double> expected = ref.gradient({roots[r]}, {1.0});
      for (std::size_t i = 0; i < n; ++i) EXPECT_PRED2(same_bits, g[i], expected[i]) << "root " << r << " variable " << i;
    }
    std::vector<double> weights(roots.size()), hv;
    for (double& w : weights) w = std::uniform_real_distribution<double>(-1, 1)(rng);
    ev.hessian_vector(x, weights, dir, hv);
    // Each variable carries its component of dir as tangent, so the tangent of the weighted
    // gradient is the weighted Hessian times dir.
    std::vector<zeph::dual> xd(n);
    for (std::size_t i = 0; i < n; ++i) xd[i] = zeph::dual(x[i], dir[i]);
    const std::vector<zeph::dual> expected = node_by_node<zeph::dual>(m, roots, xd).gradient(roots, weights);
    for (std::size_t i = 0; i < n; ++i) EXPECT_PRED2(same_bits, hv[i], expected[i].t) << "variable " << i;
  }
}

// A random expression over x1..x4 with every kind the reader makes,
// products of several factors and shared sub-expressions among them.
std::string random_expression(std::mt19937& rng, int depth) {
  auto pick = [&](int k) { return std::uniform_int_distribution<int>(0, k - 1)(rng); };
  // Depth zero always ends in a leaf, which bounds the recursion. Above it one draw in four ends
  // early, so the trees vary in shape.
  if (depth == 0 || pick(4) == 0) {
    if (pick(3) == 0) return std::to_string(pick(5) + 1) + ".5";
    return "x" + std::to_string(pick(4) + 1);
  }
  auto sub = [&] { return random_expression(rng, depth - 1); };
  switch (pick(14)) {
    case 0: return "(" + sub() + " + " + sub() + " - " + sub() + ")";
    case 1: return "(" + sub() + " * " + sub() + " * " + sub() + ")";
    case 2: return "(2.5*" + sub() + " * " + sub() + ")";
    // The divisor is not kept away from zero, so infinities and NaN can arise, which the
    // comparison by bits can handle.
    case 3: return "(" + sub() + " / " + sub() + ")";
    case 4: return "sqr(" + sub() + " - 0.3)";
    case 5: return "exp(0.2*" + sub() + ")";
    // The argument is at least 1, so the logarithm is defined for every finite operand.
    case 6: return "log(sqr(" + sub() + ") + 1)";
    case 7: return "sqrt(abs(" + sub() + "))";
    case 8: return "sin(" + sub() + ")*cos(" + sub() + ")";
    case 9: return "power(" + sub() + ", " + std::to_string(pick(4) + 2) + ")";
    case 10: return "arctan(" + sub() + ")";
    case 11: return "max(" + sub() + ", " + sub() + ")";
    // The base is at least 1, so any real exponent is allowed.
    case 12: return "(1 + sqr(x1))**(" + sub() + ")";
    default: return "(x1*x2*x3*x4)";
  }
}

// The seed alone drives the generator. Bounds of -2 and 2 on all four variables give the point
// sampling finite ranges.
std::string random_model(unsigned seed) {
  std::mt19937 rng(seed);
  std::ostringstream s;
  s << "Variables x1, x2, x3, x4, obj;\n";
  for (int i = 1; i <= 4; ++i) s << "x" << i << ".lo = -2; x" << i << ".up = 2;\n";
  s << "Equations e0, e1, e2;\n";
  s << "e0.. obj =e= " << random_expression(rng, 4) << " + " << random_expression(rng, 3) << ";\n";
  s << "e1.. " << random_expression(rng, 4) << " =l= 1;\n";
  s << "e2.. " << random_expression(rng, 3) << " * " << random_expression(rng, 3) << " =g= -1;\n";
  s << "Model m /all/;\nSolve m using nlp minimizing obj;\n";
  return s.str();
}

TEST(DoubleEvaluator, FlatStepsGiveTheNodeByNodeBits) {
  check_against_node_by_node(*zeph::gams::read_model_text(kinds_model, "kinds.gms"), 1);
  for (unsigned seed = 0; seed < 40; ++seed) {
    const std::string text = random_model(seed);
    // Prints the whole model text with a failure, so the case can be rebuilt from the message.
    SCOPED_TRACE(text);
    check_against_node_by_node(*zeph::gams::read_model_text(text, "random.gms"), seed);
  }
  ZEPH_SKIP_WITHOUT_GLOBALLIB();
  for (const char* name : {"ex2_1_2", "ex4_1_8", "ex7_3_1", "ex14_1_2", "ex8_1_7", "dispatch"})
    check_against_node_by_node(
        *zeph::gams::read_model((zeph::testing::globallib_dir() / (std::string(name) + ".gms")).string()), 7);
}

// Steps laid out before the graph changed must not be walked after:
// simplification merges the twin products, drops a dead node and numbers
// every node anew.
TEST(DoubleEvaluator, LaysItsStepsOutAgainAfterTheGraphChanged) {
  zeph::model m;
  const zeph::model::walker x = m.add_variable("x", zeph::interval(1.0, 2.0));
  const zeph::model::walker y = m.add_variable("y", zeph::interval(-1.0, 3.0));
  // Used by no constraint: this is the dead node.
  m.nary({y}, zeph::EXPRINFO_EXP);
  const zeph::model::walker twin1 = m.nary({x, y}, zeph::EXPRINFO_PROD);
  const zeph::model::walker twin2 = m.nary({x, y}, zeph::EXPRINFO_PROD);
  m.add_constraint(m.nary({twin1, twin2, m.nary({x}, zeph::EXPRINFO_SQRT)}, zeph::EXPRINFO_SUM, {1.0, 2.0, 1.0}),
                   zeph::interval(-10.0, 10.0));
  // The roots are the constraints alone, so root 0 is the sum here, not an objective.
  zeph::double_evaluator ev(m, m.constraints());
  const std::vector<double> point{1.5, 0.5};
  ASSERT_TRUE(ev.evaluate(point));
  // The twins weigh 1 and 2, so the sum is 3xy + sqrt(x): 2.25 + 1.2247 at this point, before and
  // after the merge.
  const double expected = 3 * 1.5 * 0.5 + std::sqrt(1.5);
  EXPECT_NEAR(ev.value(0), expected, 1e-15);
  const unsigned before = m.number_of_nodes();
  m.basic_simplify(false);
  // Without a smaller graph the second half would prove nothing, so the test stops here if no node
  // went away.
  ASSERT_LT(m.number_of_nodes(), before);
  ASSERT_TRUE(ev.evaluate(point));
  EXPECT_NEAR(ev.value(0), expected, 1e-15);
  std::vector<double> g(2, 0.0);
  ev.add_gradient(0, 1.0, g);
  // The derivative by x is 3y + 0.5/sqrt(x), about 1.908, and by y it is 3x = 4.5. Partials left
  // from the old layout would show up here.
  EXPECT_NEAR(g[0], 3 * 0.5 + 0.5 / std::sqrt(1.5), 1e-14);
  EXPECT_NEAR(g[1], 3 * 1.5, 1e-14);
}

}  // namespace
