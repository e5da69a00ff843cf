// The solution report as a user reads it: the best point, by variable name,
// must be a point of the problem whose objective value is the one printed,
// inside the certified enclosure, and the best upper bound is that value in
// minimization form with the stream's default six digits.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "platform/core/model.hpp"
#include "platform/services/gams_reader.hpp"
#include "tests/support/model_point_eval.hpp"
#include "tests/support/run_process.hpp"

namespace {

std::string const quistor = ZEPH_BINARY_DIR "/quistor/quistor";
std::string const problems = ZEPH_SOURCE_DIR "/tests/quistor/problems/";

// The printed values carry ten significant digits.
bool close(double a, double b) { return std::fabs(a - b) <= 1e-8 * std::max(1.0, std::fabs(b)); }

struct report {
  std::map<std::string, double> point;
  double value = NAN;
  double low = NAN, high = NAN;
  std::string sense;
  std::string upper_bound;
};

report read_report(std::string const& out) {
  report r;
  std::smatch m;
  std::regex const line("\n  (\\w+) = (\\S+)");
  std::size_t const best = out.find("Best point:\n");
  std::size_t const value = out.find("  objective value: ");
  if (best == std::string::npos || value == std::string::npos) return r;
  std::string const block = out.substr(best, value - best);
  for (auto it = std::sregex_iterator(block.begin(), block.end(), line); it != std::sregex_iterator(); ++it)
    r.point[(*it)[1]] = std::stod((*it)[2]);
  if (std::regex_search(out, m, std::regex("  objective value: (\\S+)\n"))) r.value = std::stod(m[1]);
  if (std::regex_search(out, m, std::regex("Global (minimum|maximum): certified enclosure \\[([^,]+), ([^\\]]+)\\]"))) {
    r.sense = m[1];
    r.low = std::stod(m[2]);
    r.high = std::stod(m[3]);
  }
  if (std::regex_search(out, m, std::regex("Best upper bound: (\\S+)\n"))) r.upper_bound = m[1];
  return r;
}

struct report_case {
  char const* name;
  char const* sense;
};

TEST(QuistorReport, TheBestPointIsAFeasiblePointWithThePrintedValueInsideTheEnclosure) {
  report_case const cases[] = {
      {"camel", "minimum"},           // unconstrained, two minimizers
      {"product_budget", "minimum"},  // optimum on an inequality
      {"corner", "minimum"},          // optimum at a corner
      {"hill", "maximum"},            // a maximization reports in its own sense
  };
  for (report_case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::string const path = problems + c.name + ".gms";
    auto const run = zeph_test::run_process(quistor, {path});
    ASSERT_EQ(run.status, 0) << run.err;
    report const r = read_report(run.out);
    ASSERT_EQ(r.sense, c.sense) << run.out;

    auto const model = zeph::gams::read_model(path);
    std::vector<double> x(model->number_of_variables(), 0.0);
    ASSERT_EQ(r.point.size(), x.size()) << "every variable by name";
    for (unsigned j = 0; j < x.size(); ++j) {
      auto const named = r.point.find(model->variable_names().at(j));
      ASSERT_NE(named, r.point.end()) << model->variable_names().at(j);
      x[j] = named->second;
      EXPECT_TRUE(model->var(j)->bounds.contains(x[j])) << named->first << " = " << x[j];
    }
    std::vector<double> const values = zeph::testing::point_values(*model, x);
    for (auto const& con : model->constraints()) {
      zeph::interval const& range = con->bounds;
      double const v = values.at(con->node_num);
      EXPECT_TRUE(v >= range.inf() - 1e-8 && v <= range.sup() + 1e-8) << "constraint value " << v;
    }
    // The model always minimizes; a maximization is shown multiplied back.
    double const minimized = values.at(model->objective()->node_num);
    double const shown = model->objective_sense() == zeph::model::sense::maximize ? -minimized : minimized;
    EXPECT_TRUE(close(r.value, shown)) << r.value << " printed, " << shown << " at the point";
    EXPECT_LE(r.low, r.value);
    EXPECT_LE(r.value, r.high);

    std::ostringstream six;
    six << (model->objective_sense() == zeph::model::sense::maximize ? -r.value : r.value);
    EXPECT_EQ(r.upper_bound, six.str());
  }
}

}  // namespace
