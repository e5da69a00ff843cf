// Crafted problems whose answers are known exactly, solved by both programs
// under their main option sets. Each problem carries an exact check of a
// point, written out here in high precision and independent of how the
// reader builds the model: every printed best point must pass it, with its
// printed value equal to its objective value; the certified enclosure must
// hold the optimum; no feasible problem may be called infeasible, and the
// plainly infeasible ones must be proved so. zephos's report file must agree
// with its solution report.
//
// The problems: terms with a restricted domain under cancellation and under
// a zero factor; optima on scaled rows and on a curve, where a point has to
// be moved or snapped before it can be certified; optima on linear and
// bilinear equalities, a pooling problem among them; a nonlinear objective
// over a simplex; decimal data that no double holds; optima between the
// doubles of a variable's magnitude; one-variable problems on which a local
// solver gets nowhere (the search must still end by itself); minima where
// the natural enclosure of small boxes stays wider than the gap (a complete
// search must meet it, or say why it cannot); problems without objective
// and with a constant one; =N= rows; free variables; every variable fixed; a
// byte-order mark, CR line ends and a subnormal literal.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/quistor/option_sets.hpp"
#include "tests/quistor/quistor_report.hpp"
#include "tests/support/mpfr_real.hpp"
#include "tests/support/run_process.hpp"
#include "tests/zephos/scratch_folder.hpp"

namespace {

using zeph::test::mpfr_real;
using zeph_test::at_most;

constexpr double infeasible = std::numeric_limits<double>::quiet_NaN();
// How far a printed point may miss an equality, and its printed value the
// objective at the point, relative to their size.
constexpr double equality_slack = 1e-6;

// A decimal literal to 2200 bits: its value as the problem file states it.
mpfr_real dec(char const* text) {
  mpfr_real v;
  mpfr_set_str(v.get(), text, 10, MPFR_RNDN);
  return v;
}

mpfr_real power(mpfr_real const& x, int n) {
  mpfr_real v;
  mpfr_pow_si(v.get(), x.get(), n, MPFR_RNDN);
  return v;
}

// The exact check of one point: each variable's printed value, the bounds
// and rows that must hold, and what failed.
class point_check {
 public:
  // proved: the distance within which the report says the equalities hold
  // exactly (0 when the point itself satisfies them).
  // x: each variable's value as printed, read in high precision (a value
  // need not be a double).
  explicit point_check(std::map<std::string, std::string> x, double proved = 0.0)
      : x_(std::move(x)), proved_(proved) {}

  // A variable's printed value; one the program did not print fails.
  mpfr_real operator[](std::string const& name) {
    auto const it = x_.find(name);
    if (it == x_.end()) {
      fail(name + " was not printed");
      return mpfr_real();
    }
    return dec(it->second.c_str());
  }
  // lo <= v <= hi, exactly.
  void within(std::string const& name, mpfr_real const& lo, mpfr_real const& hi) {
    mpfr_real const v = (*this)[name];
    if (!(mpfr_lessequal_p(lo.get(), v.get()) && mpfr_lessequal_p(v.get(), hi.get())))
      fail(name + " = " + v.str() + " is out of its bounds");
  }
  // A variable fixed at a decimal value: no double is that value, so the
  // printed one may differ by the rounding of the value.
  void fixed(std::string const& name, mpfr_real const& value) { equal((*this)[name], value, name + " fixed"); }
  // a <= b, exactly; a NaN or infinite side (an undefined function) fails.
  void at_most(mpfr_real const& a, mpfr_real const& b, std::string const& row) {
    if (!defined(a) || !defined(b) || !mpfr_lessequal_p(a.get(), b.get()))
      fail(row + ": " + a.str() + " <= " + b.str() + " fails");
  }
  // a = b up to the width of a box the Krawczyk test could prove (the
  // printed point may be a corner of it), relative to the size of the terms;
  // where the report names a larger proved distance, up to what the rows
  // can change over it (their slopes stay below 8 on these problems' boxes).
  void equal(mpfr_real const& a, mpfr_real const& b, std::string const& row) {
    if (!defined(a) || !defined(b)) return fail(row + ": undefined");
    double const gap = std::fabs((a - b).rounded(MPFR_RNDN));
    double const size = std::fmax(1.0, std::fmax(std::fabs(a.rounded(MPFR_RNDN)), std::fabs(b.rounded(MPFR_RNDN))));
    if (gap > std::fmax(equality_slack, 8.0 * proved_) * size) fail(row + ": " + a.str() + " = " + b.str() + " fails");
  }
  // v has a value (every function on its way is defined there).
  mpfr_real value(mpfr_real const& v, std::string const& what) {
    if (!defined(v)) fail(what + " has no value at the point");
    return v;
  }

  std::string const& failures() const { return failures_; }

 private:
  static bool defined(mpfr_real const& v) { return mpfr_number_p(v.get()) != 0; }
  void fail(std::string const& why) { failures_ += why + "\n"; }

