// Problems whose decimal data are no doubles, and problems whose rows would
// lose a function's domain if a cancelled or zero-weighted term were
// dropped, solved end to end by both programs. No feasible problem may be
// called infeasible, the certified bounds must hold the known optimum, and a
// printed best point must lie in every domain and satisfy every row, checked
// in high precision on the model as read (its decimals are enclosed, not
// rounded).

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "platform/services/gams_reader.hpp"
#include "tests/quistor/option_sets.hpp"
#include "tests/quistor/quistor_report.hpp"
#include "tests/support/mpfr_node_value.hpp"
#include "tests/zephos/scratch_folder.hpp"

namespace {

using zeph_test::at_most;
using zeph::test::mpfr_real;

struct exact_case {
  const char* name;
  const char* text;  // rows and bounds; objvar is minimised
  double optimum;    // an infimum where it is not attained
};

const exact_case cases[] = {
    {"fixed_decimals", "Variables x1, x2, objvar; Equations e, o;\ne.. x1 + x2 =E= 0.3;\no.. objvar =E= x1;\n"
                       "x1.fx = 0.1; x2.fx = 0.2;", 0.1},
    {"decimal_bounds_le", "Variables x1, x2, objvar; Equations e, o;\ne.. x1 + x2 =L= 0.3;\no.. objvar =E= -x1;\n"
                          "x1.lo = 0.1; x1.up = 1; x2.lo = 0.2; x2.up = 1;", -0.1},
    {"decimal_coefficient_ge", "Variables x, objvar; Equations e, o;\ne.. 0.1*x =G= 0.3;\no.. objvar =E= x;\n"
                               "x.lo = 0; x.up = 10;", 3.0},
    {"decimal_coefficients_eq", "Variables x, y, objvar; Equations e, o;\ne.. 0.1*x + 0.2*y =E= 0.3;\n"
                                "o.. objvar =E= x + y;\nx.lo = 0; x.up = 10; y.lo = 0; y.up = 10;", 1.5},
    {"nested_constants", "Variables x, objvar; Equations e, o;\ne.. exp(0.1*x) =G= exp(0.3);\no.. objvar =E= x;\n"
                         "x.lo = 0; x.up = 10;", 3.0},
    {"pi_in_a_row", "Variables x, objvar; Equations e, o;\ne.. x =G= pi;\no.. objvar =E= x;\nx.lo = 0; x.up = 10;",
     3.14159265358979},
    {"log10_in_a_row", "Variables x, objvar; Equations e, o;\ne.. log10(x) =G= -1;\no.. objvar =E= x;\n"
                       "x.lo = 0.01; x.up = 1;", 0.1},
    {"fixed_row_of_a_public_model",
     "Variables x16901, x16902, x17797, x17847, objvar; Equations e17249, o;\n"
     "e17249.. 0.174603174603175*x16901 + 0.174603174603175*x16902 - x17797 + x17847 =E= 0.466427300784523;\n"
     "o.. objvar =E= x16901 + x16902;\n"
     "x16901.fx = 0; x16902.fx = 0; x17797.fx = 0.1176826; x17847.fx = 0.584109900784523;", 0.0},
    {"cancelled_sqrt", "Variables x, objvar; Equations e;\ne.. objvar =E= x + sqrt(x - 0.5) - sqrt(x - 0.5);\n"
                       "x.lo = 0; x.up = 1;", 0.5},
    {"cancelled_real_power", "Variables x, objvar; Equations e;\ne.. objvar =E= x + (x - 0.5)**0.5 - (x - 0.5)**0.5;\n"
                             "x.lo = 0; x.up = 1;", 0.5},
    {"zero_factor_log10", "Variables x, objvar; Equations e;\ne.. objvar =E= x + 0*log10(x - 0.5);\n"
                          "x.lo = 0; x.up = 1;", 0.5},
    {"zero_factor_negative_power", "Variables x, objvar; Equations e;\ne.. objvar =E= x + 0*(x - 0.5)**(-3);\n"
                                   "x.lo = 0; x.up = 1;", 0.5},
    {"zero_factor_row", "Variables x, objvar; Equations e, o;\ne.. 0*sqrt(x - 0.5) =G= 0;\no.. objvar =E= x;\n"
                        "x.lo = 0; x.up = 1;", 0.5},
    {"cancelled_across_the_relation", "Variables x, y, objvar; Equations e, o;\ne.. log(x - 0.5) + y =G= log(x - 0.5);\n"
                                      "o.. objvar =E= x + y;\nx.lo = 0; x.up = 1; y.lo = 0; y.up = 1;", 0.5},
};

// A printed coordinate has ten digits or more; a value within that much of
// its range counts as inside.
bool near_inside(const zeph::interval& range, const mpfr_real& v) {
  if (v.is_nan()) return false;
  return at_most(range.inf(), v.rounded(MPFR_RNDU)) && at_most(v.rounded(MPFR_RNDD), range.sup());
}

// Why the printed point is not a feasible point of the model (empty if it is).
std::string infeasibility(const zeph::model& m, const std::vector<double>& x) {
  if (x.size() != m.number_of_variables()) return "wrong number of coordinates";
  for (unsigned j = 0; j < x.size(); ++j)
    if (!near_inside(m.var(j)->bounds, mpfr_real(x[j]))) return "outside the bounds of variable " + std::to_string(j);
  const std::vector<mpfr_real> v = zeph::test::mpfr_model_values(m, x);
  if (v[m.objective()->node_num].is_nan()) return "the objective has no value";
  for (const zeph::model::walker& row : m.constraints())
    if (!near_inside(row->bounds, v[row->node_num])) return "row " + std::to_string(row->node_num) + " breaks";
  return "";
}

using ExactData = zeph_test::scratch_folder;

TEST_F(ExactData, BothProgramsKeepTheOptimumAndPrintFeasiblePoints) {
  struct program {
    std::string path;
    std::vector<std::string> options;
  };
  const std::vector<program> programs{
      {ZEPH_BINARY_DIR "/quistor/quistor", {}},
      {ZEPH_BINARY_DIR "/quistor/quistor", zeph_test::words(zeph_test::combined_option_sets[2])},
      {ZEPH_BINARY_DIR "/zephos/zephos", {}},
  };
  for (const exact_case& c : cases) {
    const std::string file = std::string(c.name) + ".gms";
    std::ofstream(file) << c.text << "\nModel m / all /;\nSolve m using NLP minimizing objvar;\n";
    const auto m = zeph::gams::read_model(file);
    for (const program& p : programs) {
      std::vector<std::string> args{"-t", "3"};
      args.insert(args.end(), p.options.begin(), p.options.end());
      args.push_back(file);
      const zeph_test::process_result r = zeph_test::run_process(p.path, args);
      ASSERT_EQ(r.status, 0) << c.name << r.err;
      const zeph_test::certified_bounds b = zeph_test::read_certified_bounds(r.out);
      ASSERT_FALSE(b.infeasible) << c.name << "\n" << r.out;
      ASSERT_TRUE(b.found) << c.name << "\n" << r.out;
      EXPECT_TRUE(at_most(b.lo, c.optimum) && at_most(c.optimum, b.hi))
          << c.name << ": [" << b.lo << ", " << b.hi << "] misses " << c.optimum << "\n" << r.out;
      const std::vector<double> best = zeph_test::read_best_point(r.out);
      if (!best.empty()) {
        EXPECT_EQ(infeasibility(*m, best), "") << c.name << "\n" << r.out;
      }
    }
  }
}

}  // namespace
