// The info generator's double evaluator: its value lies in the interval
// evaluator's enclosure over the point for every kind both compute; the
// kinds only it computes against their definitions; its cache gives the
// same values with and without reuse.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <random>

#include "api/evaluators/interval_eval.hpp"
#include "api/evaluators/short_cut_walk.hpp"
#include "engines/quellet/ostrand_info_func_eval.hpp"
#include "platform/services/gams_reader.hpp"
#include "tests/support/globallib_models.hpp"

namespace zeph {
namespace {

// Serves as an open variable bound, as the exponent that selects the maximum norm, and as the
// expected result outside a table's range.
constexpr double inf = INFINITY;
using iv = std::vector<interval>;

// One expression node to be built over three variables that share a box. A variable number may
// occur twice among the children, as in scalar_product.
struct eval_case {
  std::string name;
  int kind;
  std::vector<unsigned> children;  // variable numbers
  std::vector<double> coeffs;
  // What it has to hold depends on the kind: a number for a sum, integers for a monomial, an
  // interval for "if", a list of intervals for "in", a matrix for "level".
  basic_alltype params;
  interval box;  // of every variable
};

// Found by GoogleTest through the argument's namespace; without it a failing case would be printed
// as raw bytes.
void PrintTo(eval_case const& c, std::ostream* os) { *os << c.name; }

// The column count is taken from the first row, so there must be at least one row and none may be
// shorter than the first.
linalg::matrix<interval> levels(std::vector<iv> const& rows) {
  linalg::matrix<interval> m(static_cast<int>(rows.size()), static_cast<int>(rows[0].size()));
  for (int r = 0; r < m.nrows(); ++r)
    for (int c = 0; c < m.ncols(); ++c) m(r, c) = rows[r][c];
  return m;
}

std::vector<eval_case> cases() {
  // The second box stays away from 0, which keeps reciprocals, logarithms, real powers and
  // negative exponents inside their domain.
  const interval wide(-3, 3), positive(0.25, 3);
  // One interval for each of the three children; the kinds that test membership share this list.
  const iv three{{-1, 1}, {-3, 0}, {0, 2}};
  return {
      {"sum", EXPRINFO_SUM, {0, 1, 2}, {2, -1, 0.5}, 1.5, wide},
      {"mean", EXPRINFO_LINEAR, {0, 1}, {0.5, 0.5}, {}, wide},
      {"product", EXPRINFO_PROD, {0, 1, 2}, {1, 1, 1}, -2.0, wide},
      {"max", EXPRINFO_MAX, {0, 1, 2}, {1, -2, 0.5}, -inf, wide},
      {"min", EXPRINFO_MIN, {0, 1, 2}, {1, -2, 0.5}, 0.3, wide},
      {"monomial", EXPRINFO_MONOME, {0, 1, 2}, {1, 2, -1}, std::vector<int>{2, -1, 3}, positive},
      {"scalar_product", EXPRINFO_SCPROD, {0, 1, 2, 0}, {1, 2, 3, -1}, {}, wide},
      {"norm_2", EXPRINFO_NORM, {0, 1, 2}, {1, -2, 1}, 2.0, wide},
      {"norm_3", EXPRINFO_NORM, {0, 1, 2}, {1, -2, 1}, 3.0, wide},
      {"norm_inf", EXPRINFO_NORM, {0, 1, 2}, {1, -2, 1}, inf, wide},
      {"reciprocal", EXPRINFO_RECIPROCAL, {0}, {1}, 3.0, positive},
      {"square", EXPRINFO_SQUARE, {0}, {2}, -1.0, wide},
      {"square_root", EXPRINFO_SQRT, {0}, {2}, 0.5, positive},
      {"abs", EXPRINFO_ABS, {0}, {-2}, 1.0, wide},
      {"integer_power_odd", EXPRINFO_IPOW, {0}, {0.5}, 5, wide},
      {"integer_power_even", EXPRINFO_IPOW, {0}, {1}, 4, wide},
      {"integer_power_negative", EXPRINFO_IPOW, {0}, {1}, -3, positive},
      {"exp", EXPRINFO_EXP, {0}, {0.5}, -1.0, wide},
      {"log", EXPRINFO_LOG, {0}, {2}, 1.0, positive},
      {"sin", EXPRINFO_SIN, {0}, {1}, 0.3, wide},
      {"cos", EXPRINFO_COS, {0}, {-1}, 0.0, wide},
      {"gauss", EXPRINFO_GAUSS, {0}, {2}, std::vector<double>{1.0, 1.5}, wide},
      {"power", EXPRINFO_POW, {0, 1}, {2, 0.5}, 1.0, positive},
      {"division", EXPRINFO_DIV, {0, 1, 2}, {1, 1, 1}, 3.0, positive},
      {"atan2", EXPRINFO_ATAN2, {0, 1}, {1, -2}, {}, wide},
      {"x_exp", EXPRINFO_XEXP, {0}, {-0.7}, {}, wide},
      {"sinh_sqrt", EXPRINFO_SINHSQRT, {0}, {1.3}, {}, positive},
      {"asqr", EXPRINFO_ASQR, {0, 1, 2}, {1, 1, 1}, {}, wide},
      {"in", EXPRINFO_IN, {0, 1, 2}, {1, 1, 1}, three, wide},
      {"if", EXPRINFO_IF, {0, 1, 2}, {1, 2, -1}, interval(-1, 1), wide},
      {"and", EXPRINFO_AND, {0, 1, 2}, {1, 1, 1}, three, wide},
      {"or", EXPRINFO_OR, {0, 1, 2}, {1, 1, 1}, three, wide},
      {"not", EXPRINFO_NOT, {0}, {1}, interval(0, 1), wide},
      {"implies", EXPRINFO_IMPLIES, {0, 1}, {1, 1}, iv{{-1, 1}, {0, 2}}, wide},
      {"count", EXPRINFO_COUNT, {0, 1, 2}, {1, 1, 1}, three, wide},
      {"alldiff", EXPRINFO_ALLDIFF, {0, 1, 2}, {1, 1, 1}, 0.5, wide},
      {"level", EXPRINFO_LEVEL, {0, 1, 2}, {1, 1, 1},
       levels({{{-3, -1}, {-3, 3}, {-3, 3}}, {{-1, 1}, {-1, 1}, {-3, 3}}, {{0, 3}, {0, 3}, {0, 3}}}), wide},
      {"neighbor", EXPRINFO_NEIGHBOR, {0, 1}, {1, 1}, std::vector<int>{0, 1, 1, 0, -1, 2}, wide},
      {"nogood", EXPRINFO_NOGOOD, {0, 1, 2}, {1, 1, 1}, std::vector<int>{1, 0, -1}, wide},
  };
}

// Holds the model together with the node under test, because the walker refers into that model.
// All three variables are created even if the kind uses fewer, so points always have three
// coordinates.
struct small_model {
  model m;
  model::walker node;
  explicit small_model(eval_case const& c) {
    std::vector<model::walker> x;
    for (unsigned j = 0; j < 3; ++j) x.push_back(m.add_variable("", c.box));
    std::vector<model::walker> ch;
    for (unsigned k : c.children) ch.push_back(x[k]);
    node = m.nary(ch, c.kind, c.coeffs, c.params);
  }
  // Passes neither a cache nor a change indicator, so each call computes the node anew from the
  // point.
  double value(std::vector<double> const& x) {
    return recursive_short_cut_walk(node, func_eval(x, nullptr, m, nullptr));
  }
};

class double_value : public ::testing::TestWithParam<eval_case> {};

// Points of the box, every other one rounded to integers so that the
// truth-valued kinds meet their interval ends and listed values.
TEST_P(double_value, lies_in_the_interval_enclosure_of_the_point) {
  eval_case const& c = GetParam();
  small_model s(c);
  // The fixed seed makes every run test the same points, so that a failure can be repeated.
  std::mt19937 gen(99);
  std::uniform_real_distribution<double> pick(c.box.inf(), c.box.sup());
  for (int p = 0; p < 200; ++p) {
    std::vector<double> x{pick(gen), pick(gen), pick(gen)};
    if (p % 2) {
      // Rounding can leave the box: in the positive one 0.3 rounds to 0, which the clamp brings
      // back to 0.25.
      for (double& v : x) v = std::clamp(std::round(v), c.box.inf(), c.box.sup());
    }
    const double v = s.value(x);
    // Each coordinate becomes an interval of width zero, so the interval evaluator encloses the
    // value at this very point and not over the whole box.
    const iv box{x[0], x[1], x[2]};
    const interval enclosure = recursive_short_cut_walk(s.node, interval_eval(box, nullptr, s.m, nullptr));
    if (std::isnan(v)) continue;  // the point lies outside the function's domain
    // The enclosure holds the exact value; the double carries the rounding
    // of its few operations.
    const double slack = 1e-14 * std::fabs(v);
    EXPECT_TRUE(enclosure.inf() - slack <= v && v <= enclosure.sup() + slack)
        << enclosure << " misses " << v << " at " << x[0] << "," << x[1] << "," << x[2];
  }
}

// The case names become part of the test names, so they must be unique and consist of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(kinds, double_value, ::testing::ValuesIn(cases()),
                         [](auto const& info) { return info.param.name; });

// Evaluates a single node whose children are variables 0 to n-1 in order, one for each entry of x.
// The coefficients must match x in number. Errors pass through to the caller, which the refusal
// tests rely on.
double value_of(int kind, std::vector<double> const& x, std::vector<double> const& coeffs,
                basic_alltype const& params) {
  const unsigned n = static_cast<unsigned>(x.size());
  eval_case c{"", kind, {}, coeffs, params, interval(-inf, inf)};
  model m;
  std::vector<model::walker> vars;
  // The variables are unbounded, so the tests can use any point, NaN included.
  for (unsigned j = 0; j < n; ++j) vars.push_back(m.add_variable("", interval(-inf, inf)));
  auto node = m.nary(vars, kind, coeffs, params);
  return recursive_short_cut_walk(node, func_eval(x, nullptr, m, nullptr));
}

// Builds the two-column form of the tabulated kinds: arguments in column 0, in ascending order in
// the test below, and values in column 1.
linalg::matrix<double> table(std::vector<std::pair<double, double>> const& points) {
  linalg::matrix<double> m(static_cast<int>(points.size()), 2);
  for (int r = 0; r < m.nrows(); ++r) {
    m(r, 0) = points[static_cast<std::size_t>(r)].first;
    m(r, 1) = points[static_cast<std::size_t>(r)].second;
  }
  return m;
}

TEST(double_value, kinds_only_the_double_evaluator_computes) {
  // Kind -32 interpolates: 0.5 gives 1 + 0.5 * 2 = 2, and 2 lies midway between 3 and 2. Kinds -34
  // and -35 are steps that differ at a breakpoint: at 1 the former already takes the new value 3,
  // the latter still has 1. Arguments before the first usable point give -inf; for -32 the last
  // point itself and NaN give inf.
  const auto steps = table({{0, 1}, {1, 3}, {3, 2}});
  struct {
    int kind;
    double x;
    double want;
  } tables[] = {{-32, 0.5, 2}, {-32, 2, 2.5}, {-32, 3, inf}, {-32, -1, -inf},  {-34, 1, 3},
                {-34, 0.5, 1}, {-35, 1, 1},   {-35, 1.5, 3}, {-35, 0, -inf},   {-32, NAN, inf}};
  for (auto const& t : tables)
    EXPECT_EQ(value_of(t.kind, {t.x}, {1}, steps), t.want) << t.kind << " at " << t.x;

  // 1 - 2 t + 3 t^3 at t = 0.5 x
  EXPECT_DOUBLE_EQ(value_of(EXPRINFO_POLY, {2.0}, {0.5}, std::vector<double>{1, -2, 0, 3}), 2.0);
  // A polynomial without coefficients is the zero polynomial, not an error.
  EXPECT_EQ(value_of(EXPRINFO_POLY, {2.0}, {0.5}, std::vector<double>{}), 0.0);

  // Histogram: bins [0,1] and [2,3], the first needing 1 or 2 hits, the
  // second exactly 1.
  const iv bins{{0, 1}, {1, 2}, {2, 3}, {1, 1}};
  // The list alternates between a bin and its permitted number of hits. 0.5 and 0.7 make two hits
  // in the first bin and 2.5 makes one in the second, so both conditions hold.
  EXPECT_EQ(value_of(EXPRINFO_HISTOGRAM, {0.5, 2.5, 0.7}, {1, 1, 1}, bins), 1.0);
  // All three values fall into the first bin: three hits where at most two are allowed, and none
  // in the second.
  EXPECT_EQ(value_of(EXPRINFO_HISTOGRAM, {0.5, 0.6, 0.7}, {1, 1, 1}, bins), 0.0);

  // x^T Q x + b^T x with Q = [[1,2],[0,-1]], b = (3, 0).
  linalg::matrix<double> q(3, 2);
  // For n variables the matrix has n + 1 rows: the first n are Q and the last is b. Entries not
  // set here are expected to be 0.
  q(0, 0) = 1; q(0, 1) = 2; q(1, 1) = -1; q(2, 0) = 3;
  // With x = (2, 1) the terms are 1 * 4, 2 * 2 * 1, -1 * 1 and 3 * 2, which makes 13.
  EXPECT_EQ(value_of(EXPRINFO_QUAD, {2, 1}, {1, 1}, q), 2 * (2 + 2) - 1 + 6);
  // One row too many fails the product's size check.
  linalg::matrix<double> tall(4, 2);
  // The error comes from the linear algebra library and has its own type, so it would not be
  // caught as an api_exception.
  try {
    value_of(EXPRINFO_QUAD, {2, 1}, {1, 1}, tall);
    ADD_FAILURE();
  } catch (linalg::assertion const& e) {
    EXPECT_NE(std::string(e.what()).find("A.nrows() <= zz.size()"), std::string::npos) << e.what();
  }
}

TEST(double_value, edge_cases) {
  EXPECT_EQ(value_of(EXPRINFO_ALLDIFF, {1, 2, 3}, {1, 1, 1}, 0.5), 1.0);
  // 1 and 1.2 differ by only 0.2, less than the required 0.5, so they count as equal although the
  // numbers are different.
  EXPECT_EQ(value_of(EXPRINFO_ALLDIFF, {1, 1.2, 3}, {1, 1, 1}, 0.5), 0.0);
  // The condition 5 lies outside [0, 1], so the second child is not taken; as there is no third
  // one, the value is 0.
  EXPECT_EQ(value_of(EXPRINFO_IF, {5, 1}, {1, 1}, interval(0, 1)), 0.0);
  // Membership has three outcomes: 1 with all children strictly inside, 0 with one on the boundary
  // and none outside, and -1 as soon as one lies outside. Here 1 is an end of [0, 1].
  EXPECT_EQ(value_of(EXPRINFO_IN, {1, 0.5}, {1, 1}, iv{{0, 1}, {0, 1}}), 0.0);
  EXPECT_EQ(value_of(EXPRINFO_IN, {0.5, 0.5}, {1, 1}, iv{{0, 1}, {0, 1}}), 1.0);
  EXPECT_EQ(value_of(EXPRINFO_IN, {2, 0.5}, {1, 1}, iv{{0, 1}, {0, 1}}), -1.0);
  // The value is the number of a matching row. 9 lies in neither [0, 1] nor [2, 3], so the result
  // is the largest int.
  EXPECT_EQ(value_of(EXPRINFO_LEVEL, {9}, {1}, levels({{{0, 1}}, {{2, 3}}})), INT_MAX);
  // The infinite exponent selects the largest absolute value, max(3, 4) = 4, while exponent 2
  // gives the root of 9 + 16 = 25.
  EXPECT_EQ(value_of(EXPRINFO_NORM, {3, -4}, {1, 1}, inf), 4.0);
  EXPECT_DOUBLE_EQ(value_of(EXPRINFO_NORM, {3, -4}, {1, 1}, 2.0), 5.0);
  EXPECT_EQ(value_of(EXPRINFO_PROD, {0, NAN}, {1, 1}, 1.0), 0.0);  // stops at the zero
  EXPECT_EQ(value_of(EXPRINFO_ASQR, {1, 2, 3}, {1, 1, 1}, {}), 4.0 + 8.0);
  // A premise that does not hold makes the implication true, although 9 misses its own interval.
  // In the next line the premise 0.5 holds and the same 9 makes it false.
  EXPECT_EQ(value_of(EXPRINFO_IMPLIES, {5, 9}, {1, 1}, iv{{0, 1}, {0, 1}}), 1.0);
  EXPECT_EQ(value_of(EXPRINFO_IMPLIES, {0.5, 9}, {1, 1}, iv{{0, 1}, {0, 1}}), 0.0);
}

TEST(double_value, refused_kinds_name_themselves) {
  // Two sorts of refusal are kept apart by the error type: a number that is no known kind is a
  // programming error, a known kind without double evaluation is reported as not implemented.
  struct {
    int kind;
    const char* text;
    int type;
  } refused[] = {{-60, "func_evaluator: unknown function type -60", api_programming_error},
                 {-28, "func_evaluator: Complex Operations", api_not_implemented},
                 {EXPRINFO_LOOKUP, "func_evaluator: LOOKUP", api_not_implemented},
                 {EXPRINFO_SPLINE, "func_evaluator: SPLINE", api_not_implemented},
                 {EXPRINFO_EXPECTATION, "func_evaluator: EXPECTATION", api_not_implemented},
                 {EXPRINFO_INTEGRAL, "func_evaluator: INTEGRAL", api_not_implemented},
                 {-52, "func_evaluator: Matrix Operations", api_not_implemented},
                 {-55, "func_evaluator: Const Matrix Operations", api_not_implemented}};
  for (auto const& r : refused) {
    try {
      value_of(r.kind, {1.0}, {1}, 0.0);
      ADD_FAILURE() << r.kind << " was evaluated";
    } catch (api_exception const& e) {
      // The full text is compared, not a part of it, because it has to tell the caller which kind
      // was refused.
      EXPECT_EQ(std::string(e.what()), r.text);
      EXPECT_EQ(e.type(), r.type);
    }
  }
}

// sin(2) shared by two parents depends on no variable: the cache may only
// give it back once a step has written it.
TEST(double_cache, a_shared_constant_subexpression_is_computed_first) {
  model m;
  auto x0 = m.add_variable("", interval(-1, 1));
  auto x1 = m.add_variable("", interval(-1, 1));
  auto s = m.nary({m.constant(2.0)}, EXPRINFO_SIN);
  auto a = m.nary({s, x0}, EXPRINFO_SUM);
  auto b = m.nary({s, x1}, EXPRINFO_PROD);
  // The constraints make both parents reachable from the model's entry node, where the walk below
  // starts.
  m.add_constraint(a, interval(-5, 5));
  m.add_constraint(b, interval(-5, 5));
  // The zeros make a premature read visible: if sin(2) were taken from the cache before being
  // written, a would come out as 0.25 and b as 0.
  std::vector<double> cache(m.number_of_nodes(), 0.0);
  variable_indicator all(2);
  // Marks the half-open range from 0 up to but not including 2, that is, both variables.
  all.set(0, 2);
  const std::vector<double> x{0.25, 0.5};
  recursive_short_cut_walk(m.entry(), func_eval(x, &cache, m, &all));
  EXPECT_DOUBLE_EQ(cache[a->node_num], std::sin(2.0) + 0.25);
  EXPECT_DOUBLE_EQ(cache[b->node_num], std::sin(2.0) * 0.5);
}

// On every shared model: the cache filled at the known point, then one
// variable moved and only it marked changed, holds the values of a fresh
// walk at the new point.
TEST(double_cache, reuse_gives_the_values_of_a_fresh_walk) {
  ZEPH_SKIP_WITHOUT_GLOBALLIB();
  namespace fs = std::filesystem;
  const fs::path dir = testing::globallib_dir();
  for (auto const& e : fs::directory_iterator(dir)) {
    if (e.path().extension() != ".gms") continue;
    SCOPED_TRACE(e.path().stem().string());
    auto m = gams::read_model(e.path().string());
    // The known point is read from the file of the same name with the ending .inc and is stored in
    // the model as optimum 0.
    gams::read_known_optimum(*m, fs::path(e.path()).replace_extension(".inc").string());
    // A copy, because the loop below moves the point while the model keeps its own.
    std::vector<double> x = m->known_optima().at(0);
    const int n = static_cast<int>(x.size());
    variable_indicator all(n);
    all.set(0, n);
    std::vector<double> cache(m->number_of_nodes(), 0.0);
    // Records which cache entries have been written. It has to be handed to every later walk
    // together with the same cache; with new flags the evaluator could not tell a stored value
    // from the initial 0.
    auto written = std::make_shared<std::vector<char>>(m->number_of_nodes(), 0);
    recursive_short_cut_walk(m->entry(), func_eval(x, &cache, *m, &all, written));
    for (int j = 0; j < n; ++j) {
      // The moves add up, since x is not put back. Before each walk the cache therefore belongs to
      // a point that differs in variable j alone, which is what the indicator claims. A value left
      // stale in one round would also show up in later ones.
      x[static_cast<std::size_t>(j)] += 0.125;
      variable_indicator changed(n);
      changed.set(j, j + 1);
      recursive_short_cut_walk(m->entry(), func_eval(x, &cache, *m, &changed, written));
      // The comparison walk gets its own cache and its own flags and has every variable marked, so
      // it cannot take over anything from the walk under test.
      std::vector<double> fresh(m->number_of_nodes(), 0.0);
      auto fresh_written = std::make_shared<std::vector<char>>(m->number_of_nodes(), 0);
      recursive_short_cut_walk(m->entry(), func_eval(x, &fresh, *m, &all, fresh_written));
      for (unsigned k = 0; k < fresh.size(); ++k) {
        // Nodes that the fresh walk did not reach hold only the initial 0 and say nothing. NaN is
        // left out because it is unequal even to itself; a moved point may well leave a function's
        // domain.
        if ((*fresh_written)[k] && !std::isnan(fresh[k])) {
          // No tolerance is needed: reused or not, a value must come from the same operations on
          // the same numbers.
          ASSERT_EQ(cache[k], fresh[k]) << "node " << k << " after moving variable " << j;
        }
      }
    }
  }
}

}  // namespace
}  // namespace zeph
