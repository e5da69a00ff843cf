// Small models read from text: the graph they give, the values their
// expressions take, and the messages bad files get.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>

#include "api/exceptions.hpp"
#include "platform/services/gams_reader.hpp"
#include "tests/support/model_point_eval.hpp"

namespace {

using zeph::model;
using zeph::gams::read_model_text;
// Stands for an open side: where the text sets no limit, the tests expect exactly this value at
// that end of the bounds.
constexpr double inf = std::numeric_limits<double>::infinity();

// The second argument is the name that messages put before the line number. The error cases look
// for texts such as "t.gms:3: unknown variable 'w'", so another name here breaks them.
std::unique_ptr<model> load(const std::string& body) { return read_model_text(body, "t.gms"); }

// Evaluates the nodes of the graph at x and picks the objective's by its node number. x follows
// the order of the model's variables, so an objective variable that was substituted away has no
// entry. For a maximized model the result is the negated value, as stored in the graph.
double objective_at(const model& m, const std::vector<double>& x) {
  return zeph::testing::point_values(m, x)[m.objective()->node_num];
}

// Row e1 reads -(x1^2 + 3*x2) + objvar = 0, which gives objvar = x1^2 + 3*x2. That expression
// becomes the objective, and both e1 and objvar leave the model: three variables become two, and
// two rows become one.
TEST(gams_reader, converted_objective_row_is_substituted_and_dropped) {
  auto m = load(R"(* header comment
Variables  x1,x2,objvar;
Positive Variables x1;
Equations  e1,e2;
e1..  - (sqr(x1) + 3*x2) + objvar =E= 0;
e2.. x1 + x2 =G= 1;
x2.lo = -2; x2.up = 5; x1.l = 0.5;
Model m / all /;
m.limrow=0; m.limcol=0;
$if NOT '%gams.u1%' == '' $include '%gams.u1%'
Solve m using NLP minimizing objvar;
)");
  ASSERT_EQ(m->number_of_variables(), 2u);
  // The remaining variables keep their order of declaration. The points and start levels below
  // rely on it: index 0 is x1, index 1 is x2.
  EXPECT_EQ(m->variable_names(), (std::vector<std::string>{"x1", "x2"}));
  ASSERT_EQ(m->constraints().size(), 1u);
  EXPECT_EQ(m->constraint_names()[0], "e2");
  EXPECT_EQ(m->objective_factor(), 1);
  EXPECT_EQ(m->objective_sense(), model::sense::minimize);
  // x1 + x2 in [1, inf): one sum node with both variables
  const auto& c = *m->constraints()[0];
  EXPECT_EQ(c.function_type, zeph::EXPRINFO_SUM);
  EXPECT_EQ(c.coeffs, (std::vector<double>{1.0, 1.0}));
  EXPECT_EQ(c.bounds.inf(), 1.0);
  EXPECT_EQ(c.bounds.sup(), inf);
  // bounds and start point of the variables
  EXPECT_EQ(m->var(0)->bounds.inf(), 0.0);
  EXPECT_EQ(m->var(1)->bounds.inf(), -2.0);
  EXPECT_EQ(m->var(1)->bounds.sup(), 5.0);
  // x2 is given no level, so its start value is 0.
  EXPECT_EQ(m->start_point(), (std::vector<double>{0.5, 0.0}));
  // At x1 = 2, x2 = 1 the substituted objective is 2^2 + 3*1 = 7. A sign lost while solving e1 for
  // objvar would show here.
  EXPECT_DOUBLE_EQ(objective_at(*m, {2.0, 1.0}), 4.0 + 3.0);
  // the objective is a sum of sqr(x1) and x2, not a copy wrapped in -(-...)
  EXPECT_EQ(m->objective()->function_type, zeph::EXPRINFO_SUM);
  EXPECT_EQ(m->objective()->n_children, 2u);
}

TEST(gams_reader, lexical_forms_of_scalar_files) {
  // text blocks, a '*' after blanks is a product, names and keywords in any
  // case, relations in lower case, numbers in every form, statements over
  // lines, several statements on a line
  auto m = load(R"($ontext
Variables ignored;
$offtext
$title anything
VARIABLES X1, Objvar;
equations E1;
e1.. objvar =e= 2
  * x1 + .5 + 1.e1 + 2E+0*
     X1;
x1.LO = -8.4E-18; X1.Up = 6e-6; x1.M = 1; e1.m = 0;
MODEL M / ALL /; m.limrow=0;
solve M using dnlp minimizing OBJVAR;)");
  // The one variable left is X1. "ignored" stands inside the text block and is not declared, and
  // the objective variable is recognized as the same name in its three spellings Objvar, objvar
  // and OBJVAR, so it is substituted away.
  ASSERT_EQ(m->number_of_variables(), 1u);
  // decimal bounds that are no doubles: the nearest double or the next one
  // outward
  EXPECT_LE(m->var(0)->bounds.inf(), -8.4e-18);
  EXPECT_GE(m->var(0)->bounds.inf(), std::nextafter(-8.4e-18, -inf));
  EXPECT_GE(m->var(0)->bounds.sup(), 6e-6);
  EXPECT_LE(m->var(0)->bounds.sup(), std::nextafter(6e-6, inf));
  // The terms are 2*1, .5, 1.e1 = 10 and 2E+0*1, together 14.5. The second line of e1 starts with
  // blanks and then '*'. Taken for a comment, it would leave "2 X1", which is no expression.
  EXPECT_DOUBLE_EQ(objective_at(*m, {1.0}), 2 + 0.5 + 10 + 2);
}

TEST(gams_reader, objective_variable_kept_when_bounded_or_used_elsewhere) {
  // Dropping a bounded objective variable would drop its bounds.
  auto bounded = load(R"(Variables x, z; Equations e1;
e1.. z - x*x =E= 0; z.lo = 1;
Model m / all /; Solve m using NLP minimizing z;)");
  // The row stays together with the variable, since it is what ties z to x*x. The objective is
  // then the variable node z itself, and z.lo = 1 still limits it.
  EXPECT_EQ(bounded->number_of_variables(), 2u);
  EXPECT_EQ(bounded->constraints().size(), 1u);
  EXPECT_EQ(bounded->objective()->function_type, zeph::EXPRINFO_VARIABLE);

  // Here z has no bounds, but e2 uses it as well as e1. Substitution does not take place, and both
  // variables and both rows stay.
  auto used = load(R"(Variables x, z; Equations e1, e2;
e1.. z - x =E= 0; e2.. z + x =L= 3;
Model m / all /; Solve m using NLP minimizing z;)");
  EXPECT_EQ(used->number_of_variables(), 2u);
  EXPECT_EQ(used->constraints().size(), 2u);
}

// The solve statement names the objective before the model type, the other way round from most
// texts here, and must be read the same.
TEST(gams_reader, maximization_negates_and_records_the_sense) {
  auto m = load(R"(Variables x, objvar; Equations e1;
e1.. objvar =E= 2*x - sqr(x);
x.lo = -1; x.up = 3;
Model m / all /; Solve m maximizing objvar using NLP;)");
  // The factor stays 1 for a maximized model. The change of sign sits in the objective's
  // expression and the direction in objective_sense(), so code that reports a value to the user
  // has to negate it back.
  EXPECT_EQ(m->objective_factor(), 1);
  EXPECT_EQ(m->objective_sense(), model::sense::maximize);
  EXPECT_EQ(m->constraints().size(), 0u);
  // the model minimizes -(2x - x^2)
  EXPECT_DOUBLE_EQ(objective_at(*m, {1.0}), -1.0);
  // At x = 3, 2x - x^2 = 6 - 9 = -3, and the negated objective is 3.
  EXPECT_DOUBLE_EQ(objective_at(*m, {3.0}), 3.0);
}

TEST(gams_reader, cns_has_no_objective_and_may_end_without_semicolon) {
  auto m = load("Variables x; Equations e; e.. x*x =E= 2;\nModel m / all /;\nSolve m using CNS");
  // A factor of 0 marks a model without an objective. The solve statement here names none, and its
  // text ends right after CNS.
  EXPECT_EQ(m->objective_factor(), 0);
  ASSERT_EQ(m->constraints().size(), 1u);
  // The constant right side of the row becomes its bounds, and the constraint's node is x*x alone.
  EXPECT_EQ(m->constraints()[0]->bounds.inf(), 2.0);
}

TEST(gams_reader, free_rows_are_left_out_with_their_domains) {
  // An =N= row relates nothing: kept, log(x - 10) would make every x in
  // [0, 5] infeasible by its domain.
  auto m = load(R"(Variables x, z; Equations e1, e2, e3;
e1.. z =E= sqr(x - 2); e2.. log(x - 10) + x =N= 0; e3.. z + sqrt(x - 10) =N= 1;
x.lo = 0; x.up = 5;
Model m / all /; Solve m using NLP minimizing z;)");
  // e1 is not substituted here although it defines z: the row remains as the single constraint,
  // while the two =N= rows are gone.
  ASSERT_EQ(m->constraints().size(), 1u);
  // Goes from the constraint's node number to its index through node_to_constraint() and then to
  // its name, so the test also checks that this map agrees with the rows that were kept.
  EXPECT_EQ(m->constraint_names()[m->node_to_constraint().at(m->constraints()[0]->node_num)], "e1");
  // Looks through the whole graph and not just the constraints: a log or sqrt node left behind
  // without a row would still bring in its domain.
  for (unsigned k = 0; k < m->number_of_nodes(); ++k) {
    EXPECT_NE(m->node(k).function_type, zeph::EXPRINFO_LOG);
    EXPECT_NE(m->node(k).function_type, zeph::EXPRINFO_SQRT);
  }
}

TEST(gams_reader, equal_subexpressions_are_one_node) {
  auto m = load(R"(Variables x, y, objvar; Equations e1, e2, e3;
e1.. objvar =E= exp(x*y) + sqr(x*y);
e2.. exp(x*y) =L= 4;
e3.. x*y =G= -1;
Model m / all /; Solve m using NLP minimizing objvar;)");
  // The text writes x*y four times and exp(x*y) twice. Each comparison below adds 1 for a match,
  // so a count of 1 shows that repeated expressions share a node across the objective and the
  // rows.
  unsigned products = 0, exps = 0;
  for (unsigned i = 0; i < m->number_of_nodes(); ++i) {
    products += m->node(i).function_type == zeph::EXPRINFO_PROD;
    exps += m->node(i).function_type == zeph::EXPRINFO_EXP;
  }
  EXPECT_EQ(products, 1u);
  EXPECT_EQ(exps, 1u);
  // the product node has three parents (exp, sqr, and the entry as constraint e3)
  const auto& prod = *m->constraints()[1];
  // e1 went into the objective, so the constraints are e2 and e3, and index 1 is e3. That row is
  // the shared product itself and not a copy, which is why its lower bound -1 lies on the same
  // node that exp and sqr use.
  EXPECT_EQ(prod.function_type, zeph::EXPRINFO_PROD);
  EXPECT_EQ(prod.n_parents, 3u);
  EXPECT_EQ(prod.bounds.inf(), -1.0);
  EXPECT_TRUE(prod.var_indicator.test(0) && prod.var_indicator.test(1));
}

// (2^53 - 1)*3 = 3*2^53 - 3 is odd and above 2^53, where doubles are even numbers, so folding it
// would change the model. 2*4 = 8 is exact and carries no such loss.
TEST(gams_reader, inexact_constant_folding_keeps_constant_nodes) {
  // (2^53 - 1) * 3 is no double: the factor 3 stays a node.
  auto m = load(R"(Variables x, objvar; Equations e1;
e1.. objvar =E= 9007199254740991*3*x + 2*4*x;
Model m / all /; Solve m using NLP minimizing objvar;)");
  // The expected value is itself rounded. EXPECT_DOUBLE_EQ allows four units in the last place, so
  // this line checks only the size of the result, and the search for the node 3 below checks that
  // nothing was rounded on reading.
  EXPECT_DOUBLE_EQ(objective_at(*m, {1.0}), 9007199254740991.0 * 3 + 8.0);
  bool found_three = false;
  for (unsigned i = 0; i < m->number_of_nodes(); ++i) {
    const auto& n = m->node(i);
    if (n.function_type == zeph::EXPRINFO_CONSTANT && n.params.nd() == 3.0) found_three = true;
  }
  EXPECT_TRUE(found_three);
}

// One expression with the value it must take at a point. The test puts it on the right side of the
// row that defines objvar, so it becomes the objective, and the point needs values for x and y
// only.
struct value_case {
  const char* expression;
  std::vector<double> point;  // x, y
  double expected;
};

class gams_expression_values : public ::testing::TestWithParam<value_case> {};

// y is declared positive and x is free, which matters for powers: the reader may treat a base
// differently when its bounds rule out negative values. The bounds do not limit the evaluation, so
// arctan2 can be tried at y = -2.5.
TEST_P(gams_expression_values, evaluate_to_the_gams_meaning) {
  const value_case& c = GetParam();
  auto m = load(std::string("Variables x, y, objvar; Positive Variables y; Equations e1;\n"
                            "e1.. objvar =E= ") +
                c.expression + ";\nModel m / all /; Solve m using NLP minimizing objvar;");
  // The tolerance is absolute up to a size of 1 and relative above it: for the expected 15.000006
  // of the last case it is about 1.5e-11.
  EXPECT_NEAR(objective_at(*m, c.point), c.expected, 1e-12 * std::max(1.0, std::fabs(c.expected)))
      << c.expression;
}

// With x below y, the difference x - y is negative and min, max and ifThen have distinct results
// to choose from. Swapped, {y0, x0} makes rel_lt(x, y) false, so the third argument y = 0.7 is
// taken. {x0, x0} tests the relations at equality: rel_ge holds, rel_gt and rel_ne do not.
const double x0 = 0.7, y0 = 2.5;
INSTANTIATE_TEST_SUITE_P(
    table, gams_expression_values,
    ::testing::Values(
        value_case{"x + y - 3", {x0, y0}, x0 + y0 - 3},
        value_case{"-(x - y)*2", {x0, y0}, -(x0 - y0) * 2},
        value_case{"2*x*y/3/x", {x0, y0}, 2 * x0 * y0 / 3 / x0},
        value_case{"1/(x*y)", {x0, y0}, 1 / (x0 * y0)},
        value_case{"sqr(x - 1)", {x0, y0}, (x0 - 1) * (x0 - 1)},
        value_case{"sqrt(y)", {x0, y0}, std::sqrt(y0)},
        value_case{"exp(2*x + 1)", {x0, y0}, std::exp(2 * x0 + 1)},
        value_case{"log(y)", {x0, y0}, std::log(y0)},
        value_case{"log10(y)", {x0, y0}, std::log10(y0)},
        value_case{"sin(x) + cos(y)", {x0, y0}, std::sin(x0) + std::cos(y0)},
        value_case{"tan(x)", {x0, y0}, std::tan(x0)},
        value_case{"arctan(x)", {-x0, y0}, std::atan(-x0)},
        value_case{"arctan2(x, y)", {x0, -y0}, std::atan2(x0, -y0)},
        value_case{"abs(x - y)", {x0, y0}, std::fabs(x0 - y0)},
        value_case{"min(x, 0.5, y)", {x0, y0}, 0.5},
        value_case{"max(x, y)", {x0, y0}, y0},
        value_case{"power(x, 3)", {-x0, y0}, -x0 * x0 * x0},
        value_case{"power(x, -2)", {-x0, y0}, 1 / (x0 * x0)},
        value_case{"y**3", {x0, y0}, y0 * y0 * y0},
        value_case{"y**(-3.55)", {x0, y0}, std::pow(y0, -3.55)},
        value_case{"0.99**y", {x0, y0}, std::pow(0.99, y0)},
        value_case{"(y + 1)**x", {x0, y0}, std::pow(y0 + 1, x0)},
        value_case{"x**2", {x0, y0}, x0 * x0},
        value_case{"ifThen(rel_lt(x, y), x, y)", {x0, y0}, x0},
        value_case{"ifThen(rel_lt(x, y), x, y)", {y0, x0}, x0},
        value_case{"ifThen(rel_ge(x, y), 1, 2)", {x0, x0}, 1},
        value_case{"ifThen(rel_ne(x, y), 1, 2)", {x0, x0}, 2},
        value_case{"ifThen(rel_gt(x, y), 1, 2)", {x0, x0}, 2},
        value_case{"ifThen(x, 1, 2)", {0.0, y0}, 2},
        value_case{"ifThen(1, x, y)", {x0, y0}, x0},
        value_case{"eps + 1.5E+1 + 6e-6", {x0, y0}, 15 + 6e-6}));

TEST(gams_reader, power_of_a_possibly_negative_base_stays_a_real_power) {
  // x**3 is undefined for x < 0 in GAMS; an integer power would extend it.
  auto m = load(R"(Variables x, objvar; Equations e1;
e1.. objvar =E= x**3;
Model m / all /; Solve m using NLP minimizing objvar;)");
  // The kind of node depends on the bounds of the base. x is free here and may be negative, so the
  // real power stays; with x declared positive below, both powers agree and the integer power with
  // exponent 3 is used.
  EXPECT_EQ(m->objective()->function_type, zeph::EXPRINFO_POW);
  auto pos = load(R"(Variables x, objvar; Positive Variables x; Equations e1;
e1.. objvar =E= x**3;
Model m / all /; Solve m using NLP minimizing objvar;)");
  EXPECT_EQ(pos->objective()->function_type, zeph::EXPRINFO_IPOW);
  EXPECT_EQ(pos->objective()->params.nn(), 3);
}

// Constructs of hand-written scalar models: each small file against the
// bounds, start point and objective it must give.
struct construct_case {
  const char* name;
  const char* text;
  // Both ends are compared exactly, without a tolerance, so a case needs bounds whose values are
  // doubles, such as -418.5*10 = -4185.
  zeph::interval x_bounds;
  double x_start;
  double objective_at_x1;  // objective at x = 1
};

class gams_hand_written : public ::testing::TestWithParam<construct_case> {};

// Each text must define z by one row that can be substituted, so that x is the only variable left.
// The check for this is an ASSERT because the lines after it index variable 0 and evaluate at a
// point with one value.
TEST_P(gams_hand_written, is_read_as_gams_means_it) {
  const construct_case& c = GetParam();
  auto m = load(c.text);
  ASSERT_EQ(m->number_of_variables(), 1u) << c.name;
  EXPECT_EQ(m->var(0)->bounds.inf(), c.x_bounds.inf()) << c.name;
  EXPECT_EQ(m->var(0)->bounds.sup(), c.x_bounds.sup()) << c.name;
  EXPECT_DOUBLE_EQ(m->start_point()[0], c.x_start) << c.name;
  EXPECT_NEAR(objective_at(*m, {1.0}), c.objective_at_x1, 1e-12) << c.name;
}

// A macro and not a constant, because adjacent string literals are joined only when both are
// literals. The newline at its start ends the line before it, which a case ending in a $if line
// needs: otherwise the Model statement would belong to that line.
#define HW_TAIL "\nModel m / all /;\nSolve m using NLP minimizing z;\n"
const double pi = std::numbers::pi;
// Some cases depend on the order of statements. In the second, c = 2*(-3) + 1 = -5, so z at x = 1
// is -5 + 2 = -3. In the third, p = 4 comes after the equation and still gives 4. With $set, the
// bounds become [5, 6] while the start level stays 0: it is not moved into the bounds. The names
// hold blanks and commas, which test names may not, so the cases are named by index.
INSTANTIATE_TEST_SUITE_P(
    table, gams_hand_written,
    ::testing::Values(
        construct_case{"scalar with a value, used in an equation",
                       "Scalar PI / 3.14159265359 /;\nVariables x, z; Equations e;\ne.. z =E= PI*x;" HW_TAIL,
                       {-inf, inf}, 0.0, 3.14159265359},
        construct_case{"scalars list, text, default 0, assignment from other scalars",
                       "Scalars a 'first' / 2 /, b / -3 /, c;\nc = a*b + 1;\nVariables x, z; Equations e;\n"
                       "e.. z =E= c*x + a;\nx.lo = c; x.up = a;" HW_TAIL,
                       {-5.0, 2.0}, 0.0, -3.0},
        construct_case{"parameter keyword, assignment after use in an equation takes the last value",
                       "Parameter p / 1 /;\nVariables x, z; Equations e;\ne.. z =E= p*x;\np = 4;" HW_TAIL,
                       {-inf, inf}, 0.0, 4.0},
        construct_case{"bounds from constant expressions; level from 2/3*pi",
                       "Variables x, z; Equations e;\ne.. z =E= x;\nx.lo = -418.5*10; x.up = 2**3 - 1;\n"
                       "x.l = 2/3*pi;" HW_TAIL,
                       {-4185.0, 7.0}, 2.0 / 3.0 * pi, 1.0},
        construct_case{"predefined pi in an equation",
                       "Variables x, z; Equations e;\ne.. z =E= sin(pi*x/2);" HW_TAIL, {-inf, inf}, 0.0, 1.0},
        construct_case{"dollar control: title, listing, text block, comment",
                       "$title A hand-written model\n$offlisting\n$ontext\nx.lo = 99;\n$offtext\n"
                       "* a comment\nVariables x, z; Equations e;\ne.. z =E= x;" HW_TAIL,
                       {-inf, inf}, 0.0, 1.0},
        construct_case{"a $goto skips its block: no bound, no level, no equation from it",
                       "Variables x, z; Equations e;\ne.. z =E= x;\n$if not set withbounds $goto nobounds\n"
                       "x.lo = 5; x.up = 6;\nx.l = 5.5;\n$label nobounds\nx.l = 1;" HW_TAIL,
                       {-inf, inf}, 1.0, 1.0},
        construct_case{"$set makes $if set true; a true $if carries code",
                       "$set withbounds 1\nVariables x, z; Equations e;\ne.. z =E= x;\n"
                       "$if not set withbounds $goto nobounds\nx.lo = 5;\n$label nobounds\n"
                       "$if '%withbounds%' == '1' x.up = 6;" HW_TAIL,
                       {5.0, 6.0}, 0.0, 1.0},
        construct_case{"level assignments never change bounds",
                       "Positive Variables x; Variables z; Equations e;\ne.. z =E= x;\nx.l = -3; x.l = 7;" HW_TAIL,
                       {0.0, inf}, 7.0, 1.0},
        construct_case{"option and display statements; $exit ends the file",
                       "option nlp = conopt;\nVariables x, z; Equations e;\ne.. z =E= x;" HW_TAIL
                       "display x.l;\n$exit\nthis is not read",
                       {-inf, inf}, 0.0, 1.0}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(gams_reader, inexact_constant_bounds_are_rounded_outward) {
  // 2/3*pi is no double: the lower bound lies below it, the upper above it.
  auto m = load("Variables x, z; Equations e; e.. z =E= x;\nx.lo = 2/3*pi; x.up = 2/3*pi;" HW_TAIL);
  // Both bounds come from the same expression, yet the ends differ: each is rounded away from the
  // inside. The limit of 1e-14 on the width keeps the enclosure to a few steps between doubles,
  // which are about 4.4e-16 apart near 2.09.
  const zeph::interval b = m->var(0)->bounds;
  const double exact = 2.0 / 3.0 * pi;
  EXPECT_LT(b.inf(), b.sup());
  EXPECT_LE(b.inf(), exact);
  EXPECT_GE(b.sup(), exact);
  EXPECT_LT(b.sup() - b.inf(), 1e-14);
  // x.fx sets both bounds at once. Since 0.1*3 cannot be formed exactly in doubles, the variable
  // becomes a narrow interval around 0.3 and not a single point.
  auto fixed = load("Variables x, z; Equations e; e.. z =E= x;\nx.fx = 0.1*3;" HW_TAIL);
  EXPECT_LT(fixed->var(0)->bounds.inf(), fixed->var(0)->bounds.sup());
  EXPECT_LE(fixed->var(0)->bounds.inf(), 0.3);
  EXPECT_GE(fixed->var(0)->bounds.sup(), 0.3);
  // an exact product stays one number
  auto exact_fx = load("Variables x, z; Equations e; e.. z =E= x;\nx.fx = 0.5*3;" HW_TAIL);
  // 0.5, 3 and their product 1.5 are all doubles, so nothing is widened and the fixed variable has
  // equal bounds.
  EXPECT_EQ(exact_fx->var(0)->bounds.inf(), 1.5);
  EXPECT_EQ(exact_fx->var(0)->bounds.sup(), 1.5);
}

TEST(gams_reader, pi_bounds_and_enters_rows_by_its_enclosure) {
  // The nearest double to pi lies below it: an enclosure's upper end must
  // lie strictly above that double.
  auto m = load("Variables x, z; Equations e; e.. z =E= pi*x;\nx.lo = pi; x.up = pi;" HW_TAIL);
  EXPECT_LE(m->var(0)->bounds.inf(), pi);
  EXPECT_GT(m->var(0)->bounds.sup(), pi);
  // in a row, pi is built of kinds every evaluator differentiates through
  for (unsigned i = 0; i < m->number_of_nodes(); ++i) EXPECT_NE(m->node(i).function_type, zeph::EXPRINFO_ATAN2);
  // However the row builds pi out of nodes, its value at x = 2 must agree with 2*pi to within four
  // units in the last place.
  EXPECT_DOUBLE_EQ(objective_at(*m, {2.0}), 2 * pi);
}

struct error_case {
  const char* text;
  // A part of the message, not all of it. Cases that also check the place include the
  // "t.gms:LINE:" in front.
  const char* message;
};

class gams_bad_input : public ::testing::TestWithParam<error_case> {};

// Uses try and catch because both the type code and the text of the exception are checked. An
// exception of another class is not caught here and fails the test.
TEST_P(gams_bad_input, is_refused_with_place_and_reason) {
  const error_case& c = GetParam();
  try {
    load(c.text);
    FAIL() << "accepted: " << c.text;
  } catch (const zeph::api_exception& e) {
    EXPECT_EQ(e.type(), zeph::api_data_error);
    EXPECT_THAT(e.what(), ::testing::HasSubstr(c.message));
  }
}

// Begins with a newline, so the statements under test keep their own line numbers and the closing
// Model and Solve come on the line after them.
#define SOLVE "\nModel m / all /; Solve m using NLP minimizing z;"
INSTANTIATE_TEST_SUITE_P(
    table, gams_bad_input,
    ::testing::Values(
        error_case{"Variables x, z; Equations e; e.. z =E= x +* 2;" SOLVE, "t.gms:1: expected a number"},
        error_case{"Variables x, z;\nEquations e;\ne.. z =E= w;" SOLVE, "t.gms:3: unknown variable 'w'"},
        error_case{"Variables x, z; Equations e; e.. z =E= errorf(x);" SOLVE,
                   "function 'errorf' is not supported"},
        error_case{"Variables x, z; Equations e; e.. z =E= sqrt(x, 2);" SOLVE,
                   "function 'sqrt' takes 1 argument, not 2"},
        error_case{"Variables x, z; Equations e; e.. z =E= power(x, 0.5);" SOLVE,
                   "exponent of 'power' must be an integer"},
        error_case{"Variables x, z; Equations e; e.. z =E= x/0;" SOLVE, "division by zero"},
        error_case{"Variables x, z; Equations e; e.. z =E= x;\nx.lo = 3;\nx.up = 2;" SOLVE,
                   "t.gms:3: bounds of 'x' are inconsistent"},
        error_case{"Variables x, z; Equations e; e.. z =E= x; x.lo = NA;" SOLVE, "not a number"},
        error_case{"Variables x, z; Binary Variables x; Equations e; e.. z =E= x;" SOLVE,
                   "Binary variables are not supported"},
        error_case{"Variables x, z; Integer Variables x;" SOLVE, "Integer variables are not supported"},
        error_case{"Variables x, z; Equations e, f; e.. z =E= x;" SOLVE,
                   "equation 'f' is declared but not defined"},
        error_case{"Variables x, z; Equations e; e.. z =E= x; e.. z =E= 1;" SOLVE, "defined twice"},
        error_case{"Variables x, z; Equations e; e.. z =E= x; y.lo = 1;" SOLVE, "unknown name 'y'"},
        error_case{"Variables x, z; Equations e; e.. z =E= x; x.foo = 1;" SOLVE, "unknown attribute 'foo'"},
        error_case{"$include other.gms\nVariables x;", "t.gms:1: $include is not supported"},
        error_case{"Variables x, z; Equations e; e.. z =E= x;\nModel m / all /;\nSolve m using MINLP minimizing z;",
                   "t.gms:3: model type 'MINLP' is not supported"},
        error_case{"Variables x, z; Equations e; e.. z =E= x;\nModel m / all /;", "no solve statement"},
        error_case{"Variables x, z; Equations e; e.. z =E= x ? 1;" SOLVE, "unexpected character '?'"},
        error_case{"Variables x, z; Equations e; e.. z =E= 1e999;" SOLVE, "out of range"},
        error_case{"Variables x, z; Equations e; e.. z =E= rel_le(x, 1);" SOLVE, "only supported as the condition"},
        error_case{"Variables x, z; Equations e; e.. z =E= x =E= 1;" SOLVE, "expected ';'"},
        error_case{"Variables x, z; Equations e; e.. z =E= x;\nx.fx = inf;" SOLVE,
                   "t.gms:2: lower bound of 'x' is +inf: no finite value is left"},
        error_case{"Variables x, z; Equations e; e.. z =E= x;\nx.lo = inf;" SOLVE,
                   "t.gms:2: lower bound of 'x' is +inf"},
        error_case{"Variables x, z; Equations e; e.. z =E= x;\nx.up = -inf;" SOLVE,
                   "t.gms:2: upper bound of 'x' is -inf"},
        error_case{"Variables x,\n x, z; Equations e; e.. z =E= x;" SOLVE, "t.gms:2: variable 'x' is declared twice"},
        error_case{"Scalar a / 1 /, a / 2 /;", "t.gms:1: scalar 'a' is declared twice"},
        error_case{"Parameter p(i) / 1 /;", "t.gms:1: indexed parameter 'p' is not supported"},
        error_case{"Set i / 1*3 /;", "t.gms:1: 'Set' is not supported: the model must be in scalar form"},
        error_case{"Variables x, z; Equations e; e.. z =E= x;\nx.lo = z + 1;" SOLVE,
                   "t.gms:2: 'z' is a variable: a constant is expected here"},
        error_case{"Variables x, z; Equations e; e.. z =E= x;\nx.lo = log(-1);" SOLVE,
                   "t.gms:2: the value of the expression is undefined"},
        error_case{"Variables x, z; Equations e; e.. z =E= x;\nx = 3;" SOLVE, "t.gms:2: 'x' is a variable"},
        error_case{"Variables x, z; Equations e; e.. z =E= mod(x, 2);" SOLVE, "function 'mod' is not supported"},
        error_case{"$goto there\nVariables x;", "t.gms:1: $goto there has no $label there after it"},
        error_case{"Variables x;\n$if exist other.gms $include other.gms", "t.gms:2: $if condition 'exist'"},
        error_case{"$eolcom #\nVariables x; # free", "t.gms:1: $eolcom is not supported"},
        error_case{"Variables x;\n$ifThen.a set x\nx.lo = 1;\n$endIf.a", "t.gms:2: $ifthen is not supported"},
        error_case{"$ontext\nVariables x;", "t.gms:1: $ontext without $offtext"}));

// A parser that recurses once per level could exhaust the stack at this depth, which would end the
// process instead of raising an exception that can be caught.
TEST(gams_reader, deep_nesting_is_refused_not_overflowing) {
  std::string deep(100000, '(');
  deep += "x" + std::string(100000, ')');
  EXPECT_THROW(load("Variables x, z; Equations e; e.. z =E= " + deep + ";" SOLVE), zeph::api_exception);
  std::string powers = "x";
  // This text has no parentheses at all: a chain of 100000 powers must be refused in the same way.
  for (int i = 0; i < 100000; ++i) powers += "**x";
  EXPECT_THROW(load("Variables x, z; Equations e; e.. z =E= " + powers + ";" SOLVE), zeph::api_exception);
}

// Each assignment uses the value of the one before. If a kept its expression instead of a value,
// it would be 5000 levels deep by the time x.lo reads it.
TEST(gams_reader, long_chains_of_scalar_assignments_stay_one_value) {
  std::string exact = "Scalar a / 0 /;\n", inexact = "Scalar a / 1 /;\n";
  for (int i = 0; i < 5000; ++i) {
    exact += "a = a + 1;\n";
    inexact += "a = a * 1.001;\n";
  }
  const std::string rest = "Variables x, z; Equations e; e.. z =E= x;\nx.lo = a;" SOLVE;
  // Every sum on the way to 5000 is a whole number and so a double, which is why the bound is
  // compared exactly.
  EXPECT_EQ(load(exact + rest)->var(0)->bounds.inf(), 5000.0);
  // 1.001^5000 = 148.0...: each step widens the enclosure by a rounding or two.
  const double lo = load(inexact + rest)->var(0)->bounds.inf();
  // At two roundings a step, 5000 steps add up to a relative error of roughly 2e-12, well inside
  // the 1e-9 allowed.
  EXPECT_NEAR(lo, std::pow(1.001, 5000), 1e-9 * lo);
}

// The same model with each way of ending its lines, and with a UTF-8
// byte-order mark: read alike, and an error placed on the same line.
struct text_form {
  const char* name;
  // Put once before the first line: nothing, or the three bytes of the byte-order mark, which must
  // not be read as part of "Variables".
  const char* start;
  const char* line_end;
};

class gams_text_forms : public ::testing::TestWithParam<text_form> {};

TEST_P(gams_text_forms, read_alike_with_the_same_line_numbers) {
  const text_form& f = GetParam();
  // Adds the line end after every line, the last one included, so the forms differ only in these
  // bytes and in the start.
  auto as_written = [&f](const std::vector<std::string>& lines) {
    std::string text = f.start;
    for (const std::string& line : lines) text += line + f.line_end;
    return text;
  };
  std::vector<std::string> lines = {"Variables x, z;", "Equations e;", "", "e.. z =E= x;", "x.lo = 2;",
                                    "Model m / all /;", "Solve m using NLP minimizing z;"};
  auto m = load(as_written(lines));
  EXPECT_EQ(m->var(0)->bounds.inf(), 2.0) << f.name;
  lines[3] = "e.. z =E= w;";
  try {
    load(as_written(lines));
    FAIL() << f.name << ": accepted";
  } catch (const zeph::api_exception& e) {
    EXPECT_THAT(e.what(), ::testing::HasSubstr("t.gms:4: unknown variable 'w'")) << f.name;
  }
}

INSTANTIATE_TEST_SUITE_P(table, gams_text_forms,
                         ::testing::Values(text_form{"LF", "", "\n"}, text_form{"CR LF", "", "\r\n"},
                                           text_form{"CR", "", "\r"}, text_form{"mark, LF", "\xEF\xBB\xBF", "\n"},
                                           text_form{"mark, CR", "\xEF\xBB\xBF", "\r"}),
                         [](const auto& info) { return "form" + std::to_string(info.index); });

// A file is read in pieces of 4 MB, a small regular file in one of its own
// size: files on either side of a piece's size, and of two pieces, hold the
// same model, its last line (the bound of x) read whole.
TEST(gams_reader, files_of_every_size_read_whole) {
  // The bound comes last, even after the Solve statement, so a text cut short at its end would
  // lose it and fail the check on x.
  const std::string model_text =
      "Variables x, z;\nEquations e;\ne.. z =E= x;\nModel m / all /;\nSolve m using NLP minimizing z;\nx.lo = 2;\n";
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "zeph_reader_sizes.gms";
  // 2^22 = 4194304 bytes. The sizes below test the borders only while this equals the size of the
  // pieces the reader uses.
  constexpr std::size_t piece = std::size_t{1} << 22;
  // The text has 101 bytes and sits at the end of the file. With piece + 1 bytes only its final
  // newline falls into the second piece. With 2 * piece + 7 the border cuts the last line between
  // "x.l" and "o = 2;", so the pieces must be joined before names are read.
  for (std::size_t size : {model_text.size(), piece - 1, piece, piece + 1, 2 * piece + 7}) {
    std::string padding(size - model_text.size(), ' ');
    // Ends the run of blanks so that the model starts on a line of its own. The first size leaves
    // no padding, and back() may not be called on an empty string.
    if (!padding.empty()) padding.back() = '\n';
    // The stream is a temporary that is closed at the end of this statement, so the size check and
    // the reader see the whole file. Binary mode keeps each '\n' one byte, which the exact sizes
    // need.
    std::ofstream(path, std::ios::binary) << padding << model_text;
    ASSERT_EQ(std::filesystem::file_size(path), size);
    auto m = zeph::gams::read_model(path.string());
    EXPECT_EQ(m->var(0)->bounds.inf(), 2.0) << size << " bytes";
  }
  std::filesystem::remove(path);
}

// A file whose size the system gives as 0 while it has text (/proc) is read
// whole, past the size it gave: its first line, "Name:", is no model, and the
// error names the file and the character after the name.
TEST(gams_reader, a_file_longer_than_its_given_size_is_read_whole) {
  const std::string path = "/proc/self/status";
  // The test has a point only where the system gives size 0 for this file, so it is skipped
  // anywhere else.
  if (!std::filesystem::exists(path) || std::filesystem::file_size(path) != 0) GTEST_SKIP() << "no such /proc here";
  try {
    zeph::gams::read_model(path);
    FAIL() << "accepted";
  } catch (const zeph::api_exception& e) {
    EXPECT_THAT(e.what(), ::testing::HasSubstr(path + ":1: unexpected character ':'")) << e.what();
  }
}

TEST(gams_reader, a_file_without_end_is_read_only_while_the_poll_lets_it) {
  if (!std::filesystem::exists("/dev/zero")) GTEST_SKIP() << "no /dev/zero here";
  int checks = 0;
  // A type of its own, so the exception expected below can come only from the poll and not from
  // the reader.
  struct ended {};
  EXPECT_THROW(zeph::gams::read_model("/dev/zero", zeph::load_poll([&checks] {
                                        // The first two calls return and reading goes on; the
                                        // third throws. The exception must pass through read_model
                                        // unchanged, and the count of exactly 3 afterwards shows
                                        // that the poll is not called again once it has thrown.
                                        if (++checks == 3) throw ended{};
                                      })),
               ended);
  EXPECT_EQ(checks, 3);
}

TEST(gams_reader, missing_file_is_a_clear_error) {
  try {
    zeph::gams::read_model("/nonexistent/dir/p.gms");
    FAIL();
  } catch (const zeph::api_exception& e) {
    EXPECT_THAT(e.what(), ::testing::HasSubstr("/nonexistent/dir/p.gms: cannot open"));
  }
  try {
    // A directory exists, so it gets a message of its own and not the one for a missing file.
    zeph::gams::read_model("/");
    FAIL();
  } catch (const zeph::api_exception& e) {
    EXPECT_THAT(e.what(), ::testing::HasSubstr("/: is a directory, not a problem file"));
  }
}

TEST(gams_reader, point_file_gives_known_optimum_by_variable) {
  auto m = load("Variables a, b, z; Equations e; e.. z =E= a + b;" SOLVE);
  const std::string path = std::string(ZEPH_BINARY_DIR) + "/gams_reader_test_point.inc";
  std::ofstream(path) << "$onEmpty\n B.L  = 1.5 ;\n e.M  = Eps ;\n ;\n z.L = 7;\n$offListing\n";
  // Names are matched in any case, so B.L sets b. a is not listed and gets 0. The marginal e.M,
  // the lone ';' and the $ lines set no value, and z.L has no place in the result because z was
  // substituted away.
  zeph::gams::read_known_optimum(*m, path);
  EXPECT_EQ(m->known_optima().at(0), (std::vector<double>{0.0, 1.5}));
}

// A variable carried as its offset from an anchor gets the point's offset,
// and its start level likewise.
TEST(gams_reader, point_file_and_levels_of_an_anchored_variable_are_offsets) {
  auto m = load("Variables a, b, z; Equations e; e.. z =E= a + b;\n"
                "a.lo = 9007199254740990; a.up = 9007199254741000; a.l = 9007199254740998;" SOLVE);
  // The anchor is 2^53. From there on doubles are 2 apart, while the offsets from it are small
  // numbers with room for finer values.
  ASSERT_EQ(m->anchor(0), 9007199254740992.0);
  // The level 9007199254740998 is 2^53 + 6, stored as 6.
  EXPECT_EQ(m->start_point()[0], 6.0);
  const std::string path = std::string(ZEPH_BINARY_DIR) + "/gams_reader_test_anchored_point.inc";
  std::ofstream(path) << " a.L = 9007199254740996;\n b.L = 2;\n";
  zeph::gams::read_known_optimum(*m, path);
  // For a, 9007199254740996 - 2^53 = 4. The value of b is 2 in the file and stays 2 here.
  EXPECT_EQ(m->known_optima().at(0), (std::vector<double>{4.0, 2.0}));
}

}  // namespace
