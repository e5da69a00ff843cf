// What the reader puts into the model must be the problem as written: terms
// whose domain is restricted survive cancellation and zero factors, and
// decimal data that are no doubles enter as enclosures of their decimal
// values. Checked in high precision against the decimals themselves.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/services/gams_constants.hpp"
#include "platform/services/gams_reader.hpp"
#include "tests/support/mpfr_node_value.hpp"

namespace {

using zeph::interval;
using zeph::model;
using zeph::test::mpfr_real;

std::unique_ptr<model> load(const std::string& body) { return zeph::gams::read_model_text(body, "t.gms"); }

mpfr_real decimal(const std::string& text) {
  mpfr_real r;
  mpfr_set_str(r.get(), text.c_str(), 10, MPFR_RNDN);
  return r;
}

bool meets(interval a, const interval& b) { return !a.intersectwith(b).is_empty(); }

std::string replaced(std::string text, const std::string& name, const std::string& by) {
  for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + by.size()))
    text.replace(at, name.size(), by);
  return text;
}

// --- terms with a restricted domain -----------------------------------------

struct restricted_case {
  const char* term;    // F, over x in [0, 1] and y in [1, 2]
  double undefined_x;  // a point of x where F has no value (y = 1)
};

// Each way a term could vanish from the model: cancelled in one side, cut by
// a zero factor, cancelled across lhs - rhs, cancelled inside a function.
struct vanishing_form {
  const char* row;  // F stands for the term
  bool objective;   // the row defines the objective (else it is constraint 0)
};

const vanishing_form vanishing_forms[] = {
    {"objvar =E= x + F - F", true},
    {"objvar =E= x + 2*F - F - F", true},
    {"0*F =G= 0", false},
    {"F*0 + x =L= 1", false},
    {"F + y =G= F", false},
    {"exp(F - F) =L= 2", false},
};

class restricted_term : public ::testing::TestWithParam<restricted_case> {};

TEST_P(restricted_term, keeps_its_domain_wherever_it_cancels) {
  const restricted_case& c = GetParam();
  for (const vanishing_form& form : vanishing_forms) {
    const std::string row = replaced(form.row, "F", c.term);
    std::string text = form.objective ? "Variables x, y, objvar; Equations e;\ne.. " + row + ";\n"
                                      : "Variables x, y, objvar; Equations e, o;\ne.. " + row +
                                            ";\no.. objvar =E= x + y;\n";
    text += "x.lo = 0; x.up = 1; y.lo = 1; y.up = 2;\nModel m / all /; Solve m using NLP minimizing objvar;";
    auto m = load(text);
    const unsigned node = form.objective ? m->objective()->node_num : m->constraints()[0]->node_num;
    EXPECT_TRUE(zeph::test::mpfr_model_values(*m, {c.undefined_x, 1.0})[node].is_nan())
        << row << " has a value at x = " << c.undefined_x;
    EXPECT_FALSE(zeph::test::mpfr_model_values(*m, {0.75, 1.0})[node].is_nan()) << row << " lost its value";
  }
}

