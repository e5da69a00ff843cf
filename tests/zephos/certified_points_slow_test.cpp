// Both programs on problems where a point is proved only near the
// candidate a search finds: equalities (the circle, a pooling balance),
// active inequalities with rows scaled by 1e8 and 1e-8, a minimax objective
// in epigraph form and free variables. The printed best point is checked
// exactly: every inequality and bound holds there, the equalities within
// the distance the report gives, its objective value is the one printed,
// NAME.res carries the same point, and the enclosure holds the optimum.

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/services/gams_reader.hpp"
#include "tests/quistor/quistor_report.hpp"
#include "tests/support/exact_feasibility.hpp"
#include "tests/support/mpfr_node_value.hpp"
#include "tests/support/run_process.hpp"
#include "tests/zephos/scratch_folder.hpp"

namespace {

using zeph_test::at_most;
using zeph_test::run_process;

std::string const own = ZEPH_SOURCE_DIR "/tests/zephos/problems/";

struct point_case {
  char const* name;  // tests/zephos/problems/NAME.gms
  double optimum;
  // A bound of the equalities' partial derivatives' magnitudes summed over
  // the variables, near the optimum: their residual at the printed point is
  // at most this times the printed distance.
  double slope;
  // quistor's search of this problem runs for minutes: a gap wider than any
  // enclosure ends it at its first certified point instead of a time limit,
  // which a busy machine would reach before that point.
  bool ends_at_first_point = false;
};

// The distance of the "equalities:" line; 0 without one.
double printed_distance(std::string const& out) {
  std::smatch m;
  if (!std::regex_search(out, m, std::regex("  equalities: hold exactly at a point within (\\S+) of this one")))
    return 0.0;
  return std::stod(m[1]);
}

double printed_value(std::string const& out) {
  std::smatch m;
  if (!std::regex_search(out, m, std::regex("  objective value: (\\S+)\n"))) return std::nan("");
  return std::stod(m[1]);
}

// "name = value" lines of NAME.res after its fixed keys, as numbers.
std::vector<double> levels_of(std::string const& res, double& objective) {
  std::vector<double> x;
  std::istringstream in(res);
  bool past_keys = false;
  for (std::string line; std::getline(in, line);) {
    std::size_t const eq = line.find(" = ");
    if (eq == std::string::npos) continue;
    std::string const key = line.substr(0, eq), value = line.substr(eq + 3);
    if (key == "objective value") objective = value == "NA" ? std::nan("") : std::stod(value);
    if (past_keys) x.push_back(std::stod(value));
    if (key == "search box restricted") past_keys = true;
  }
  return x;
}

using CertifiedPoints = zeph_test::scratch_folder;

TEST_F(CertifiedPoints, ThePrintedPointIsTheOneProved) {
  point_case const cases[] = {
      {"scaled_rows", -20.9999999, 0.0},
      {"circle_above_line", 0.6, 2.8},
      {"pooling", -400.0, 1000.0, true},
      {"minimax", 0.0, 0.0},
      {"free_circle", -1.4142135623730951, 2.9},
      {"free_hyperbola", 2.0, 2.1},
  };
  for (point_case const& c : cases) {
    std::string const path = own + c.name + ".gms";
    std::unique_ptr<zeph::model> const m = zeph::gams::read_model(path);
    for (std::string const program : {"quistor", "zephos"}) {
      SCOPED_TRACE(program + " " + c.name);
      // Every run ends by itself: the limit only guards against a hang.
      std::vector<std::string> args{"-t", "120", path};
      if (program == "quistor" && c.ends_at_first_point) args.insert(args.begin(), {"-abs_gap", "1e9"});
      zeph_test::process_result const r = run_process(ZEPH_BINARY_DIR "/" + program + "/" + program, args);
      ASSERT_EQ(r.status, 0) << r.err;
      zeph_test::certified_bounds const b = zeph_test::read_certified_bounds(r.out);
      ASSERT_TRUE(b.found) << r.out;
      EXPECT_TRUE(at_most(b.lo, c.optimum) && at_most(c.optimum, b.hi)) << r.out;
      std::vector<double> const x = zeph_test::read_best_point(r.out);
      ASSERT_FALSE(x.empty()) << "no certified point:\n" << r.out;
      EXPECT_TRUE(std::isfinite(b.lo) && std::isfinite(b.hi)) << r.out;
      zeph::test::point_check const check = zeph::test::check_point(*m, x);
      EXPECT_EQ(check.fault, "") << r.out;
      double const within = printed_distance(r.out);
      double const value = printed_value(r.out);
      if (within == 0.0) {
        EXPECT_EQ(check.equality_residual, 0.0) << r.out;
        // The printed value bounds the objective at the point, and closely.
        EXPECT_TRUE(zeph::test::less_equal(check.objective, zeph::test::mpfr_real(value))) << r.out;
      } else {
        EXPECT_LE(check.equality_residual, c.slope * within) << r.out;
      }
      EXPECT_NEAR(check.objective.rounded(MPFR_RNDN), value, 1e-6 * (1.0 + std::fabs(value))) << r.out;
      if (program == "zephos") {
        double objective = std::nan("");
        EXPECT_EQ(levels_of(read(std::string(c.name) + ".res"), objective), x);
        EXPECT_EQ(objective, value);
      }
    }
  }
}

}  // namespace