  std::map<std::string, std::string> x_;
  double proved_;
  std::string failures_;
};

// Checks the point and answers its objective value (0 without objective).
using exact_check = std::function<mpfr_real(point_check&)>;

struct crafted {
  char const* name;
  char const* text;
  double optimum;  // the optimum or infimum; NaN: infeasible
  exact_check check;
  // Solutions of a problem without a usable objective: each lies in a
  // printed solution box, no box holds two.
  std::vector<std::map<std::string, double>> solutions = {};
  // A complete search must close the enclosure (no equalities stand in the
  // way of certifying points near the optimum).
  bool closes = false;
  // Under every option set that looks for points, the search must end by
  // itself, complete or within the gap, long before its (then generous)
  // time limit: a problem on which a step before the search could spend
  // the whole budget.
  bool ends = false;
  // The search must end by itself (as with ends) with an enclosure within
  // the default gap (1e-3 of the best value, or 1e-7): a minimum where the
  // natural enclosure of the small boxes around it stays wider than that.
  bool meets_gap = false;
  // Under every option set that narrows each box by its linear relaxation
  // and looks for points, the search must end by itself (as with ends): a
  // problem whose interval enclosures alone never lift the lower bound.
  bool relaxation_ends = false;
};

void PrintTo(crafted const& c, std::ostream* os) { *os << c.name; }

double const r = std::sqrt(0.5);

// x in [0, 1] (or [lo, 1]) and the objective x + f(x) - f(x), f undefined
// left of 0.5: the optimum 0.5 (an infimum where f is undefined at 0.5).
exact_check cancelled(mpfr_real (*f)(mpfr_real const&), char const* lo = "0") {
  return [f, lo](point_check& c) {
    c.within("x", dec(lo), dec("1"));
    mpfr_real const x = c["x"];
    return c.value(x + f(x - dec("0.5")) - f(x - dec("0.5")), "the objective");
  };
}

mpfr_real max_of(mpfr_real const& a, mpfr_real const& b) {
  mpfr_real v;
  mpfr_max(v.get(), a.get(), b.get(), MPFR_RNDN);
  return v;
}
mpfr_real min_of(mpfr_real const& a, mpfr_real const& b) {
  mpfr_real v;
  mpfr_min(v.get(), a.get(), b.get(), MPFR_RNDN);
  return v;
}
mpfr_real abs_of(mpfr_real const& a) {
  mpfr_real v;
  mpfr_abs(v.get(), a.get(), MPFR_RNDN);
  return v;
}
mpfr_real sqrt_of(mpfr_real const& v) { return zeph::test::sqrt(v); }
mpfr_real log_of(mpfr_real const& v) { return zeph::test::log(v); }
mpfr_real log10_of(mpfr_real const& v) { return zeph::test::log(v) / zeph::test::log(dec("10")); }
mpfr_real rpower_of(mpfr_real const& v) { return zeph::test::pow(v, dec("1.5")); }
mpfr_real reciprocal_of(mpfr_real const& v) { return dec("1") / v; }
mpfr_real inverse_square_of(mpfr_real const& v) { return power(v, -2); }

// min x on x in [0, 1] with a row g(x) that holds wherever it is defined.
exact_check min_x_with(std::function<void(point_check&, mpfr_real const&)> row) {
  return [row](point_check& c) {
    c.within("x", dec("0"), dec("1"));
    mpfr_real const x = c["x"];
    row(c, x);
    return x;
  };
}

// The rows 1e8*x + y <= 1e8 and x + 1e-8*y <= 1 (one line, scaled two
// ways), y <= 10; the objective -x - 2y.
mpfr_real scaled_rows(point_check& c) {
  mpfr_real const x = c["x"], y = c["y"];
  c.at_most(dec("1e8") * x + y, dec("1e8"), "1e8*x + y =L= 1e8");
  c.at_most(x + dec("1e-8") * y, dec("1"), "x + 1e-8*y =L= 1");
  c.at_most(y, dec("10"), "y <= 10");
  return dec("0") - x - dec("2") * y;
}

// The unit circle cut by x + y >= 1.4; the objective x.
mpfr_real circle_cut(point_check& c) {
  mpfr_real const x = c["x"], y = c["y"];
  c.equal(x * x + y * y, dec("1"), "sqr(x) + sqr(y) =E= 1");
  c.at_most(dec("1.4"), x + y, "x + y =G= 1.4");
  return x;
}

// The unit circle and the line x = y in [-2, 2]^2; no objective.
mpfr_real circle_line(point_check& c) {
  c.within("x", dec("-2"), dec("2"));
  c.within("y", dec("-2"), dec("2"));
  mpfr_real const x = c["x"], y = c["y"];
  c.equal(x * x + y * y, dec("1"), "sqr(x) + sqr(y) =E= 1");
  c.equal(x, y, "x - y =E= 0");
  return dec("0");
}

// The same with the constant objective 1.
mpfr_real circle_line_at_one(point_check& c) {
  circle_line(c);
  return dec("1");
}

// The unit disk cut by x + y >= 1 in [-2, 2]^2; no objective.
mpfr_real disk_cut(point_check& c) {
  c.within("x", dec("-2"), dec("2"));
  c.within("y", dec("-2"), dec("2"));
  mpfr_real const x = c["x"], y = c["y"];
  c.at_most(x * x + y * y, dec("1"), "sqr(x) + sqr(y) =L= 1");
  c.at_most(dec("1"), x + y, "x + y =G= 1");
  return dec("0");
}

// No point satisfies the problem: a printed point fails whatever it is.
mpfr_real none(point_check& c) {
  c.equal(dec("0"), dec("1"), "a point of an infeasible problem");
  return dec("0");
}

// x in [lo, hi] and the objective f(x).
exact_check in_interval(char const* lo, char const* hi, mpfr_real (*f)(mpfr_real const&)) {
  return [lo, hi, f](point_check& c) {
    c.within("x", dec(lo), dec(hi));
    return f(c["x"]);
  };
}

mpfr_real kinks(mpfr_real const& x) {
  return max_of(x, dec("0.3")) - min_of(x, dec("0.1")) + abs_of(x - dec("0.2"));
}

// 1000 |x - 1000.3| - 500 |1000.3 - x|: the minimum 0 at 1000.3.
mpfr_real kink_far_out(mpfr_real const& x) {
  return dec("1000") * abs_of(x - dec("1000.3")) - dec("500") * abs_of(dec("1000.3") - x);
}

// x and y in [lo, hi]^2 and the objective f(x, y).
exact_check in_square(char const* lo, char const* hi, mpfr_real (*f)(mpfr_real const&, mpfr_real const&)) {
  return [lo, hi, f](point_check& c) {
    c.within("x", dec(lo), dec(hi));
    c.within("y", dec(lo), dec(hi));
    return f(c["x"], c["y"]);
  };
}

// (x - y)^2 + (x + y - 1)^4 written out: the minimum 0 at (0.5, 0.5).
mpfr_real flat_valley(mpfr_real const& x, mpfr_real const& y) {
  return x * x - dec("2") * x * y + y * y + power(x + y - dec("1"), 4);
}

// (x - y)^2 + (y - sqrt(2))^2 written out: the minimum 0 at x = y = sqrt(2).
mpfr_real irrational_minimum(mpfr_real const& x, mpfr_real const& y) {
  return x * x - dec("2") * x * y + dec("2") * y * y - dec("2") * sqrt_of(dec("2")) * y + dec("2");
}

std::vector<std::map<std::string, double>> const circle_line_solutions{{{"x", r}, {"y", r}}, {{"x", -r}, {"y", -r}}};

#define BOX01 "x.lo = 0; x.up = 1;\n"
#define BOX22 "x.lo = -2; x.up = 2; y.lo = -2; y.up = 2;\n"
#define SOLVE_MIN "Model m / all /;\nSolve m using NLP minimizing objvar;\n"
#define SOLVE_CNS "Model m / all /;\nSolve m using CNS;\n"

std::vector<crafted> const problems{
    // A term with a restricted domain, cancelled by its own negation.
    {"cancel_sqrt", "Variables x, objvar; Equations f;\nf.. objvar =E= x + sqrt(x - 0.5) - sqrt(x - 0.5);\n" BOX01 SOLVE_MIN,
     0.5, cancelled(sqrt_of)},
    {"cancel_log", "Variables x, objvar; Equations f;\nf.. objvar =E= x + log(x - 0.5) - log(x - 0.5);\n" BOX01 SOLVE_MIN,
     0.5, cancelled(log_of)},
    {"cancel_log10",
     "Variables x, objvar; Equations f;\nf.. objvar =E= x + log10(x - 0.5) - log10(x - 0.5);\n" BOX01 SOLVE_MIN, 0.5,
     cancelled(log10_of)},
    {"cancel_real_power",
     "Variables x, objvar; Equations f;\nf.. objvar =E= x + (x - 0.5)**1.5 - (x - 0.5)**1.5;\n" BOX01 SOLVE_MIN, 0.5,
     cancelled(rpower_of)},
    {"cancel_division",
     "Variables x, objvar; Equations f;\nf.. objvar =E= x + 1/(x - 0.5) - 1/(x - 0.5);\nx.lo = 0.5; x.up = 1;\n" SOLVE_MIN,
     0.5, cancelled(reciprocal_of, "0.5")},
    {"cancel_negative_power",
     "Variables x, objvar; Equations f;\nf.. objvar =E= x + power(x - 0.5, -2) - power(x - 0.5, -2);\n"
     "x.lo = 0.5; x.up = 1;\n" SOLVE_MIN,
     0.5, cancelled(inverse_square_of, "0.5")},
    // A term with a restricted domain under a zero factor.
    {"zero_factor_sqrt", "Variables x, objvar; Equations f, g;\nf.. objvar =E= x;\ng.. 0*sqrt(x - 0.5) =G= 0;\n" BOX01 SOLVE_MIN,
     0.5, min_x_with([](point_check& c, mpfr_real const& x) {
       c.at_most(dec("0"), dec("0") * c.value(sqrt_of(x - dec("0.5")), "sqrt(x - 0.5)"), "g");
     })},
    {"zero_factor_log", "Variables x, objvar; Equations f, g;\nf.. objvar =E= x;\ng.. 0*log(x - 0.5) =E= 0;\n" BOX01 SOLVE_MIN,
     0.5, min_x_with([](point_check& c, mpfr_real const& x) {
       c.equal(dec("0") * c.value(log_of(x - dec("0.5")), "log(x - 0.5)"), dec("0"), "g");
     })},
    // The same term on both sides of a row.
    {"both_sides_log",
     "Variables x, y, objvar; Equations f, g;\nf.. objvar =E= x + y;\ng.. log(x - 0.5) + y =G= log(x - 0.5);\n"
     "x.lo = 0; x.up = 1; y.lo = 0; y.up = 1;\n" SOLVE_MIN,
     0.5,
     [](point_check& c) {
       c.within("x", dec("0"), dec("1"));
       c.within("y", dec("0"), dec("1"));
       mpfr_real const x = c["x"], y = c["y"];
       mpfr_real const l = c.value(log_of(x - dec("0.5")), "log(x - 0.5)");
       c.at_most(l, l + y, "g");
       return x + y;
     }},
    // Optima on scaled rows and on a curve: the certified point must be the
    // printed one.
    {"scaled_rows",
     "Variables x, y, objvar; Equations f, g1, g2;\nf.. objvar =E= -x - 2*y;\ng1.. 1e8*x + y =L= 1e8;\n"
     "g2.. x + 1e-8*y =L= 1;\nx.lo = 0; x.up = 10; y.lo = 0; y.up = 10;\n" SOLVE_MIN,
     -20.9999999,
     [](point_check& c) {
       c.within("x", dec("0"), dec("10"));
       c.within("y", dec("0"), dec("10"));
       return scaled_rows(c);
     }},
    {"scaled_rows_free",
     "Variables x, y, objvar; Equations f, g1, g2, g3;\nf.. objvar =E= -x - 2*y;\ng1.. 1e8*x + y =L= 1e8;\n"
     "g2.. x + 1e-8*y =L= 1;\ng3.. y =L= 10;\n" SOLVE_MIN,
     -20.9999999, scaled_rows},
    {"circle_cut",
     "Variables x, y, objvar; Equations f, g1, g2;\nf.. objvar =E= x;\ng1.. sqr(x) + sqr(y) =E= 1;\n"
     "g2.. x + y =G= 1.4;\n" BOX22 SOLVE_MIN,
     0.6,
     [](point_check& c) {
       c.within("x", dec("-2"), dec("2"));
       c.within("y", dec("-2"), dec("2"));
       return circle_cut(c);
     }},
    {"circle_cut_free",
     "Variables x, y, objvar; Equations f, g1, g2;\nf.. objvar =E= x;\ng1.. sqr(x) + sqr(y) =E= 1;\n"
     "g2.. x + y =G= 1.4;\n" SOLVE_MIN,
     0.6, circle_cut},
    // Free variables only: x*y = 1 on the line x = y.
    {"free_pair",
     "Variables x, y, objvar; Equations f, g1, g2;\nf.. objvar =E= x;\ng1.. x*y =E= 1;\ng2.. x - y =E= 0;\n" SOLVE_MIN,
     -1.0,
     [](point_check& c) {
       mpfr_real const x = c["x"], y = c["y"];
       c.equal(x * y, dec("1"), "g1");
       c.equal(x, y, "g2");
       return x;
     }},
    // Free variables under products, in two linear rows that share the free
    // v and w with equal coefficients: neither row bounds t, u or s alone,
    // their difference s = t - u does; with t*u = 1 and s*s = 2.25 the least
    // t is -2 (u = -0.5, and v, w = 2, -0.5).
    {"free_shared_rows",
     "Variables t, u, v, w, s, objvar; Equations f, g1, g2, g3, g4, g5;\nf.. objvar =E= t;\ng1.. t*u =E= 1;\n"
     "g2.. t - u + v + w =E= 0;\ng3.. 2*t - 2*u + v + w - s =E= 0;\ng4.. s*s =E= 2.25;\ng5.. v*w =E= -1;\n" SOLVE_MIN,
     -2.0,
     [](point_check& c) {
       mpfr_real const t = c["t"], u = c["u"], v = c["v"], w = c["w"], s = c["s"];
       c.equal(t * u, dec("1"), "g1");
       c.equal(t - u + v + w, dec("0"), "g2");
       c.equal(dec("2") * t - dec("2") * u + v + w - s, dec("0"), "g3");
       c.equal(s * s, dec("2.25"), "g4");
       c.equal(v * w, dec("-1"), "g5");
       return t;
     },
     {},
     false,
     true},
    // Free variables under a nonlinear term: over x in [10, inf) the natural
    // enclosure of x - log(x) is unbounded below, so no propagation removes
    // the tail boxes (nor bounds y there); x - log(x) grows with x.
    {"free_under_log",
     "Variables x, y, objvar; Equations f;\nf.. objvar =E= x - log(x) + sqr(y - 1);\n" SOLVE_MIN,
     1.0,
     [](point_check& c) {
       mpfr_real const x = c["x"];
       return c.value(x - log_of(x) + power(c["y"] - dec("1"), 2), "the objective");
     },
     {},
     true,
     true},
    // x log x over a free x: factor by factor, x log(x) over [0, e] encloses
    // as unbounded below, though it tends to 0 at 0; the least value -1/e
    // lies at x = 1/e, where no double is.
    {"free_xlogx",
     "Variables x, objvar; Equations f;\nf.. objvar =E= x*log(x);\n" SOLVE_MIN,
     -0.36787944117144233,
     [](point_check& c) {
       mpfr_real const x = c["x"];
       return c.value(x * log_of(x), "the objective");
     },
     {},
     true,
     true,
     true},
    // Two such terms on the line x + y = 1 (the log rows bound the free
    // variables to [0, 1]): the least value -log 2 at x = y = 1/2; the boxes
    // at either end of the line reach 0 in one of the two.
    {"xlogx_on_a_line",
     "Variables x, y, objvar; Equations f, g;\nf.. objvar =E= x*log(x) + y*log(y);\ng.. x + y =E= 1;\n" SOLVE_MIN,
     -0.69314718055994531,
     [](point_check& c) {
       mpfr_real const x = c["x"], y = c["y"];
       c.equal(x + y, dec("1"), "g");
       return c.value(x * log_of(x) + y * log_of(y), "the objective");
     },
     {},
     true,
     true},
    // log(1 + y/x)/y tends to 1/x as y falls to 0, where it is undefined:
    // divided factor by factor it is unbounded on every box that reaches
    // y = 0, where the infimum -1 (x = 1) lies.
    {"log_ratio_at_zero",
     "Variables x, y, objvar; Equations f;\nf.. objvar =E= -log(1 + y/x)/y;\n"
     "x.lo = 1; x.up = 2; y.lo = 0; y.up = 1;\n" SOLVE_MIN,
     -1.0,
     [](point_check& c) {
       c.within("x", dec("1"), dec("2"));
       c.within("y", dec("0"), dec("1"));
       mpfr_real const x = c["x"], y = c["y"];
       return c.value(dec("0") - log_of(dec("1") + y / x) / y, "the objective");
     },
     {},
     true,
     true},
    // log(N / D) / y with N - D = 3y over a free x that the cubic row does
    // not bound (x^3 - x^2 = 4 has the one real root 2): where x is huge,
    // N / D rounds to a wide range about 1 and the quotient factor by factor
    // is unbounded below, so the tail boxes of x never went. The least value
    // -2 log(13/7) lies at x = 2, y = 0.5.
    {"log_ratio_free",
     "Variables x, y, objvar; Equations f, g;\nf.. objvar =E= -log((x + 2.5*y)/(x - 0.5*y))/y;\n"
     "g.. POWER(x,3) - sqr(x) =E= 4;\ny.lo = 0.5; y.up = 1;\n" SOLVE_MIN,
     -1.2380784168124470,
     [](point_check& c) {
       c.within("y", dec("0.5"), dec("1"));
       mpfr_real const x = c["x"], y = c["y"];
       c.equal(power(x, 3) - power(x, 2), dec("4"), "g");
       return c.value(dec("0") - log_of((x + dec("2.5") * y) / (x - dec("0.5") * y)) / y, "the objective");
     },
     {},
     true,
     true},
    // Ends at +-1.7e308: the ranges must be cut like unbounded ones, and no
    // box of such a width can be a solution box.
    {"huge_bounds",
     "Variables x, y, objvar; Equations f;\nf.. objvar =E= sqr(x - 3) + sqr(y + 2) + 1;\n"
     "x.lo = -1.7e308; x.up = 1.7e308; y.lo = -1.7e308; y.up = 1.7e308;\n" SOLVE_MIN,
     1.0,
     [](point_check& c) {
       c.within("x", dec("-1.7e308"), dec("1.7e308"));
       c.within("y", dec("-1.7e308"), dec("1.7e308"));
       return power(c["x"] - dec("3"), 2) + power(c["y"] + dec("2"), 2) + dec("1");
     },
     {},
     true},
    // Decimal data that no double holds: fixed values, bounds, coefficients,
    // right-hand sides and pi.
    {"decimal_fixed",
     "Variables x1, x2, objvar; Equations f, g;\nf.. objvar =E= x1 + x2;\ng.. x1 + x2 =E= 0.3;\n"
     "x1.fx = 0.1; x2.fx = 0.2;\n" SOLVE_MIN,
     0.3,
     [](point_check& c) {
       c.fixed("x1", dec("0.1"));
       c.fixed("x2", dec("0.2"));
       c.equal(c["x1"] + c["x2"], dec("0.3"), "g");
       return c["x1"] + c["x2"];
     }},
    {"decimal_fixed_le",
     "Variables x1, x2, objvar; Equations f, g;\nf.. objvar =E= x1 + x2;\ng.. x1 + x2 =L= 0.3;\n"
     "x1.fx = 0.1; x2.fx = 0.2;\n" SOLVE_MIN,
     0.3,
     [](point_check& c) {
       c.fixed("x1", dec("0.1"));
       c.fixed("x2", dec("0.2"));
       return c["x1"] + c["x2"];
     }},
    {"decimal_bounds",
     "Variables x1, x2, objvar; Equations f, g;\nf.. objvar =E= x1 + x2;\ng.. x1 + x2 =E= 0.3;\n"
     "x1.lo = 0.1; x1.up = 0.1; x2.lo = 0.2; x2.up = 0.2;\n" SOLVE_MIN,
     0.3,
     [](point_check& c) {
       c.fixed("x1", dec("0.1"));
       c.fixed("x2", dec("0.2"));
       c.equal(c["x1"] + c["x2"], dec("0.3"), "g");
       return c["x1"] + c["x2"];
     }},
    {"decimal_coefficient",
     "Variables x, objvar; Equations f, g;\nf.. objvar =E= x;\ng.. 0.1*x =E= 0.3;\nx.fx = 3;\n" SOLVE_MIN, 3.0,
     [](point_check& c) {
       c.fixed("x", dec("3"));
       c.equal(dec("0.1") * c["x"], dec("0.3"), "g");
       return c["x"];
     }},
    {"decimal_rhs",
     "Variables x, y, objvar; Equations f, g;\nf.. objvar =E= -x;\ng.. x + y =L= 0.3;\nx.lo = 0; x.up = 1; y.fx = 0.2;\n" SOLVE_MIN,
     -0.1,
     [](point_check& c) {
       c.within("x", dec("0"), dec("1"));
       c.fixed("y", dec("0.2"));
       c.at_most(c["x"] + c["y"], dec("0.3"), "g");
       return dec("0") - c["x"];
     }},
    {"decimal_pi",
     "Variables x, objvar; Equations f, g;\nf.. objvar =E= x;\ng.. x =G= pi;\nx.lo = 0; x.up = 4;\n" SOLVE_MIN,
     3.14159265358979,
     [](point_check& c) {
       c.within("x", dec("0"), dec("4"));
       c.at_most(zeph::test::pi(), c["x"], "g");
       return c["x"];
     }},
    // One variable, where a local solver gets nowhere: kinks at the
    // optimum, which the search must still enclose within the gap; and
    // steps of one unit at 2^53, where no double is 9007199254740993 (the
    // optimum 1 lies between the doubles): over doubles the best a search
    // could prove is [0, 2]; the optimum and its point 2^53 + 1 must be
    // found all the same.
    {"kinks_one_variable",
     "Variables x, objvar; Equations f;\nf.. objvar =E= max(x, 0.3) - min(x, 0.1) + abs(x - 0.2);\n"
     "x.lo = -1; x.up = 1;\n" SOLVE_MIN,
     0.2,
     in_interval("-1", "1", kinks),
     {},
     false,
     true,
     true},
    {"beyond_two_to_53",
     "Variables x, objvar; Equations f, g;\nf.. objvar =E= x - 9007199254740992;\ng.. x =G= 9007199254740993;\n"
     "x.lo = 9007199254740990; x.up = 9007199254741000;\n" SOLVE_MIN,
     1.0,
     [](point_check& c) {
       c.within("x", dec("9007199254740990"), dec("9007199254741000"));
       c.at_most(dec("9007199254740993"), c["x"], "g");
       return c["x"] - dec("9007199254740992");
     },
     {},
     true,
     true,
     true},
    // A square about 10^16 + 5, which no double is, over a range where the
    // doubles are 2 apart: the minimum 1 is met only between them.
    {"square_between_doubles",
     "Variables x, z, objvar; Equations f, g;\nf.. objvar =E= sqr(x - 10000000000000005) + sqr(z - 0.5) + 1;\n"
     "g.. x - 10000000000000000 + z =G= 5.25;\nx.lo = 10000000000000000; x.up = 10000000000000064;\n"
     "z.lo = 0; z.up = 1;\n" SOLVE_MIN,
     1.0,
     [](point_check& c) {
       c.within("x", dec("10000000000000000"), dec("10000000000000064"));
       c.within("z", dec("0"), dec("1"));
       c.at_most(dec("5.25"), c["x"] - dec("10000000000000000") + c["z"], "g");
       return power(c["x"] - dec("10000000000000005"), 2) + power(c["z"] - dec("0.5"), 2) + dec("1");
     },
     {},
     true,
     true,
     true},
    // Every variable fixed: the box is one point, which must be certified.
    {"all_fixed", "Variables x1, x2, objvar; Equations f;\nf.. objvar =E= x1 + x2;\nx1.fx = 1; x2.fx = 2;\n" SOLVE_MIN,
     3.0,
     [](point_check& c) {
       c.within("x1", dec("1"), dec("1"));
       c.within("x2", dec("2"), dec("2"));
       return c["x1"] + c["x2"];
     },
     {}, true},
    // Equalities cut the feasible set: the optimum lies on them, where a
    // point can only be certified through a proof of the equalities (a
    // fixed decimal no double holds; a linear row; bilinear rows; pooling
    // with its flows and qualities, whose optimum is a degenerate vertex
    // with a flow and the pool's quality on their bounds).
    {"equality_fixed_decimal",
     "Variables x1, x2, x3, objvar; Positive Variables x3; Equations e1, e2;\n"
     "e1.. x1 - 0.239987629503634*x2 + x3 =E= 0;\ne2.. objvar - x1 =E= 0;\n"
     "x1.fx = 1.552; x2.lo = 6; x2.up = 7; x3.fx = 0;\n" SOLVE_MIN,
     1.552,
     [](point_check& c) {
       c.fixed("x1", dec("1.552"));
       c.within("x2", dec("6"), dec("7"));
       c.within("x3", dec("0"), dec("0"));
       c.equal(c["x1"] - dec("0.239987629503634") * c["x2"] + c["x3"], dec("0"), "e1");
       return c["x1"];
     },
     {}, true},
    {"equality_linear",
     "Variables x1, x2, objvar; Equations f, g;\nf.. objvar =E= sqr(x1) + sqr(x2);\ng.. x1 + x2 =E= 1;\n"
     "x1.lo = -2; x1.up = 2; x2.lo = -2; x2.up = 2;\n" SOLVE_MIN,
     0.5,
     [](point_check& c) {
       c.within("x1", dec("-2"), dec("2"));
       c.within("x2", dec("-2"), dec("2"));
       c.equal(c["x1"] + c["x2"], dec("1"), "g");
       return power(c["x1"], 2) + power(c["x2"], 2);
     },
     {}, true},
    {"equality_bilinear",
     "Variables x, y, objvar; Equations f, g;\nf.. objvar =E= x + y;\ng.. x*y =E= 4;\n"
     "x.lo = 1; x.up = 8; y.lo = 1; y.up = 8;\n" SOLVE_MIN,
     4.0,
     [](point_check& c) {
       c.within("x", dec("1"), dec("8"));
       c.within("y", dec("1"), dec("8"));
       c.equal(c["x"] * c["y"], dec("4"), "g");
       return c["x"] + c["y"];
     },
     {}, true},
    // x1 = x3 = 1/x2: the optimum 2 sqrt(2) at x2 = sqrt(2).
    {"equality_bilinear_chain",
     "Variables x1, x2, x3, objvar; Equations f, g1, g2;\nf.. objvar =E= x1 + x2 + x3;\n"
     "g1.. x1*x2 =E= 1;\ng2.. x2*x3 =E= 1;\n"
     "x1.lo = 0.1; x1.up = 10; x2.lo = 0.1; x2.up = 10; x3.lo = 0.1; x3.up = 10;\n" SOLVE_MIN,
     2.0 * std::sqrt(2.0),
     [](point_check& c) {
       for (char const* v : {"x1", "x2", "x3"}) c.within(v, dec("0.1"), dec("10"));
       c.equal(c["x1"] * c["x2"], dec("1"), "g1");
       c.equal(c["x2"] * c["x3"], dec("1"), "g2");
       return c["x1"] + c["x2"] + c["x3"];
     },
     {}, true},
    // The circle x^2 + y^2 = 0.2 stated as two inequalities over one row
    // (0.2 is no double, so neither holds strictly anywhere): only a proof
    // that solves one of them as an equality certifies a point. The optimum
    // -2 sqrt(0.1) at x = y = -sqrt(0.1).
    {"equality_as_two_inequalities",
     "Variables x, y, objvar; Equations f, g1, g2;\nf.. objvar =E= x + y;\ng1.. sqr(x) + sqr(y) =L= 0.2;\n"
     "g2.. -sqr(x) - sqr(y) =L= -0.2;\n" BOX22 SOLVE_MIN,
     -2.0 * std::sqrt(0.1),
     [](point_check& c) {
       c.within("x", dec("-2"), dec("2"));
       c.within("y", dec("-2"), dec("2"));
       c.equal(c["x"] * c["x"] + c["y"] * c["y"], dec("0.2"), "g1 and g2");
       return c["x"] + c["y"];
     },
     {}, true},
    // Eight variables, a linear objective and bilinear rows only: each pair's
    // product fixes (or bounds) its least sum, 4 + 6 + 2 + 3, reached at
    // (2, 2, 3, 3, 1, 1, 1.5, 1.5), where the coupling rows also hold (the
    // first with equality): the search narrows the boxes by the linear
    // relaxation's bounds on the variables.
    {"equality_bilinear_eight",
     "Variables x1, x2, x3, x4, x5, x6, x7, x8, objvar;\nEquations f, g1, g2, g3, g4, g5, g6;\n"
     "f.. objvar =E= x1 + x2 + x3 + x4 + x5 + x6 + x7 + x8;\n"
     "g1.. x1*x2 =E= 4;\ng2.. x3*x4 =E= 9;\ng3.. x5*x6 =E= 1;\ng4.. x7*x8 =G= 2.25;\n"
     "g5.. x1*x4 + x2*x3 =G= 12;\ng6.. x5*x7 - x6*x8 =E= 0;\n"
     "x1.lo = 0.5; x1.up = 8; x2.lo = 0.5; x2.up = 8; x3.lo = 0.5; x3.up = 8; x4.lo = 0.5; x4.up = 8;\n"
     "x5.lo = 0.5; x5.up = 8; x6.lo = 0.5; x6.up = 8; x7.lo = 0.5; x7.up = 8; x8.lo = 0.5; x8.up = 8;\n" SOLVE_MIN,
     15.0,
     [](point_check& c) {
       for (char const* v : {"x1", "x2", "x3", "x4", "x5", "x6", "x7", "x8"}) c.within(v, dec("0.5"), dec("8"));
       mpfr_real const x1 = c["x1"], x2 = c["x2"], x3 = c["x3"], x4 = c["x4"];
       mpfr_real const x5 = c["x5"], x6 = c["x6"], x7 = c["x7"], x8 = c["x8"];
       c.equal(x1 * x2, dec("4"), "g1");
       c.equal(x3 * x4, dec("9"), "g2");
       c.equal(x5 * x6, dec("1"), "g3");
       c.at_most(dec("2.25"), x7 * x8, "g4");
       c.at_most(dec("12"), x1 * x4 + x2 * x3, "g5");
       c.equal(x5 * x7 - x6 * x8, dec("0"), "g6");
       return x1 + x2 + x3 + x4 + x5 + x6 + x7 + x8;
     },
     {}, true},
    // A nonlinear objective over the simplex: the products' sum is largest,
    // 1/3, where the weight is spread evenly over the triangle x1, x2, x3.
    // The slopes of the objective over a box, minimized alone, miss the
    // coupling row; only bounded over the relaxation's rows does the lower
    // bound come near the optimum before the boxes are tiny.
    {"bilinear_simplex",
     "Variables x1, x2, x3, x4, objvar;\nPositive Variables x1, x2, x3, x4;\nEquations f, g;\n"
     "f.. objvar =E= -(x1*x2 + x2*x3 + x1*x3 + x3*x4);\ng.. x1 + x2 + x3 + x4 =E= 1;\n" SOLVE_MIN,
     -1.0 / 3.0,
     [](point_check& c) {
       for (char const* v : {"x1", "x2", "x3", "x4"}) c.within(v, dec("0"), dec("1"));
       mpfr_real const x1 = c["x1"], x2 = c["x2"], x3 = c["x3"], x4 = c["x4"];
       c.equal(x1 + x2 + x3 + x4, dec("1"), "g");
       return dec("0") - (x1 * x2 + x2 * x3 + x1 * x3 + x3 * x4);
     },
     {}, false, false, false, true},
    // Crudes a (3% sulfur) and b (1%) blend in a pool of quality p; c (2%)
    // goes straight to the products x (at most 2.5%) and y (1.5%). The
    // optimum -400: b alone through the pool (p = 1) and c into y.
    {"equality_pooling",
     "Variables a, b, px, py, cx, cy, p, objvar;\n"
     "Equations f, flow, sulfur, demx, demy, qualx, qualy;\n"
     "f.. objvar =E= 6*a + 16*b + 10*cx + 10*cy - 9*px - 9*cx - 15*py - 15*cy;\n"
     "flow.. a + b - px - py =E= 0;\nsulfur.. p*px + p*py - 3*a - b =E= 0;\n"
     "demx.. px + cx =L= 100;\ndemy.. py + cy =L= 200;\n"
     "qualx.. p*px + 2*cx - 2.5*px - 2.5*cx =L= 0;\nqualy.. p*py + 2*cy - 1.5*py - 1.5*cy =L= 0;\n"
     "a.lo = 0; a.up = 300; b.lo = 0; b.up = 300; px.lo = 0; px.up = 100; py.lo = 0; py.up = 200;\n"
     "cx.lo = 0; cx.up = 100; cy.lo = 0; cy.up = 200; p.lo = 1; p.up = 3;\n" SOLVE_MIN,
     -400.0,
     [](point_check& c) {
       for (char const* v : {"a", "b"}) c.within(v, dec("0"), dec("300"));
       for (char const* v : {"px", "cx"}) c.within(v, dec("0"), dec("100"));
       for (char const* v : {"py", "cy"}) c.within(v, dec("0"), dec("200"));
       c.within("p", dec("1"), dec("3"));
       mpfr_real const a = c["a"], b = c["b"], px = c["px"], py = c["py"], cx = c["cx"], cy = c["cy"], p = c["p"];
       c.equal(a + b - px - py, dec("0"), "flow");
       c.equal(p * px + p * py - dec("3") * a - b, dec("0"), "sulfur");
       c.at_most(px + cx, dec("100"), "demx");
       c.at_most(py + cy, dec("200"), "demy");
       c.at_most(p * px + dec("2") * cx - dec("2.5") * px - dec("2.5") * cx, dec("0"), "qualx");
       c.at_most(p * py + dec("2") * cy - dec("1.5") * py - dec("1.5") * cy, dec("0"), "qualy");
       return dec("6") * a + dec("16") * b + dec("10") * cx + dec("10") * cy - dec("9") * px - dec("9") * cx -
              dec("15") * py - dec("15") * cy;
     },
     {}, true, false, false, true},
    // Without objective, and with a constant one.
    {"cns_linear_infeasible",
     "Variables x, y; Equations g1, g2;\ng1.. x + y =E= 3;\ng2.. x - y =E= 5;\nx.lo = 0; x.up = 2; y.lo = 0; y.up = 2;\n" SOLVE_CNS,
     infeasible, none},
    {"cns_product_infeasible",
     "Variables x, y; Equations g1, g2;\ng1.. x*y =E= 2;\ng2.. x + y =E= 2;\nx.lo = -3; x.up = 3; y.lo = -3; y.up = 3;\n" SOLVE_CNS,
     infeasible, none},
    {"cns_disk_infeasible",
     "Variables x, y; Equations g1, g2;\ng1.. sqr(x) + sqr(y) =L= 1;\ng2.. x + y =G= 1.5;\n" BOX22 SOLVE_CNS, infeasible,
     none},
    {"cns_circle_line",
     "Variables x, y; Equations g1, g2;\ng1.. sqr(x) + sqr(y) =E= 1;\ng2.. x - y =E= 0;\n" BOX22 SOLVE_CNS, 0.0,
     circle_line, circle_line_solutions},
    {"cns_disk_cut", "Variables x, y; Equations g1, g2;\ng1.. sqr(x) + sqr(y) =L= 1;\ng2.. x + y =G= 1;\n" BOX22 SOLVE_CNS,
     0.0, disk_cut},
    {"constant_circle_line",
     "Variables x, y, objvar; Equations f, g1, g2;\nf.. objvar =E= 1;\ng1.. sqr(x) + sqr(y) =E= 1;\ng2.. x - y =E= 0;\n" BOX22
         SOLVE_MIN,
     1.0,
     circle_line_at_one, circle_line_solutions},
    {"constant_maximum_circle_line",
     "Variables x, y, objvar; Equations f, g1, g2;\nf.. objvar =E= 1;\ng1.. sqr(x) + sqr(y) =E= 1;\ng2.. x - y =E= 0;\n" BOX22
     "Model m / all /;\nSolve m using NLP maximizing objvar;\n",
     1.0,
     circle_line_at_one, circle_line_solutions},
    {"constant_fixed_infeasible",
     "Variables x, y, objvar; Equations f, g;\nf.. objvar =E= 2;\ng.. x + y =E= 4;\nx.fx = 1; y.fx = 2;\n" SOLVE_MIN,
     infeasible, none},
    {"constant_product_infeasible",
     "Variables x, y, objvar; Equations f, g1, g2;\nf.. objvar =E= 1;\ng1.. x*y =E= 2;\ng2.. x + y =E= 2;\n"
     "x.lo = -3; x.up = 3; y.lo = -3; y.up = 3;\n" SOLVE_MIN,
     infeasible, none},
    {"constant_disk_cut",
     "Variables x, y, objvar; Equations f, g1, g2;\nf.. objvar =E= 0.1;\ng1.. sqr(x) + sqr(y) =L= 1;\n"
     "g2.. x + y =G= 1;\n" BOX22 SOLVE_MIN,
     0.1,
     [](point_check& c) {
       disk_cut(c);
       return dec("0.1");
     }},
    {"constant_disk_infeasible",
     "Variables x, y, objvar; Equations f, g1, g2;\nf.. objvar =E= 1;\ng1.. sqr(x) + sqr(y) =L= 1;\n"
     "g2.. x + y =G= 1.5;\n" BOX22 SOLVE_MIN,
     infeasible, none},
    // =N= rows relate nothing, whatever their functions' domains.
    {"free_row_log",
     "Variables x1, objvar; Equations f, n;\nf.. objvar =E= sqr(x1 - 2);\nn.. log(x1 - 10) + x1 =N= 0;\n"
     "x1.lo = 0; x1.up = 5;\n" SOLVE_MIN,
     0.0,
     [](point_check& c) {
       c.within("x1", dec("0"), dec("5"));
       return power(c["x1"] - dec("2"), 2);
     },
     {},
     true},
    {"free_row_objective",
     "Variables x1, objvar; Equations f, n;\nf.. objvar =E= sqr(x1 - 2);\nn.. objvar + sqrt(x1 - 10) =N= 1;\n"
     "x1.lo = 0; x1.up = 5;\n" SOLVE_MIN,
     0.0,
     [](point_check& c) {
       c.within("x1", dec("0"), dec("5"));
       return power(c["x1"] - dec("2"), 2);
     }},
    {"free_row_cns",
     "Variables x, y; Equations g1, g2, n;\ng1.. sqr(x) + sqr(y) =L= 1;\ng2.. x + y =G= 1;\nn.. log(x - 10) =N= 0;\n" BOX22
         SOLVE_CNS,
     0.0, disk_cut},
    // Files as other editors write them, and a literal only a subnormal double
    // comes near.
    {"byte_order_mark",
     "\xEF\xBB\xBFVariables x, objvar; Equations f;\nf.. objvar =E= sqr(x - 1) + 2;\nx.lo = -3; x.up = 3;\n" SOLVE_MIN,
     2.0,
     [](point_check& c) {
       c.within("x", dec("-3"), dec("3"));
       return power(c["x"] - dec("1"), 2) + dec("2");
     }},
    {"cr_line_ends",
     "Variables x, y, objvar;\rEquations f, g;\rf.. objvar =E= x + y;\rg.. x - y =E= 1;\r"
     "x.lo = 0; x.up = 4; y.lo = 0; y.up = 4;\rModel m / all /;\rSolve m using NLP minimizing objvar;\r",
     1.0,
     [](point_check& c) {
       c.within("x", dec("0"), dec("4"));
       c.within("y", dec("0"), dec("4"));
       c.equal(c["x"] - c["y"], dec("1"), "g");
       return c["x"] + c["y"];
     }},
    // Minima where the natural enclosure of a small box stays wide: terms
    // written out that cancel near the minimum, on a flat valley and at an
    // irrational point. A complete search must still meet the gap.
    {"gap_flat_valley",
     "Variables x, y, objvar; Equations f;\nf.. objvar =E= x*x - 2*x*y + y*y + power(x + y - 1, 4);\n"
     "x.lo = -2; x.up = 3; y.lo = -2; y.up = 3;\n" SOLVE_MIN,
     0.0,
     in_square("-2", "3", flat_valley), {}, true, true, true},
    {"gap_irrational_minimum",
     "Variables x, y, objvar; Equations f;\nf.. objvar =E= x*x - 2*x*y + 2*y*y - 2*sqrt(2)*y + 2;\n"
     "x.lo = -3; x.up = 3; y.lo = -3; y.up = 3;\n" SOLVE_MIN,
     0.0,
     in_square("-3", "3", irrational_minimum), {}, true, true, true},
    // A kink where the ranges cannot be cut finely enough (1e-9 of 1000)
    // for the cancelling terms' enclosure to meet the gap: a complete
    // search must say so.
    {"gap_kink_far_out",
     "Variables x, objvar; Equations f;\nf.. objvar =E= 1000*abs(x - 1000.3) - 500*abs(1000.3 - x);\n"
     "x.lo = 999; x.up = 1002;\n" SOLVE_MIN,
     0.0,
     in_interval("999", "1002", kink_far_out)},
    {"subnormal_literal",
     "Variables x, objvar; Equations f, g;\nf.. objvar =E= x;\ng.. x =G= 4.9e-324;\n" BOX01 SOLVE_MIN, 4.9e-324,
     [](point_check& c) {
       c.within("x", dec("0"), dec("1"));
       c.at_most(dec("4.9e-324"), c["x"], "g");
       return c["x"];
     }},
};

// "name = value" lines after a heading, up to the first other line.
std::map<std::string, std::string> named_values(std::string const& text, std::string const& heading,
                                                std::regex const& line_form) {
  std::map<std::string, std::string> x;
  auto const start = text.find(heading);
  if (start == std::string::npos) return x;
  std::istringstream in(text.substr(start + heading.size()));
  std::smatch m;
  for (std::string line; std::getline(in, line) && std::regex_match(line, m, line_form);)
    x[m[1]] = m[2];
  return x;
}

// The best point, or for a model without objective the feasible point.
std::map<std::string, std::string> printed_best_point(std::string const& out) {
  bool const no_objective = out.find("\nFeasible point:\n") != std::string::npos;
  return named_values(out, no_objective ? "Feasible point:\n" : "Best point:\n", std::regex("  (\\S+) = (\\S+)"));
}

// A model without objective speaks of no optimum and no objective value.
bool has_no_objective(std::string const& out) { return out.find("\nNo objective: ") != std::string::npos; }

// The distance within which the report says the equalities hold exactly
// (0 when it says nothing: the point itself satisfies them).
double printed_proved_distance(std::string const& out) {
  std::smatch m;
  if (!std::regex_search(out, m, std::regex("\n  equalities: hold exactly at a point within (\\S+) of this one"))) return 0.0;
  return zeph_test::number(m[1]);
}

std::optional<double> printed_objective(std::string const& out) {
  std::smatch m;
  if (!std::regex_search(out, m, std::regex("\n  objective value: (\\S+)\n"))) return std::nullopt;
  return zeph_test::number(m[1]);
}

// The listed solution boxes (not their hull): variable name -> range.
std::vector<std::map<std::string, std::pair<double, double>>> printed_boxes(std::string const& out) {
  std::vector<std::map<std::string, std::pair<double, double>>> boxes;
  std::istringstream in(out);
  // A model without objective shows no objective range after the head.
  std::regex const head("  box \\d+ \\(node \\d+\\)(:.*)?");
  std::regex const range("    (\\S+) in \\[([^,]+), ([^\\]]+)\\]");
  std::smatch m;
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (std::regex_match(line, head)) {
      boxes.emplace_back();
      inside = true;
    } else if (inside && std::regex_match(line, m, range)) {
      boxes.back()[m[1]] = {zeph_test::number(m[2]), zeph_test::number(m[3])};
    } else {
      inside = false;
    }
  }
  return boxes;
}

