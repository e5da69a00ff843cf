// The C and ranges writers produce C that a compiler accepts and that
// computes what the model computes; the toolkit's box reduction and model
// update keep every feasible point.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>

#include "platform/services/report_modules.hpp"
#include "tests/support/model_point_eval.hpp"
#include "toolkit_fixture.hpp"

namespace {

using namespace toolkit_test;

constexpr char const* kinds_problem =
    "Variables x1, x2, x3, obj; x1.lo = 0.5; x1.up = 2; x2.lo = -1; x2.up = 1; x3.lo = 1; x3.up = 3;\n"
    "Equations e1, e2, e3;\n"
    "e1.. obj =e= exp(x1) * sin(x2) + log(x3) / x1 - sqrt(x3) + power(x2, 3) + cos(x1 * x2);\n"
    "e2.. sqr(x1) + x2 * x3 =l= 4;\n"
    "e3.. x1 - 2 * x3 + x2 =g= -5;\n"
    "Model m /all/; Solve m using nlp minimizing obj;";

std::string run_command(std::string const& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  pclose(pipe);
  return out;
}

TEST(CWrite, TheWrittenCComputesTheModelsValues) {
  loaded_problem p(kinds_problem);
  zeph::model const& m = p.model();
  std::ostringstream source;
  zeph::control_data cd;
  cd.set("with multipliers", zeph::basic_alltype(false));
  zeph_rm::c_write(p.node).print(cd, source);
  zeph_rm::ranges_write ranges(p.node);
  ranges.print(cd, source);

  std::mt19937 random(7);
  std::vector<std::vector<double>> points;
  for (int k = 0; k < 5; ++k) {
    std::vector<double> x(m.number_of_variables());
    for (unsigned j = 0; j < x.size(); ++j) {
      interval const b = m.var(j)->bounds;
      double const lo = std::isfinite(b.inf()) ? b.inf() : -1, hi = std::isfinite(b.sup()) ? b.sup() : 1;
      x[j] = std::uniform_real_distribution<double>(lo, hi)(random);
    }
    points.push_back(x);
  }
  source << "#include <stdio.h>\nint main(void)\n{\n";
  for (auto const& x : points) {
    source << "  {\n    double x[] = {";
    for (double v : x) source << std::hexfloat << v << ", ";
    source << std::defaultfloat << "0.0};\n    printf(\"%a\\n\", objective(x));\n";
    for (std::size_t i = 0; i < m.constraints().size(); ++i) source << "    printf(\"%a\\n\", constraint(" << i << ", x));\n";
    source << "  }\n";
  }
  source << "  return lower[0] <= upper[0] ? 0 : 1;\n}\n";

  std::string const dir = std::string(ZEPH_BINARY_DIR) + "/c_write_test";
  std::string const c_file = dir + ".c", exe = dir + ".exe";
  std::ofstream(c_file) << source.str();
  std::string const compiled = run_command("cc -std=c99 -Wall -Werror -o " + exe + " " + c_file + " -lm 2>&1");
  ASSERT_EQ(compiled, "") << source.str();
  std::istringstream values(run_command(exe));
  for (auto const& x : points) {
    std::vector<double> const reference = zeph::testing::point_values(m, x);
    std::string line;
    std::getline(values, line);
    double const f = std::strtod(line.c_str(), nullptr);
    double const want = m.objective_factor() * reference[m.objective()->node_num];
    EXPECT_NEAR(f, want, 1e-12 * (1 + std::fabs(want)));
    for (auto const& c : m.constraints()) {
      std::getline(values, line);
      double const want_c = reference[c->node_num];
      EXPECT_NEAR(std::strtod(line.c_str(), nullptr), want_c, 1e-12 * (1 + std::fabs(want_c)));
    }
  }
}

// Points sampled in the box that satisfy every constraint stay inside the
// reduced box; a variable without bounds gets finite ones from the
// constraints.
TEST(SearchBoxReduction, KeepsEveryFeasiblePointAndBoundsFreeVariables) {
  loaded_problem p("Variables x1, x2, obj; x2.lo = -3; x2.up = 3;\nEquations e1, e2, e3;\n"
                   "e1.. obj =e= sqr(x1) + x2; e2.. sqr(x1) + sqr(x2) =l= 4; e3.. x1 * x2 =g= 0.5;\n"
                   "Model m /all/; Solve m using nlp minimizing obj;");
  zeph::model const& m = p.model();
  EXPECT_FALSE(std::isfinite(p.var(0).inf()));
  EXPECT_TRUE(zeph_hcs::search_box_reduction(p.params, p.node));
  interval const x1 = p.var(0), x2 = p.var(1);
  EXPECT_TRUE(std::isfinite(x1.inf()) && std::isfinite(x1.sup()));
  // The root keeps the reduced box: a focus move back reproduces its
  // variables and its objective range, the part of a box the graph stores.
  p.focus("focus");
  std::vector<interval> const reduced = p.node->ranges;
  p.move(p.node->node_id);
  std::vector<unsigned> kept{m.objective()->node_num};
  for (unsigned j = 0; j < m.number_of_variables(); ++j) kept.push_back(m.var(j)->node_num);
  for (unsigned k : kept) EXPECT_TRUE(same_box({p.node->ranges[k]}, {reduced[k]})) << "node " << k;

  std::mt19937 random(3);
  std::uniform_real_distribution<double> u(-3, 3);
  int feasible = 0;
  for (int k = 0; k < 20000; ++k) {
    std::vector<double> const x{u(random), u(random)};
    std::vector<double> const v = zeph::testing::point_values(m, x);
    bool ok = true;
    for (auto const& c : m.constraints()) ok = ok && c->bounds.inf() <= v[c->node_num] && v[c->node_num] <= c->bounds.sup();
    if (!ok) continue;
    ++feasible;
    EXPECT_TRUE(x1.inf() <= x[0] && x[0] <= x1.sup() && x2.inf() <= x[1] && x[1] <= x2.sup());
  }
  EXPECT_GT(feasible, 100);

  // A box without feasible points is marked, never emptied.
  loaded_problem q("Variables x, obj; x.lo = 0; x.up = 1;\nEquations e1, e2; e1.. obj =e= x; e2.. sqr(x) =g= 2;\n"
                   "Model m /all/; Solve m using nlp minimizing obj;");
  EXPECT_FALSE(zeph_hcs::search_box_reduction(q.params, q.node));
  EXPECT_TRUE(q.node->infeasible);
  EXPECT_FALSE(q.var(0).is_empty());

  // A constraint on one variable that contradicts its declared bounds leaves
  // an empty range: proved infeasible as well.
  loaded_problem e("Variables x, obj; x.lo = 0; x.up = 1;\nEquations e1, e2; e1.. obj =e= sqr(x); e2.. x =g= 2;\n"
                   "Model m /all/; Solve m using nlp minimizing obj;");
  EXPECT_FALSE(zeph_hcs::search_box_reduction(e.params, e.node));
  EXPECT_TRUE(e.node->infeasible);
}

// A chain x(i+1) = x(i) + 1 from x1 in [0, 1]: propagation bounds x2 by
// [1, 2], unless the time budget is gone, when it stops early with a box that
// still holds every feasible point.
TEST(SearchBoxReduction, StopsWhenTheTimeBudgetIsGone) {
  int const n = 400;
  std::string text = "Variables obj";
  for (int i = 1; i <= n; ++i) text += ", x" + std::to_string(i);
  text += ";\nEquations e0";
  for (int i = 1; i < n; ++i) text += ", e" + std::to_string(i);
  text += ";\ne0.. obj =e= x1;\n";
  for (int i = 1; i < n; ++i)
    text += "e" + std::to_string(i) + ".. x" + std::to_string(i + 1) + " =e= x" + std::to_string(i) + " + 1;\n";
  text += "x1.lo = 0; x1.up = 1;\nModel m /all/; Solve m using nlp minimizing obj;";
  loaded_problem late(text);
  late.params.start_time = 1;  // long past
  late.params.time_limit = 1;
  zeph_hcs::search_box_reduction(late.params, late.node);
  EXPECT_FALSE(late.node->infeasible);
  EXPECT_TRUE(late.var(1).contains(1.0) && late.var(1).contains(2.0));
  EXPECT_TRUE(std::isinf(late.var(1).sup()));

  loaded_problem timely(text);
  EXPECT_TRUE(zeph_hcs::search_box_reduction(timely.params, timely.node));
  EXPECT_TRUE(timely.var(1).contains(1.0) && timely.var(1).contains(2.0));
  EXPECT_LE(timely.var(1).sup(), 2.0 + 1e-9);
}

// Thousands of solution boxes: the report gives their count and hull, the
// ten most promising in a fixed order, and says how many it left out; every
// objective value is in the model's own sense.
TEST(SolutionReport, SummarisesManySolutionBoxes) {
  loaded_problem p("Variables x, obj; x.lo = -1; x.up = 1;\nEquations e1; e1.. obj =e= 3 - x;\n"
                   "Model m /all/; Solve m using nlp maximizing obj;");
  auto& session = zeph_hcs::problem_session::of(p.db.get_local_copy());
  // Boxes in scrambled order; box j holds x in [j, j+1] / 1000 and, in
  // minimization sense, the objective -(3 - x) over it.
  unsigned const count = 2000;
  for (unsigned k = 0; k < count; ++k) {
    unsigned const j = (k * 7919) % count;
    interval const x(j / 1000.0 - 1, (j + 1) / 1000.0 - 1);
    session.solutions.push_back({100 + j, {x}, interval(x.inf() - 3, x.sup() - 3)});
  }
  std::ostringstream out;
  zeph_rm::solution_report(p.node, p.db).print(zeph::control_data(), out);
  std::string const report = out.str();
  std::size_t const at = report.find("Solution boxes: 2000\n");
  ASSERT_NE(at, std::string::npos) << report;
  std::string const head =
      "Solution boxes: 2000\n"
      "  hull of all 2000 boxes: objective in [2, 4]\n"
      "    x in [-1, 1]\n"
      "  box 1 (node 100): objective in [3.99";
  EXPECT_EQ(report.compare(at, head.size(), head), 0) << report;
  // Least minimization-sense lower bound first: the greatest maxima first.
  EXPECT_NE(report.find("  box 10 (node 109): "), std::string::npos) << report;
  EXPECT_EQ(report.find("  box 11 "), std::string::npos) << report;
  EXPECT_NE(report.find("  1990 more boxes not listed; all lie in the hull above.\n"), std::string::npos) << report;
  EXPECT_LT(std::count(report.begin(), report.end(), '\n'), 40) << report;

  std::ostringstream again;
  zeph_rm::solution_report(p.node, p.db).print(zeph::control_data(), again);
  EXPECT_EQ(again.str(), report);
}

// The best point reads back bit for bit; a solution box without an
// objective enclosure shows the range that proves nothing, never NaN.
TEST(SolutionReport, PrintsTheBestPointInFullAndNoNanRange) {
  loaded_problem p("Variables x1, x2, obj; x1.lo = 0; x1.up = 1; x2.lo = 0; x2.up = 1;\n"
                   "Equations e1; e1.. obj =e= x1 + x2;\nModel m /all/; Solve m using nlp minimizing obj;");
  std::vector<double> const x{0.1, 1.0 / 3.0};
  double const f = x[0] + x[1];
  add_point(p, x, f, true, true);
  auto& session = zeph_hcs::problem_session::of(p.db.get_local_copy());
  session.solutions.push_back({7, {interval(0.1, 0.2), interval(0.3, 0.4)}, interval::empty()});
  session.solutions.push_back({8, {interval(0.1, 0.2), interval(0.3, 0.4)}, interval(0.4, 0.6)});
  std::ostringstream out;
  zeph_rm::solution_report(p.node, p.db).print(zeph::control_data(), out);
  std::string const report = out.str();
  std::smatch m;
  ASSERT_TRUE(std::regex_search(report, m, std::regex("  x1 = (\\S+)\n  x2 = (\\S+)\n  objective value: (\\S+)\n")))
      << report;
  EXPECT_EQ(std::stod(m[1]), x[0]);
  EXPECT_EQ(std::stod(m[2]), x[1]);
  EXPECT_EQ(std::stod(m[3]), f);
  EXPECT_EQ(report.find("nan"), std::string::npos) << report;
  EXPECT_NE(report.find("hull of all 2 boxes: objective in [-inf, inf]"), std::string::npos) << report;
}

TEST(FullModelManagement, BoxesGrowWithTheKarushJohnSystem) {
  loaded_problem p(kinds_problem);
  p.focus("focus");
  p.split();
  std::size_t const before = p.node->ranges.size();
  EXPECT_TRUE(zeph_hcs::kj_generation(p.params, p.node));
  zeph::full_model_management fm(&p.node, &p.db);
  zeph::control_data cd;
  cd.service("model update");
  fm.manage(cd);
  unsigned const nodes = p.model().number_of_nodes();
  EXPECT_GT(nodes, before);
  EXPECT_EQ(p.node->ranges.size(), nodes);
  EXPECT_EQ(p.node->index_list, p.model().topological_order()) << "the evaluation order covers the new nodes";
  for (auto const* n : p.graph->nodes())
    if (n->holds_box()) {
      EXPECT_EQ(n->ranges.size(), nodes) << n->node_id;
    }
  // The new nodes start at their declared bounds.
  for (unsigned k = static_cast<unsigned>(before); k < nodes; ++k)
    EXPECT_TRUE(same(p.node->ranges[k], p.model().node(k).bounds));
}

}  // namespace