INSTANTIATE_TEST_SUITE_P(
    kinds, restricted_term,
    ::testing::Values(restricted_case{"sqrt(x - 0.5)", 0.0}, restricted_case{"log(x - 0.5)", 0.0},
                      restricted_case{"log10(x - 0.5)", 0.0}, restricted_case{"(x - 0.5)**0.5", 0.0},
                      restricted_case{"(x - 0.5)**y", 0.0}, restricted_case{"(x - 0.5)**(-3)", 0.0},
                      restricted_case{"power(x - 0.5, -2)", 0.5}, restricted_case{"1/(x - 0.5)", 0.5},
                      restricted_case{"y/(x - 0.5)", 0.5}, restricted_case{"sqrt(x - 0.5)*x", 0.0}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(gams_exact_data, terms_defined_everywhere_still_cancel) {
  auto m = load(R"(Variables x, objvar; Equations e;
e.. objvar =E= x + exp(x) - exp(x) + 0*sqr(x);
Model m / all /; Solve m using NLP minimizing objvar;)");
  EXPECT_EQ(m->objective()->function_type, zeph::EXPRINFO_VARIABLE);
}

// --- decimal data -----------------------------------------------------------

// A problem whose rows hold exactly at the decimal point the fixed
// variables x1, x2 are given; the box of their bounds holds that point, so
// no row may be empty over it.
struct decimal_case {
  const char* name;
  const char* text;  // statements after the declarations of x1, x2, objvar and e
  const char* x1;    // the decimal x1 is fixed at ("" when it is no decimal)
  const char* x2;
};

class decimal_data : public ::testing::TestWithParam<decimal_case> {};

TEST_P(decimal_data, keeps_the_decimal_point_inside_every_row) {
  const decimal_case& c = GetParam();
  auto m = load(std::string("Variables x1, x2, objvar; Equations e, o;\n") + c.text +
                "\no.. objvar =E= x1 + x2;\nModel m / all /; Solve m using NLP minimizing objvar;");
  const char* fixed[] = {c.x1, c.x2};
  for (unsigned v = 0; v < 2; ++v)
    if (*fixed[v]) {
      EXPECT_TRUE(zeph::test::encloses(m->var(v)->bounds, decimal(fixed[v]))) << c.name << ": x" << v + 1;
    }
  for (const model::walker& row : m->constraints()) {
    const interval value = zeph::gams::node_enclosure(row);
    EXPECT_TRUE(meets(value, row->bounds))
        << c.name << ": " << zeph::test::bounds_text(value) << " misses " << zeph::test::bounds_text(row->bounds);
  }
}

INSTANTIATE_TEST_SUITE_P(
    table, decimal_data,
    ::testing::Values(
        decimal_case{"fixed values, =E=", "x1.fx = 0.1; x2.fx = 0.2; e.. x1 + x2 =E= 0.3;", "0.1", "0.2"},
        decimal_case{"fixed values, =L=", "x1.fx = 0.1; x2.fx = 0.2; e.. x1 + x2 =L= 0.3;", "0.1", "0.2"},
        decimal_case{"variables on the right, =G=", "x1.fx = 0.1; x2.fx = 0.2; e.. 0.3 =G= x1 + x2;", "0.1", "0.2"},
        decimal_case{"bounds", "x1.lo = 0.1; x1.up = 0.1; x2.lo = 0.2; x2.up = 0.2; e.. x1 + x2 =L= 0.3;", "0.1",
                     "0.2"},
        decimal_case{"coefficients, =E=", "x1.fx = 1; x2.fx = 1; e.. 0.1*x1 + 0.2*x2 =E= 0.3;", "1", "1"},
        decimal_case{"coefficients, =L=", "x1.fx = 1; x2.fx = 1; e.. 0.1*x1 + 0.2*x2 =L= 0.3;", "1", "1"},
        decimal_case{"coefficient and rhs, =G=", "x1.fx = 0.7; x2.fx = 0; e.. 0.1*x1 =G= 0.07;", "0.7", "0"},
        decimal_case{"constant on the left", "x1.fx = 0.1; x2.fx = 0; e.. x1 - 0.1 =E= 0;", "0.1", "0"},
        decimal_case{"nested constants", "x1.fx = 0.1; x2.fx = 0; e.. exp(0.1*x1) =E= exp(0.01);", "0.1", "0"},
        decimal_case{"scalar", "Scalar c / 0.3 /; x1.fx = 0.1; x2.fx = 0.2; e.. x1 + x2 =E= c;", "0.1", "0.2"},
        decimal_case{"pi", "x1.fx = 0.5; x2.fx = 0; e.. sin(pi*x1) =E= 1;", "0.5", "0"},
        decimal_case{"pi in a bound and a row", "x1.fx = pi/2; x2.fx = 0; e.. 2*x1 =E= pi;", "", "0"},
        decimal_case{"log10", "x1.fx = 0.1; x2.fx = 0; e.. log10(x1) =E= -1;", "0.1", "0"},
        decimal_case{"exponents beyond the exact powers of ten", "x1.fx = 1.5e-30; x2.fx = 0; e.. 1e30*x1 =E= 1.5;",
                     "1.5e-30", "0"},
        decimal_case{"long mantissa",
                     "x1.fx = 0.12345678901234567890123; x2.fx = 0; e.. x1 =E= 0.12345678901234567890123;",
                     "0.12345678901234567890123", "0"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// Every form of literal, and random ones of up to 30 digits, bound a
// variable by an enclosure of their decimal value: a few rounding steps wide,
// one per group of digits and power of ten the value is built of.
TEST(gams_exact_data, literals_are_enclosed_tightly) {
  std::vector<std::string> literals = {"0.1", "123.456e-7", "1e-30", "9007199254740993", "5e22", "1e23",
                                       "0.12345678901234567890123456789012345", "1.5e308",
                                       "2.2250738585072014e-308", ".5", "7.e2", "0.000000000000000000001"};
  std::mt19937_64 rng(11);
  for (int i = 0; i < 200; ++i) {
    std::string digits;
    const int n = 1 + static_cast<int>(rng() % 30);
    for (int d = 0; d < n; ++d) digits += static_cast<char>('0' + rng() % 10);
    literals.push_back(digits.substr(0, 1) + "." + digits.substr(1) + "e" + std::to_string(static_cast<int>(rng() % 81) - 40));
  }
  for (const std::string& text : literals) {
    auto m = load("Variables x, z; Equations e; e.. z =E= x;\nx.fx = " + text +
                  ";\nModel m / all /; Solve m using NLP minimizing z;");
    const interval b = m->var(0)->bounds;
    EXPECT_TRUE(zeph::test::encloses(b, decimal(text))) << text;
    double up = b.inf();
    for (int step = 0; step < 64; ++step) up = std::nextafter(up, HUGE_VAL);
    EXPECT_LE(b.sup(), up) << text << ": " << zeph::test::bounds_text(b);
  }
}

// Literals at and below the subnormal doubles: the objective they are is
// enclosed on their own side of zero, and no wider than a few subnormals.
TEST(gams_exact_data, literals_below_the_normal_range_are_enclosed_with_their_sign) {
  const double smallest = std::numeric_limits<double>::denorm_min();
  for (const char* text : {"4.9e-324", "-4.9e-324", "2.5e-320", "1e-310", "2e-324", "1e-400", "-1e-400", "1e-99999"}) {
    auto m = load(std::string("Variables z; Equations e;\ne.. z =E= ") + text +
                  ";\nModel m / all /; Solve m using NLP minimizing z;");
    const interval value = zeph::gams::node_enclosure(m->objective());
    EXPECT_TRUE(zeph::test::encloses(value, decimal(text))) << text;
    if (text[0] == '-') {
      EXPECT_LE(value.sup(), 0.0) << text << ": " << zeph::test::bounds_text(value);
    } else {
      EXPECT_GE(value.inf(), 0.0) << text << ": " << zeph::test::bounds_text(value);
    }
    EXPECT_LE(value.sup() - value.inf(), 4 * smallest) << text << ": " << zeph::test::bounds_text(value);
  }
}

// a(k+1) = a(k)^2 + 0.1 from a(0) = 0.1: each assignment is folded into one
// enclosure of the chain's value, so the model is as small after 1,000 steps
// as after one, and its enclosure holds the value in high precision.
TEST(gams_exact_data, a_chain_of_scalar_assignments_is_one_enclosed_value) {
  std::vector<unsigned> sizes;
  for (int steps : {1, 2, 5, 20, 40, 1000}) {
    std::string text = "Scalar a0 / 0.1 /";
    for (int k = 1; k <= steps; ++k) text += ", a" + std::to_string(k);
    text += ";\n";
    for (int k = 1; k <= steps; ++k)
      text += "a" + std::to_string(k) + " = a" + std::to_string(k - 1) + "*a" + std::to_string(k - 1) + " + 0.1;\n";
    text += "Variables x, z; Equations e;\ne.. z =E= a" + std::to_string(steps) +
            "*x;\nx.fx = 1;\nModel m / all /; Solve m using NLP minimizing z;";
    auto m = load(text);
    mpfr_real a = decimal("0.1");
    for (int k = 1; k <= steps; ++k) a = a * a + decimal("0.1");
    const interval value = zeph::gams::node_enclosure(m->objective());
    EXPECT_TRUE(zeph::test::encloses(value, a)) << steps << " steps";
    EXPECT_LE(value.sup() - value.inf(), 1e-15) << steps << " steps: " << zeph::test::bounds_text(value);
    sizes.push_back(m->number_of_nodes());
  }
  EXPECT_EQ(sizes.front(), sizes.back());
}

// A scalar known only to lie in an interval enters rows and bounds as that
// interval: 1/3 times x = 3 is enclosed around 1, and as a lower bound it
// keeps 1/3 above.
TEST(gams_exact_data, a_scalar_between_doubles_is_used_as_its_enclosure) {
  auto m = load(R"(Scalar c; c = 1/3;
Variables x, y, z; Equations e;
e.. z =E= c*x + y;
y.lo = c; y.up = 1;
Model m / all /; Solve m using NLP minimizing z;)");
  const mpfr_real third = decimal("1") / decimal("3");
  EXPECT_TRUE(zeph::test::less_equal(mpfr_real(m->var(1)->bounds.inf()), third));
  m->var(0)->bounds = interval(3.0);
  m->var(1)->bounds = interval(0.0);
  const interval value = zeph::gams::node_enclosure(m->objective());
  // The double nearest 1/3, times 3, is below 1: a point standing for c fails.
  EXPECT_TRUE(zeph::test::encloses(value, decimal("1"))) << zeph::test::bounds_text(value);
}

// Rows that cannot be scaled into integers keep their decimals as
// enclosing nodes: too many digits, a decimal inside a function, a product
// of two decimals.
TEST(gams_exact_data, rows_that_cannot_be_scaled_keep_enclosing_nodes) {
  for (const char* row : {"0.1234567890123456*x1 + x2 =L= 0.3", "exp(0.1*x1) + x2 =L= 2", "0.1*0.2*x1 + x2 =L= 1"}) {
    auto m = load(std::string("Variables x1, x2, objvar; Equations e, o;\ne.. ") + row +
                  ";\no.. objvar =E= x1 + x2;\nx1.lo = 0; x1.up = 1; x2.lo = 0; x2.up = 1;\n"
                  "Model m / all /; Solve m using NLP minimizing objvar;");
    EXPECT_FALSE(m->constraints()[0]->sem.property & zeph::ex_linear) << row;
  }
}

// The one row of fixed variables that a large public model shrinks to: it
// holds in decimal and misses by 2.8e-17 in doubles.
TEST(gams_exact_data, row_of_fixed_decimals_from_a_public_model_holds) {
  auto m = load(R"(Variables x16901, x16902, x17797, x17847, objvar; Equations e17249, o;
e17249..    0.174603174603175*x16901 + 0.174603174603175*x16902
          - x17797 + x17847 =E= 0.466427300784523;
o.. objvar =E= x16901 + x16902;
x16901.fx = 0; x16902.fx = 0; x17797.fx = 0.1176826; x17847.fx = 0.584109900784523;
Model m / all /; Solve m using NLP minimizing objvar;)");
  const model::walker row = m->constraints()[0];
  EXPECT_TRUE(meets(zeph::gams::node_enclosure(row), row->bounds));
  EXPECT_TRUE(zeph::test::encloses(m->var(2)->bounds, decimal("0.1176826")));
  EXPECT_TRUE(zeph::test::encloses(m->var(3)->bounds, decimal("0.584109900784523")));
}

// A row with decimal data, checked at points of doubles as a point test
// would: where the decimal row holds, the row's enclosure at the point meets
// its range (no box holding the point is discarded); where it is broken, the
// enclosure is not inside the range (the point is not certified). Boundary
// points, where rounding decides, are among them.
TEST(gams_exact_data, decimal_rows_keep_their_points_and_certify_none_outside) {
  for (const char* relation : {"=L=", "=G=", "=E="}) {
    auto m = load(std::string(R"(Variables x1, x2, objvar; Equations e, o;
e.. 0.1*x1 + 0.7*x2 )") + relation + R"( 0.3;
o.. objvar =E= x1 + x2;
x1.lo = 0; x1.up = 10; x2.lo = -5; x2.up = 5;
Model m / all /; Solve m using NLP minimizing objvar;)");
    const model::walker row = m->constraints()[0];
    // scaled by 10 into integers, the row stays linear in its variables
    EXPECT_TRUE(row->sem.property & zeph::ex_linear) << relation;
    std::mt19937_64 rng(7);
    std::vector<std::vector<double>> points = {{3.0, 0.0}, {std::nextafter(3.0, 0.0), 0.0}, {std::nextafter(3.0, 9.0), 0.0},
                                               {10.0, -1.0}, {0.0, 0.0}, {1.0, 0.0}, {0.1, 0.3}};
    std::uniform_real_distribution<double> u1(0.0, 10.0), u2(-5.0, 5.0);
    for (int i = 0; i < 200; ++i) points.push_back({u1(rng), u2(rng)});
    for (const auto& p : points) {
      const mpfr_real lhs = decimal("0.1") * mpfr_real(p[0]) + decimal("0.7") * mpfr_real(p[1]);
      const mpfr_real rhs = decimal("0.3");
      const bool holds = relation[1] == 'L'   ? zeph::test::less_equal(lhs, rhs)
                         : relation[1] == 'G' ? zeph::test::less_equal(rhs, lhs)
                                              : zeph::test::less_equal(lhs, rhs) && zeph::test::less_equal(rhs, lhs);
      for (unsigned j = 0; j < 2; ++j) m->var(j)->bounds = interval(p[j]);
      const interval value = zeph::gams::node_enclosure(row);
      if (holds) {
        EXPECT_TRUE(meets(value, row->bounds)) << relation << " at " << p[0] << ", " << p[1];
      } else {
        EXPECT_FALSE(value.inf() >= row->bounds.inf() && value.sup() <= row->bounds.sup())
            << relation << " certified at " << p[0] << ", " << p[1];
      }
    }
  }
}

// A variable whose range holds a handful of doubles (2^53 + [-10, 8], where
// the doubles are 2 apart) is carried as its offset from 2^53, and the rows
// over it hold the problem as written at every offset, 2^53 + 1 among them,
// which no double is: each row's enclosure at an offset contains the row's
// value at 2^53 + offset, and the linear rows, whose constants differ from
// 2^53 by whole numbers, are exact there.
TEST(gams_exact_data, a_variable_far_from_zero_is_carried_as_its_offset_from_an_anchor) {
  struct row_case {
    const char* row;  // F in "e.. F =G= 0"
    std::function<mpfr_real(const mpfr_real&)> value;
    bool exact;
  };
  const mpfr_real two53 = decimal("9007199254740992");
  const std::vector<row_case> rows = {
      {"x - 9007199254740993", [&](const mpfr_real& x) { return x - two53 - decimal("1"); }, true},
      {"3*x - 27021597764222979", [&](const mpfr_real& x) { return decimal("3") * x - decimal("27021597764222979"); },
       true},
      {"9007199254741001 - x + 2", [&](const mpfr_real& x) { return decimal("9007199254741003") - x; }, true},
      {"sqr(x - 9007199254740993.5)",
       [&](const mpfr_real& x) {
         const mpfr_real d = x - decimal("9007199254740993.5");
         return d * d;
       },
       false},
      {"exp(x - 9007199254740995)", [&](const mpfr_real& x) { return zeph::test::exp(x - decimal("9007199254740995")); },
       false},
      {"x*x/9007199254740992 - 9007199254740994",
       [&](const mpfr_real& x) { return x * x / two53 - decimal("9007199254740994"); }, false},
  };
  for (const row_case& c : rows) {
    auto m = load(std::string("Variables x, objvar; Equations e, o;\ne.. ") + c.row +
                  " =G= 0;\no.. objvar =E= x - 9007199254740992;\n"
                  "x.lo = 9007199254740982; x.up = 9007199254741000;\nModel m / all /; Solve m using NLP minimizing objvar;");
    ASSERT_EQ(m->anchor(0), 9007199254740992.0) << c.row;
    EXPECT_EQ(m->var(0)->bounds.inf(), -10.0);
    EXPECT_EQ(m->var(0)->bounds.sup(), 8.0);
    const model::walker row = m->constraints()[0];
    for (double y = -10.0; y <= 8.0; y += 0.25) {
      m->var(0)->bounds = interval(y);
      const mpfr_real x = two53 + mpfr_real(y);
      const interval value = zeph::gams::node_enclosure(row);
      EXPECT_TRUE(zeph::test::encloses(value, c.value(x))) << c.row << " at offset " << y;
      if (c.exact) {
        EXPECT_EQ(value.inf(), value.sup()) << c.row << " at offset " << y << ": " << zeph::test::bounds_text(value);
      }
      // The objective is the offset itself: 2^53 is its constant.
      EXPECT_TRUE(zeph::test::encloses(zeph::gams::node_enclosure(m->objective()), x - two53));
    }
  }
}

// Ranges that are not carried as offsets: wide enough for the doubles,
// around zero, unbounded, or one step wide (a fixed value no double holds).
TEST(gams_exact_data, only_ranges_too_narrow_for_their_doubles_get_an_anchor) {
  for (const char* bounds : {"x.lo = 1e15; x.up = 1.000001e15;", "x.lo = -1; x.up = 1;", "x.lo = 9007199254740990;",
                             "x.lo = 1e308; x.up = 1.7976931348623157e308;",
                             "x.fx = 9007199254740993;", "x.fx = 0.1;"}) {
    auto m = load(std::string("Variables x, objvar; Equations o;\no.. objvar =E= x;\n") + bounds +
                  "\nModel m / all /; Solve m using NLP minimizing objvar;");
    EXPECT_EQ(m->anchor(0), 0.0) << bounds;
  }
  auto m = load("Variables x, objvar; Equations o;\no.. objvar =E= x;\n"
                "x.lo = -1e300; x.up = -9.999999999999e299;\nModel m / all /; Solve m using NLP minimizing objvar;");
  const double a = m->anchor(0);
  EXPECT_TRUE(a < 0.0 && m->var(0)->bounds.inf() <= 0.0 && m->var(0)->bounds.sup() >= 0.0) << a;
  EXPECT_TRUE(zeph::test::encloses(zeph::gams::node_enclosure(m->objective()), mpfr_real(a)));
}

}  // namespace
