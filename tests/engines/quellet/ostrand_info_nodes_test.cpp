// Node records of the info generator and the operations that build them:
// sums, scaling and products of forms with the triangular monomial index,
// the memo, univariate terms, products, max/min and the power rules.

#include <gtest/gtest.h>

#include <cmath>

#include "api/work_node.hpp"
#include "engines/quellet/ostrand_info.hpp"

namespace zeph {
namespace {

using zeph_im::ostrand_info;
using record = ostrand_info::node_info;
using sparse = linalg::sparse_vector<double>;
constexpr double inf = INFINITY;

// Three problem variables x_0, x_1, x_2 (graph nodes 2, 3, 4) with their
// records as the translation makes them, and one engine over the model.
struct fixture : ::testing::Test {
  // Members are destroyed in reverse order, so the engine goes before the node handle, node and
  // model it was built on.
  model m;
  ptr<model> handle{m};
  work_node node;
  ptr<work_node> node_handle{node};
  std::unique_ptr<ostrand_info> engine;
  std::unique_ptr<ostrand_info::info_constants> ic;

  // Also called directly by tests that need fresh tables. That replaces the engine and the
  // constants, so the counters start again, but the model stays and gains three more variables
  // each time.
  void SetUp() override {
    for (int j = 0; j < 3; ++j) m.add_variable("", interval(-1, 2));
    node.bind_model(handle);
    engine = std::make_unique<ostrand_info>(node_handle);
    ic = std::make_unique<ostrand_info::info_constants>(3, m.number_of_nodes(), 1, false);
    for (unsigned k = 0; k < 3; ++k) {
      record& r = ic->nodes[x(k)];
      // The variable number counts from 1 because 0 means that the record has none, while the
      // linear coefficients are indexed from 0.
      r.variable = k + 1;
      r.degree = 1;
      r.linear[static_cast<int>(k)] = 1.0;
      // The value is entered twice, by graph node and in the record, because operations may read
      // either place.
      ic->node_values[0][x(k)] = 1.0 + k;  // x = (1, 2, 3) at the optimum
      r.optimum_values[0] = 1.0 + k;
    }
  }
  // Gives the graph node number of a variable, which is what the engine's operations take, not the
  // variable index.
  unsigned x(unsigned k) const { return m.var(k)->node_num; }
  record& at(unsigned n) { return ic->nodes[n]; }
};

TEST(node_records, a_record_with_a_variable_stands_for_it_in_sums_and_products) {
  record v;
  // Number 3 is x_2, so both the sum and the product below find it at linear index 2.
  v.variable = 3;
  v.constant = 7;  // ignored: the record stands for x_2
  v.linear[0] = 4;
  record c;
  c.constant = 2;
  c.linear[0] = 1;
  c.degree = 1;
  const record sum = c + v;
  EXPECT_EQ(sum.constant, 2);
  EXPECT_EQ(sum.linear[0], 1);
  EXPECT_EQ(sum.linear[2], 1);
  // The sum is a new form, so it does not inherit the variable of its operand.
  EXPECT_EQ(sum.variable, 0u);

  const record square = v.multiply(v, 1, 1, 0, 0);  // x_2^2 at 2*3/2 + 2
  // Pairs i <= j are stored at j (j + 1) / 2 + i, which gives 3 + 2 = 5 for x_2 squared.
  EXPECT_EQ(square.constant, 0);
  EXPECT_EQ(square.quadratic.nnz(), 1);
  EXPECT_EQ(square.quadratic[5], 1.0);
  EXPECT_EQ(square.degree, 2u);

  record x1;
  x1.variable = 2;
  x1.optimum_values = sparse(1);
  x1.optimum_values[0] = 4.0;
  const record mixed = c.multiply(x1, 1, 1, 0, 0);  // (2 + x_0) x_1
  EXPECT_EQ(mixed.constant, 0);
  // The constant 2 of the first factor becomes the coefficient of x_1, and its own linear term
  // moves to the quadratic part.
  EXPECT_EQ(mixed.linear[1], 2);
  EXPECT_EQ(mixed.linear[0], 0);
  EXPECT_EQ(mixed.quadratic[1], 1.0);  // x_0 x_1 at 1*2/2 + 0
  EXPECT_EQ(mixed.degree, 2u);
  // (this + 1) * other at the optimum, this having no value there.
  EXPECT_EQ(c.multiply(x1, 1, 1, 1, 0).optimum_values[0], 4.0);

  // Scaling by zero keeps the stored entry and the degree, so neither tells whether the form is
  // really zero.
  const record zero = square * 0.0;
  EXPECT_EQ(zero.degree, 2u);
  EXPECT_EQ(zero.quadratic.nnz(), 1);
}

TEST(node_records, texts) {
  std::ostringstream os;
  // The fields are name, coefficient, shift, argument and result. A coefficient of 1 and a shift
  // of 0 are left out of the text, and -1 leaves just its sign.
  os << ostrand_info::unifun_info{"sin", 2, -0.5, 3, 7} << ' '
     << ostrand_info::unifun_info{"sin", 1, 0, 2, 5} << ' '
     << ostrand_info::unifun_info{"exp", -1, 2, 0, 1} << ' ' << ostrand_info::unifun_info{};
  EXPECT_EQ(os.str(), "sin(2x_3-0.5):=x_7 sin(x_2):=x_5 exp(-x_0+2):=x_1 (Empy Uni Func)");
  record r;
  r.variable = 5;
  EXPECT_EQ(r.print(), "(x_4:=0+[ Zero ]+[ Zero ]+[ Zero ])");

  ostrand_info::info_constants ic(3, 0, 0, false);
  // The position in this list is the triangular index, so x_0x_2 stands at 2 * 3 / 2 + 0 = 3.
  EXPECT_EQ(ic.monomial_names,
            (std::vector<std::string>{"x_0^2", "x_0x_1", "x_1^2", "x_0x_2", "x_1x_2", "x_2^2"}));
  EXPECT_EQ(ostrand_info::info_constants(1, 0, 0, false).monomial_names, std::vector<std::string>{"x_0^2"});
}

// The key consists of base node, power, coefficient and shift, and 0xffffffff means not found.
// Asking for power 0 returns the largest power stored for that base, coefficient and shift, not a
// node number.
TEST(node_records, memo_keeps_the_first_node_and_the_largest_power) {
  ostrand_info::info_constants ic(1, 1, 0, false);
  EXPECT_EQ(ic.find_var(0, 2, 1, 0), 0xffffffffu);
  ic.insert_var(4, -1, 10, 1, 0);
  ic.insert_var(4, -1, 11, 1, 0);
  EXPECT_EQ(ic.find_var(4, -1, 1, 0), 10u);
  ic.insert_var(4, 3, 12, 1, 0);
  ic.insert_var(4, 5, 13, 1, 0);
  // Inserting 4 after 5 must not lower the recorded maximum.
  ic.insert_var(4, 4, 14, 1, 0);
  EXPECT_EQ(ic.find_var(4, 0, 1, 0), 5u);
  // Another coefficient is another base, with no powers of its own.
  EXPECT_EQ(ic.find_var(4, 0, 2, 0), 0xffffffffu);
}

TEST_F(fixture, print_node_with_and_without_expansion) {
  const unsigned t = engine->new_imaginary_node(*ic);
  at(t).constant = 2;
  at(t).linear[0] = 1;
  at(t).linear[1] = -3;
  // Each expanded term is followed by a plus and a backspace, so on a terminal the next character
  // overwrites the plus. Both characters are part of the string.
  EXPECT_EQ(engine->print_node(*ic, t, true), "(2+x_0+\b-3x_1+\b)");
  engine->new_variable(*ic, t);
  EXPECT_EQ(engine->print_node(*ic, t), "(x_3)");
}

TEST_F(fixture, variables_are_given_once_and_end_a_pending_equation) {
  const unsigned t = engine->new_imaginary_node(*ic);
  // Sets up the state of a record whose equation was counted but not yet finished.
  at(t).equation = ++ic->eq_count;
  EXPECT_EQ(engine->new_variable(*ic, t), 3u);
  EXPECT_EQ(engine->new_variable(*ic, t), 3u);
  EXPECT_EQ(ic->var_count, 4u);
  // The equation number is given back once the node has a variable of its own.
  EXPECT_EQ(ic->eq_count, 0u);
  EXPECT_EQ(at(t).equation, 0u);
  // A fourth variable adds four products to the six there were, at the end, so that earlier
  // indices stay valid.
  EXPECT_EQ(std::vector<std::string>(ic->monomial_names.begin() + 6, ic->monomial_names.end()),
            (std::vector<std::string>{"x_0x_3", "x_1x_3", "x_2x_3", "x_3^2"}));
}

TEST_F(fixture, univariate_terms_are_memoised_with_their_values) {
  const unsigned first = engine->new_univariate("log", *ic, -1, x(1), 2, 1);
  const unsigned nodes = ic->node_count;
  // The same function, argument, coefficient and shift give the same node, and neither the node
  // count nor the term count grows.
  EXPECT_EQ(engine->new_univariate("log", *ic, -1, x(1), 2, 1), first);
  EXPECT_EQ(ic->node_count, nodes);
  EXPECT_EQ(ic->uni_count, 1u);
  EXPECT_DOUBLE_EQ(at(first).optimum_values[0], std::log(2 * 2.0 + 1));
  // Its argument may be a generated node: the value comes from its record.
  const unsigned inner = engine->new_univariate("exp", *ic, -1, first, 1, 0);
  // exp(log(2 * 2 + 1)) = 5.
  EXPECT_DOUBLE_EQ(at(inner).optimum_values[0], 5.0);
  try {
    engine->new_univariate("tan", *ic, -1, x(0), 1, 0);
    ADD_FAILURE();
  } catch (api_exception const& e) {
    EXPECT_STREQ(e.what(), "ostrand_info::new_univariate:Unknown function found!");
    EXPECT_EQ(e.type(), api_engine_error);
  }
}

TEST_F(fixture, sums_and_products) {
  const unsigned s = engine->new_imaginary_node(*ic);
  engine->node_sum(*ic, {}, s, {}, 4.5);
  EXPECT_EQ(at(s).constant, 4.5);
  EXPECT_EQ(at(s).range.inf(), -inf);  // generated: unbounded by the box rule

  for (unsigned factors = 2; factors <= 4; ++factors) {
    const unsigned t = engine->new_imaginary_node(*ic);
    // Counted after the target exists, so the difference covers intermediate nodes only.
    const unsigned before = ic->node_count;
    std::vector<unsigned> children{x(0), x(1), x(2), x(0)};
    children.resize(factors);
    engine->node_product(*ic, children, t, 2.0);
    // A form holds products of at most two variables, so each factor beyond the second needs an
    // intermediate node: none for two factors, two for four.
    EXPECT_EQ(ic->node_count - before, factors - 2) << factors << " factors";
    EXPECT_DOUBLE_EQ(at(t).optimum_values[0], factors == 2 ? 4.0 : 12.0);
  }
}

TEST_F(fixture, max_of_two_terms_has_two_slacks_and_one_complementarity) {
  const unsigned t = engine->new_imaginary_node(*ic);
  const unsigned vars = ic->var_count;
  // The constant -inf adds no operand. At x_0 = 1 and x_1 = 2 the maximum is 2 and the slacks are
  // 1 and 0, so their product vanishes.
  engine->node_max(*ic, {x(0), x(1)}, t, {1, 1}, -inf);
  EXPECT_EQ(ic->var_count - vars, 3u);  // z and two slacks
  EXPECT_EQ(ic->eq_count, 3u);
  EXPECT_EQ(at(t).optimum_values[0], 2.0);
  // Three terms: two pairs, each with its own complementarity.
  const unsigned u = engine->new_imaginary_node(*ic);
  // The coefficient -1 turns x_2 into -3, so the maximum over these terms and 0.5 is still 2.
  engine->node_max(*ic, {x(0), x(1), x(2)}, u, {1, 1, -1}, 0.5);
  EXPECT_EQ(ic->eq_count, 3u + 9u);
  EXPECT_EQ(at(u).optimum_values[0], 2.0);
}

TEST_F(fixture, integer_powers_reuse_partial_powers) {
  for (unsigned n : {0u, 1u}) {
    try {
      engine->intpower_node(*ic, x(0), -1, 1, 0, n);
      ADD_FAILURE();
    } catch (api_exception const& e) {
      EXPECT_STREQ(e.what(), "ostrand_info::get_power_node_num:Illegal power! (<2)");
    }
  }
  const unsigned square = engine->intpower_node(*ic, x(0), -1, 2, 1, 2);
  const unsigned target = engine->new_imaginary_node(*ic);
  // The memoised node is returned, yet the given target is filled as well: (2 x_0 + 1)^2 has the
  // coefficient 4 at x_0^2.
  EXPECT_EQ(engine->intpower_node(*ic, x(0), static_cast<int>(target), 2, 1, 2), square);
  EXPECT_EQ(at(target).quadratic[0], 4.0);
  const unsigned cube = engine->intpower_node(*ic, x(1), -1, 1, 0, 3);
  // The cube was built through the square, which stays available for later calls.
  EXPECT_NE(ic->find_var(x(1), 2, 1, 0), 0xffffffffu);
  EXPECT_EQ(ic->find_var(x(1), 3, 1, 0), cube);
  EXPECT_EQ(ic->find_var(x(1), 0, 1, 0), 3u);
  EXPECT_DOUBLE_EQ(at(cube).optimum_values[0], 8.0);
  const unsigned fifth = engine->intpower_node(*ic, x(2), -1, 1, 0, 5);
  EXPECT_DOUBLE_EQ(at(fifth).optimum_values[0], 243.0);
  EXPECT_DOUBLE_EQ(at(engine->intpower_node(*ic, x(2), -1, 1, 0, 4)).optimum_values[0], 81.0);
  EXPECT_NE(engine->intpower_node(*ic, x(1), -1, 1, 1, 3), cube);  // another shift, another chain
}

// What each exponent builds: generated variables, equations and log terms.
// Negative integers other than -1 multiply the memoised integer power, so
// that bases of either sign are right.
TEST_F(fixture, power_rules) {
  // The columns are the exponent and the expected increases in variables, equations and univariate
  // terms.
  struct {
    double p;
    unsigned variables, equations, logs;
  } rules[] = {{0, 0, 0, 0},  {1, 0, 0, 0},  {2, 0, 0, 0},  {0.5, 1, 1, 0}, {-1, 1, 1, 0},
               {-2, 2, 1, 0}, {-3, 3, 1, 0}, {2.5, 3, 1, 2}, {0.3, 3, 1, 2}};
  for (auto const& r : rules) {
    // Resets the counters, so the equation and term counts below can be compared as totals.
    SetUp();
    SCOPED_TRACE(r.p);
    const unsigned t = engine->new_imaginary_node(*ic);
    const unsigned vars = ic->var_count;
    engine->power_node(*ic, x(0), t, 2, 3, r.p);
    EXPECT_EQ(ic->var_count - vars, r.variables);
    EXPECT_EQ(ic->eq_count, r.equations);
    EXPECT_EQ(ic->uni_count, r.logs);
    // The base is 2 * 1 + 3 = 5, so the exponent -2 gives 0.04 and the exponent 0 gives 1.
    EXPECT_DOUBLE_EQ(at(t).optimum_values[0], std::pow(2 * 1.0 + 3, r.p));
  }
  SetUp();
  const unsigned t = engine->new_imaginary_node(*ic);
  engine->power_node(*ic, x(0), t, 2, 3, 1);
  // With exponent 1 the target is just the linear form 2 x_0 + 3.
  EXPECT_EQ(at(t).constant, 3);
  EXPECT_EQ(at(t).linear[0], 2);
  // Two general powers of one base share the base's log term.
  const unsigned a = engine->new_imaginary_node(*ic), b = engine->new_imaginary_node(*ic);
  engine->power_node(*ic, x(1), a, 1, 0, 1.5);
  engine->power_node(*ic, x(1), b, 1, 0, 2.5);
  // One shared logarithm and one exponential for each power make three terms; separate logarithms
  // would make four.
  EXPECT_EQ(ic->uni_count, 3u);
  EXPECT_EQ(ic->eq_count, 2u);
}

}  // namespace
}  // namespace zeph
