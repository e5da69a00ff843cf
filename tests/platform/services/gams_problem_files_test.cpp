// Every shared library problem and every example loads, matches the counts its header states,
// and its known point reproduces the objective value stated with it and
// satisfies the constraints.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "platform/services/gams_parser.hpp"
#include "platform/services/gams_reader.hpp"
#include "tests/support/globallib_models.hpp"
#include "tests/support/model_point_eval.hpp"

namespace {

namespace fs = std::filesystem;
const fs::path library = zeph::testing::globallib_dir();
const fs::path examples = fs::path(ZEPH_SOURCE_DIR) / "examples";

struct header_counts {
  int equations = -1, equalities = -1, variables = -1;
};

// The row after the line naming the columns "Total E G L N X" (equations)
// and "Total cont binary ..." (variables).
header_counts read_header(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  header_counts h;
  enum { none, eqn, var } next = none;
  while (std::getline(in, line) && !line.empty() && line[0] == '*') {
    std::istringstream row(line.substr(1));
    std::string first;
    row >> first;
    if (next != none && !first.empty() && std::isdigit(static_cast<unsigned char>(first[0]))) {
      if (next == eqn) {
        h.equations = std::stoi(first);
        row >> h.equalities;
      } else {
        h.variables = std::stoi(first);
      }
      next = none;
    } else if (first == "Total") {
      std::string second;
      row >> second;
      next = second == "E" ? eqn : second == "cont" ? var : none;
    }
  }
  return h;
}

std::map<std::string, double> best_known() {
  std::ifstream in(library / "best-known.txt");
  std::map<std::string, double> best;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream row(line);
    std::string name;
    double value;
    if (row >> name >> value) best[name] = value;
  }
  return best;
}

// Parameter: the problem file; its point file sits beside it as NAME.inc.
class problem_file : public ::testing::TestWithParam<fs::path> {};

TEST_P(problem_file, loads_with_header_counts_and_known_point) {
  const fs::path file = GetParam();
  if (file.parent_path() == library) ZEPH_SKIP_WITHOUT_GLOBALLIB();
  auto m = zeph::gams::read_model(file.string());
  const header_counts h = read_header(file);
  ASSERT_GT(h.equations, 0);
  ASSERT_GT(h.variables, 0);

  // The objective row and variable disappear together or not at all.
  const int dropped = h.variables - static_cast<int>(m->number_of_variables());
  EXPECT_TRUE(dropped == 0 || dropped == 1) << dropped;
  EXPECT_EQ(static_cast<int>(m->constraints().size()), h.equations - dropped);
  int equalities = 0;
  for (const auto& c : m->constraints()) equalities += c->bounds.inf() == c->bounds.sup();
  EXPECT_EQ(equalities, h.equalities - dropped);

  // Variables come first and are marked as the problem's own.
  for (unsigned k = 0; k < m->number_of_variables(); ++k) EXPECT_TRUE(m->var(k)->is(zeph::ex_original));
  for (const auto& c : m->constraints()) EXPECT_TRUE(c->is(zeph::ex_evaluated_constraint));

  const fs::path point = fs::path(file).replace_extension(".inc");
  zeph::gams::read_known_optimum(*m, point.string());
  const auto values = zeph::testing::point_values(*m, m->known_optima().at(0));

  // The point file states the objective value at its point (objvar.L).
  std::ifstream in(point);
  std::stringstream text;
  text << in.rdbuf();
  const auto levels = zeph::gams::parse_levels(text.str(), point.string());
  const double stated = levels.count("objvar") ? levels.at("objvar") : 0.0;  // unlisted: 0
  ASSERT_EQ(m->objective_factor(), 1);
  double f = values[m->objective()->node_num];
  if (m->objective_sense() == zeph::model::sense::maximize) f = -f;
  EXPECT_NEAR(f, stated, 1e-6 * std::max(1.0, std::fabs(stated)));
  const auto best = best_known();
  if (auto it = best.find(file.stem().string()); it != best.end()) {
    EXPECT_LE(it->second, stated + 1e-6 * std::max(1.0, std::fabs(stated)));
  }

  // The point is feasible to about 1e-5.
  for (std::size_t i = 0; i < m->constraints().size(); ++i) {
    const auto& c = m->constraints()[i];
    const double v = values[c->node_num];
    const double tol = 1e-4 * std::max(1.0, std::fabs(v));
    EXPECT_GE(v, c->bounds.inf() - tol) << m->constraint_names()[i];
    EXPECT_LE(v, c->bounds.sup() + tol) << m->constraint_names()[i];
  }
}

std::vector<fs::path> problem_files(const fs::path& dir) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().extension() == ".gms") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<fs::path> library_files() {
  std::vector<fs::path> files;
  for (const std::string& name : zeph::testing::globallib_model_names(false)) files.push_back(library / (name + ".gms"));
  return files;
}

std::string test_name(const ::testing::TestParamInfo<fs::path>& info) {
  return info.param.stem().string();
}

INSTANTIATE_TEST_SUITE_P(globallib, problem_file, ::testing::ValuesIn(library_files()), test_name);
INSTANTIATE_TEST_SUITE_P(examples, problem_file, ::testing::ValuesIn(problem_files(examples)), test_name);

TEST(problem_library, holds_37_problems) {
  ZEPH_SKIP_WITHOUT_GLOBALLIB();
  EXPECT_EQ(problem_files(library).size(), 37u);
}

}  // namespace