// A complete search with a certified point says why its enclosure is wider
// than the default gap (1e-3 of the best value, or 1e-7), and only then.
// Enclosures within a hair of the allowance (the printed bounds are
// rounded outward) are left alone.
double default_gap(zeph_test::certified_bounds const& b) {
  double const best = b.maximum ? b.lo : b.hi;
  return std::fmax(1e-7, 1e-3 * std::fabs(best));
}

void expect_gap_line_when_missed(std::string const& out, zeph_test::certified_bounds const& b) {
  if (!b.found || b.no_point || out.find("Search: complete.") == std::string::npos) return;
  double const allowance = default_gap(b);
  double const width = b.hi - b.lo;
  if (std::fabs(width - allowance) <= 1e-6 * allowance) return;
  bool const said = out.find("\nRequested gap not met: ") != std::string::npos;
  EXPECT_EQ(said, width > allowance) << "the gap line does not match the enclosure";
}

// Checks the run's solution report against the problem's known answer.
// must_end: the search must end by itself (complete or within the gap).
// must_meet_gap: it must also end within the default gap.
void expect_sound_report(crafted const& p, zeph_test::process_result const& run, bool must_prove, bool must_end,
                         bool must_meet_gap) {
  SCOPED_TRACE(run.out + run.err);
  ASSERT_EQ(run.status, 0);
  EXPECT_THAT(run.err, ::testing::Not(::testing::HasSubstr("exception")));
  zeph_test::certified_bounds const b = zeph_test::read_certified_bounds(run.out);
  if (std::isnan(p.optimum)) {
    if (must_prove) {
      EXPECT_TRUE(b.infeasible) << "an infeasible problem not proved infeasible";
    }
  } else {
    ASSERT_FALSE(b.infeasible) << "a feasible problem called infeasible";
  }
  if (has_no_objective(run.out)) {
    EXPECT_FALSE(b.found) << "a bound of an objective the model does not have";
    EXPECT_THAT(run.out, ::testing::Not(::testing::HasSubstr("objective value:")));
    EXPECT_THAT(run.out, ::testing::Not(::testing::HasSubstr("objective in")));
  } else if (!std::isnan(p.optimum)) {
    ASSERT_TRUE(b.found) << "no certified bound";
    EXPECT_TRUE(at_most(b.lo, p.optimum) && at_most(p.optimum, b.hi))
        << "[" << b.lo << ", " << b.hi << "] misses " << p.optimum;
    if (p.closes && run.out.find("Search: complete.") != std::string::npos) {
      EXPECT_LE(b.hi - b.lo, 2e-3 * std::fmax(1.0, std::fabs(p.optimum))) << "a complete search left a gap";
    }
    if (must_end) {
      EXPECT_THAT(run.out, ::testing::ContainsRegex("Search: (complete\\.|ended, enclosure within the requested gap)"))
          << "the search did not end by itself";
    }
    expect_gap_line_when_missed(run.out, b);
    if (must_meet_gap) {
      EXPECT_LE(b.hi - b.lo, default_gap(b)) << "the search ended wider than the gap";
      EXPECT_THAT(run.out, ::testing::Not(::testing::HasSubstr("Requested gap not met")));
    }
  }

  std::map<std::string, std::string> const x = printed_best_point(run.out);
  if (!x.empty()) {
    point_check c(x, printed_proved_distance(run.out));
    mpfr_real const f = p.check(c);
    EXPECT_EQ(c.failures(), "") << "the printed best point fails its exact check";
    std::optional<double> const printed = printed_objective(run.out);
    ASSERT_EQ(printed.has_value(), !has_no_objective(run.out)) << "a best point without its objective value";
    double const exact = f.rounded(MPFR_RNDN);
    if (printed && std::isfinite(exact)) {
      EXPECT_NEAR(*printed, exact, equality_slack * std::fmax(1.0, std::fabs(exact)))
          << "the printed value is not the point's";
    }
  }

  if (!p.solutions.empty() && run.out.find("Search: complete.") != std::string::npos) {
    auto const boxes = printed_boxes(run.out);
    auto const holds = [](auto const& box, auto const& s) {
      for (auto const& [name, v] : s) {
        auto const it = box.find(name);
        if (it == box.end() || !(it->second.first - 1e-9 <= v && v <= it->second.second + 1e-9)) return false;
      }
      return true;
    };
    for (auto const& s : p.solutions) {
      int held = 0;
      for (auto const& box : boxes) held += holds(box, s) ? 1 : 0;
      EXPECT_GE(held, 1) << "a solution lies in no solution box";
    }
    for (auto const& box : boxes) {
      int solutions = 0;
      for (auto const& s : p.solutions) solutions += holds(box, s) ? 1 : 0;
      EXPECT_LE(solutions, 1) << "one solution box holds two solutions";
    }
  }
}

