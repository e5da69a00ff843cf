// The kept double evaluators give what a fresh evaluator gives: for the same
// roots asked again, for another list of roots, after the graph changed, to
// a second use while the first still holds its evaluator, and for a model
// made where a freed one stood.

#include "platform/services/kept_double_evaluator.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "platform/services/gams_reader.hpp"

namespace {

using zeph::double_evaluator;
using zeph::kept_double_evaluator;
using zeph::model;

constexpr const char* rows_model = R"(
Variables x, y, z, obj;
x.lo = 0.5; x.up = 2; y.lo = 0.3; y.up = 1.7; z.lo = -1; z.up = 1;
Equations e1, e2, e3, e4;
e1.. obj =e= exp(x*y) + log(x + 2*y) * sqrt(x) + sqr(z - x);
e2.. x*x + y*y - z*exp(y) =l= 4;
e3.. sqrt(x*y) + x/y =g= 0.1;
e4.. x + y*z =e= 1;
Model m /all/;
Solve m using nlp minimizing obj;
)";

std::unique_ptr<model> read(char const* text) { return zeph::gams::read_model_text(text, "rows.gms"); }

// Values and gradients of every root at x, from ev after evaluating there.
std::vector<double> values_and_gradients(double_evaluator& ev, std::vector<double> const& x) {
  std::vector<double> out;
  EXPECT_TRUE(ev.evaluate(x));
  for (std::size_t r = 0; r < ev.number_of_roots(); ++r) {
    out.push_back(ev.value(r));
    std::vector<double> g(x.size(), 0.0);
    ev.add_gradient(r, 1.0, g);
    out.insert(out.end(), g.begin(), g.end());
  }
  return out;
}

std::vector<double> fresh(model const& m, std::vector<model::walker> const& roots, std::vector<double> const& x) {
  double_evaluator ev(m, roots);
  return values_and_gradients(ev, x);
}

std::vector<double> kept(model const& m, std::vector<model::walker> const& roots, std::vector<double> const& x) {
  kept_double_evaluator ev(m, roots);
  return values_and_gradients(*ev, x);
}

std::vector<double> point(model const& m, double t) {
  std::vector<double> x(m.number_of_variables());
  for (std::size_t j = 0; j < x.size(); ++j) {
    zeph::interval const b = m.var(static_cast<unsigned>(j))->bounds;
    double const lo = std::isfinite(b.inf()) ? b.inf() : -3.0, hi = std::isfinite(b.sup()) ? b.sup() : 3.0;
    x[j] = lo + (hi - lo) * (0.1 + 0.8 * t * double(j + 1) / double(x.size()));
  }
  return x;
}

TEST(KeptDoubleEvaluator, GivesWhatAFreshEvaluatorGives) {
  std::unique_ptr<model> m = read(rows_model);
  std::vector<model::walker> const all = m->constraints();
  ASSERT_EQ(all.size(), 3u);  // e1 defines the objective
  std::vector<model::walker> const some{all[0], all[2]};
  for (double t : {0.1, 0.5, 0.9, 0.3}) {
    std::vector<double> const x = point(*m, t);
    EXPECT_EQ(kept(*m, all, x), fresh(*m, all, x)) << t;
    EXPECT_EQ(kept(*m, some, x), fresh(*m, some, x)) << t;
  }
  // A new row changes the graph: the kept evaluators of the old one go.
  m->add_constraint(m->nary({m->var(0), m->var(1)}, zeph::EXPRINFO_PROD, {}, 1.0), {-1, 1});
  std::vector<model::walker> const more = m->constraints();
  std::vector<double> const x = point(*m, 0.7);
  EXPECT_EQ(kept(*m, all, x), fresh(*m, all, x));
  EXPECT_EQ(kept(*m, more, x), fresh(*m, more, x));
}

TEST(KeptDoubleEvaluator, ASecondUseOfTheSameRootsLeavesTheFirstAlone) {
  std::unique_ptr<model> m = read(rows_model);
  std::vector<model::walker> const rows = m->constraints();
  std::vector<double> const x = point(*m, 0.2), y = point(*m, 0.8);
  kept_double_evaluator first(*m, rows);
  ASSERT_TRUE(first->evaluate(x));
  {
    kept_double_evaluator second(*m, rows);
    EXPECT_NE(&*first, &*second);
    EXPECT_EQ(values_and_gradients(*second, y), fresh(*m, rows, y));
  }
  for (std::size_t r = 0; r < rows.size(); ++r) {
    double_evaluator ev(*m, rows);
    ASSERT_TRUE(ev.evaluate(x));
    EXPECT_EQ(first->value(r), ev.value(r)) << r;
  }
}

// The evaluators are found by the model's address, which a freed model
// hands on to the next one made in its place.
TEST(KeptDoubleEvaluator, AModelMadeWhereAFreedOneStoodIsEvaluatedAsItself) {
  alignas(model) unsigned char place[sizeof(model)];
  auto const make = [&](bool product) {
    model* m = new (place) model();
    model::walker x = m->add_variable("x", {1, 2}), y = m->add_variable("y", {1, 2});
    m->add_constraint(product ? m->nary({x, y}, zeph::EXPRINFO_PROD, {}, 1.0)
                              : m->nary({x, y}, zeph::EXPRINFO_SUM, {1.0, 1.0}, 0.0),
                      {-10, 10});
    return m;
  };
  std::vector<double> const x{1.5, 1.25};
  model* first = make(true);
  EXPECT_EQ(kept(*first, first->constraints(), x), fresh(*first, first->constraints(), x));
  first->~model();
  model* second = make(false);
  EXPECT_EQ(kept(*second, second->constraints(), x), fresh(*second, second->constraints(), x));
  second->~model();
}

}  // namespace