// The report file's keys against the solution report it sits beside.
void expect_report_file_agrees(std::string const& out, std::string const& res) {
  SCOPED_TRACE(out + "\n" + res);
  std::map<std::string, std::string> const x = printed_best_point(out);
  std::map<std::string, std::string> keys;
  std::istringstream in(res);
  std::smatch m;
  for (std::string line; std::getline(in, line);)
    if (std::regex_match(line, m, std::regex("(.+) = (.+)"))) keys[m[1]] = m[2];
  bool const proved_infeasible = out.find("No feasible point exists") != std::string::npos;
  EXPECT_EQ(keys["model status"] == "4", proved_infeasible);
  auto const near = [](std::string const& text, double v) {
    double const w = zeph_test::number(text);
    return w == v || std::fabs(w - v) <= 1e-9 * std::fmax(1.0, std::fabs(v));
  };
  std::optional<double> const f = printed_objective(out);
  if (f) {
    EXPECT_TRUE(near(keys["objective value"], *f)) << "objective value differs";
  } else {
    EXPECT_EQ(keys["objective value"], "NA");
  }
  for (auto const& [name, v] : x) EXPECT_EQ(keys[name], v) << name << " differs";
  zeph_test::certified_bounds const b = zeph_test::read_certified_bounds(out);
  if (b.found && !b.maximum) {
    EXPECT_TRUE(near(keys["certified lower bound"], b.lo)) << "lower bound differs";
  }
}

struct run_options {
  char const* program;  // "quistor" or "zephos"
  char const* options;
  bool proves;               // infeasible problems must end proved
  bool seeks_points = true;  // some step looks for feasible points
  bool relaxes = false;      // every box is narrowed by its linear relaxation
};

void PrintTo(run_options const& o, std::ostream* os) { *os << o.program << " " << o.options; }

std::vector<run_options> option_sets() {
  std::vector<run_options> sets;
  for (char const* s : zeph_test::combined_option_sets)
    sets.push_back({"quistor", s, true, true, std::string(s).find("-linrel") == std::string::npos});
  for (char const* s : {"", "-lp -linrel", "-all +mainloop +hopt +cp"}) sets.push_back({"zephos", s, true});
  // Without a step that looks for points no upper bound comes, and only an
  // infeasible problem's search can end.
  sets.push_back({"zephos", "-all +mainloop +cp", true, false});
  return sets;
}

using table_case = std::tuple<crafted, run_options>;

class KnownAnswers : public zeph_test::scratch_folder, public ::testing::WithParamInterface<table_case> {};

TEST_P(KnownAnswers, BothProgramsReportSoundly) {
  auto const& [p, o] = GetParam();
  std::string const file = std::string(p.name) + ".gms";
  std::ofstream(file) << p.text;
  // A search that must end by itself, or prove a problem infeasible, gets
  // a limit that only guards against a hang: on a busy machine a few
  // seconds of wall time can pass before it has had one of processor time.
  bool const must_meet_gap = p.meets_gap && o.seeks_points;
  bool const must_end = (p.ends || p.meets_gap || (p.relaxation_ends && o.relaxes)) && o.seeks_points;
  bool const must_prove_infeasible = std::isnan(p.optimum) && o.proves;
  std::vector<std::string> args{"-t", must_end || must_prove_infeasible ? "600" : "3"};
  for (std::string const& w : zeph_test::words(o.options)) args.push_back(w);
  args.push_back(file);
  bool const zephos = std::string(o.program) == "zephos";
  zeph_test::process_result const run =
      zeph_test::run_process(ZEPH_BINARY_DIR "/" + std::string(o.program) + "/" + o.program, args);
  expect_sound_report(p, run, o.proves, must_end, must_meet_gap);
  if (zephos) {
    expect_report_file_agrees(run.out, read(std::string(p.name) + ".res"));
  }
}

std::string case_name(::testing::TestParamInfo<table_case> const& info) {
  return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).program + "_" +
         std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Crafted, KnownAnswers,
                         ::testing::Combine(::testing::ValuesIn(problems), ::testing::ValuesIn(option_sets())),
                         case_name);

}  // namespace
