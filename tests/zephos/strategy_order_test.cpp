// The order in which the zephos search calls the toolkit's steps, with a
// recording toolkit on a loaded problem.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "api/exceptions.hpp"
#include "api/work_node.hpp"
#include "platform/core/global_info.hpp"
#include "platform/core/model.hpp"
#include "platform/services/hcs_step_support.hpp"
#include "platform/services/hcs_toolkit.hpp"
#include "platform/services/problem_session.hpp"
#include "tests/zephos/recording_toolkit.hpp"
#include "zephos/lopt_schedule.hpp"
#include "zephos/simple_strategy.hpp"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using steps = std::vector<std::string>;

std::string const problem = ZEPH_SOURCE_DIR "/tests/zephos/problems/equality.gms";

class StrategyOrder : public ::testing::Test {
 protected:
  StrategyOrder() {
    zeph_hcs::init_from_file(params, problem, 3, db, node, graph, true);
    params.time_limit = 0;
  }
  ~StrategyOrder() override { zeph_hcs::cleanup(params, 3, db, node, graph); }

  // Every step off except the main loop.
  void only_mainloop() {
    char const* argv[] = {"zephos", "-all", "+mainloop", "file"};
    std::vector<std::string> files;
    ASSERT_NE(processParams(4, const_cast<char**>(argv), params, files), 0);
  }

  // strategy_main's standard output.
  std::string run_main() {
    std::ostringstream out;
    std::streambuf* const saved = std::cout.rdbuf(out.rdbuf());
    strategy_main(params, node, graph, db);
    std::cout.rdbuf(saved);
    return out.str();
  }

  zeph_test::recording_toolkit tk;
  strategy_parameters params;
  ptr<kelp::database> db;
  ptr<zeph::work_node> node;
  ptr<zeph::search_graph> graph;
};

// The steps of one pass after the box choice with the default switches.
// The steps here never change the box's ranges, so the splitter takes the
// hard variables the LP step had flagged.
steps const full_pass = {"constraint_propagation", "check_box_dm", "local_optimization", "exclusion_box",
                         "check_box_dm", "constraint_propagation", "check_box_dm", "linear_relaxation",
                         "constraint_propagation", "check_box_dm", "hardvars", "linear_solve",
                         "linear_unrelaxation", "check_box_dm", "good_contraction", "delta_compress",
                         "splitter", "perform_split"};

steps const bare_pass = {"check_box_dm", "check_box_dm", "good_contraction", "delta_compress", "hardvars", "splitter",
                         "perform_split"};

TEST_F(StrategyOrder, PrePhaseRetriesLocalOptimizationUntilOneSucceeds) {
  // 3 variables: 1 + max(5, 3) calls at most.
  EXPECT_EQ(strategy_pre(params, node, db), 0);
  EXPECT_THAT(tk.calls, ElementsAre("heuristic_glopt", "local_optimization", "local_optimization",
                                    "local_optimization", "local_optimization", "local_optimization",
                                    "local_optimization", "kj_generation", "check_box_dm"));
  EXPECT_THAT(tk.lopt_modes, ElementsAre(2, 0, 0, 0, 0, 0));
  EXPECT_THAT(tk.decision_graphs, ElementsAre(false));

  tk.calls.clear();
  tk.lopt = {false, false, true};
  tk.decisions = {true};
  EXPECT_EQ(strategy_pre(params, node, db), 1);
  EXPECT_THAT(tk.calls, ElementsAre("heuristic_glopt", "local_optimization", "local_optimization",
                                    "local_optimization", "best_point_update(no graph)", "kj_generation",
                                    "check_box_dm"));
}

// A run that ends at a feasible point no better than the certified one has
// found a known basin: the restarts are for runs that end at no feasible
// point.
TEST_F(StrategyOrder, PrePhaseStopsRetryingAtAFeasibleEndNoBetter) {
  tk.lopt_ends = {std::nullopt, std::nullopt, 5.0};
  strategy_pre(params, node, db);
  EXPECT_THAT(tk.calls, ElementsAre("heuristic_glopt", "local_optimization", "local_optimization",
                                    "local_optimization", "kj_generation", "check_box_dm"));
}

// One retry per variable, at least the given count, and as many as a fixed
// amount of work allows: fewer, not more, as the model grows past it.
TEST(PrePhaseRetries, OnePerVariableWithinAWorkBudget) {
  for (auto [variables, retries] : {std::pair{3u, 5u}, {100u, 100u}, {316u, 316u}, {1000u, 100u}, {10000u, 10u},
                                    {100000u, 1u}, {1000000u, 1u}})
    EXPECT_EQ(pre_phase_retries(variables, 5), retries) << variables << " variables";
}

TEST_F(StrategyOrder, PrePhaseWithoutHeuristicStartsFromModeZero) {
  params.hopt1 = false;
  params.kj = false;
  tk.lopt = {true};
  strategy_pre(params, node, db);
  EXPECT_THAT(tk.calls, ElementsAre("local_optimization", "best_point_update(no graph)", "check_box_dm"));
  EXPECT_THAT(tk.lopt_modes, ElementsAre(0));
  EXPECT_EQ(params.hcs_mode_d, 1);
}

TEST_F(StrategyOrder, OnePassWithEveryDefaultStep) {
  tk.choose = {true};
  std::string const out = run_main();
  steps expected{"choose_box"};
  expected.insert(expected.end(), full_pass.begin(), full_pass.end());
  expected.push_back("choose_box");
  EXPECT_THAT(tk.calls, ElementsAreArray(expected));
  EXPECT_EQ(out, "***** End of Strategy Process\n");
}

// When no step between two propagations changed the box (nor the best
// value that caps the objective), the second would repeat the first and is
// skipped: here only the pass's first propagation runs.
TEST_F(StrategyOrder, PropagationOfAnUnchangedBoxIsSkipped) {
  tk.choose = {true};
  tk.steps_change_box = false;
  run_main();
  steps expected{"choose_box"};
  bool first = true;
  for (std::string const& s : full_pass) {
    if (s == "constraint_propagation" && !first) continue;
    first = first && s != "constraint_propagation";
    expected.push_back(s);
  }
  expected.push_back("choose_box");
  EXPECT_THAT(tk.calls, ElementsAreArray(expected));
}

TEST_F(StrategyOrder, AllOffButTheMainLoop) {
  only_mainloop();
  tk.choose = {true};
  run_main();
  steps expected{"choose_box"};
  expected.insert(expected.end(), bare_pass.begin(), bare_pass.end());
  expected.push_back("choose_box");
  EXPECT_THAT(tk.calls, ElementsAreArray(expected));
}

TEST_F(StrategyOrder, EachBoxDecisionCanEndThePass) {
  // The pass has five box decisions; the k-th finishing the box ends the
  // pass right there, and the next pass takes a new box.
  for (int k = 0; k < 5; ++k) {
    tk.calls.clear();
    tk.choose = {true};
    tk.decisions.assign(static_cast<std::size_t>(k), false);
    tk.decisions.push_back(true);
    run_main();
    steps expected{"choose_box"};
    int seen = 0;
    for (std::string const& s : full_pass) {
      expected.push_back(s);
      if (s == "check_box_dm" && seen++ == k) break;
    }
    expected.push_back("choose_box");
    EXPECT_THAT(tk.calls, ElementsAreArray(expected)) << "decision " << k;
  }
}

TEST_F(StrategyOrder, LocalOptimizationPeriod) {
  only_mainloop();
  params.lopt = true;
  params.lopt_every_pass_given = true;
  for (auto [period, expected] : {std::pair{1u, 9L}, {3u, 3L}, {0u, 0L}}) {
    tk.calls.clear();
    tk.choose.assign(9, true);
    params.lopt_period = period;
    run_main();
    EXPECT_EQ(tk.count("local_optimization"), expected) << "period " << period;
    EXPECT_EQ(tk.count("perform_split"), 9);
  }
}

// While no point is certified every run that ends at a feasible point
// reports a find; runs that end at the same point again (value 0 here)
// must still back off instead of running on every pass.
TEST_F(StrategyOrder, LocalOptimizationEndingAtTheSamePointBacksOff) {
  only_mainloop();
  params.lopt = true;
  tk.choose.assign(30, true);
  tk.lopt.assign(30, true);
  run_main();
  EXPECT_EQ(tk.count("local_optimization"), 4);  // passes 1, 2, 6 and 22
  EXPECT_EQ(tk.count("best_point_update"), 4);
  EXPECT_EQ(tk.count("perform_split"), 30);
}

// Without "-k": only from boxes that may hold a better point than the best
// certified one and do not hold the best point found so far, and only once
// the wait after the last run is over. A run pays when it certifies a
// better point or ends at a point better than every point known before it
// (best_known and the earlier ends), or, once a point is certified, ends
// where no run ended before; the next run may then come on the next pass.
// A run that ends nowhere doubles the wait (1, 2, 4, ... passes, at most
// longest_wait); one that ends at a known point (or, while none is
// certified, one no better) multiplies it by 4 before it is taken. outcomes
// lists what the runs of some passes find; the others find nothing.
TEST_F(StrategyOrder, LocalOptimizationWithoutPeriodRunsWhereItMayPay) {
  struct schedule_case {
    char const* what;
    double best;
    bool hopeless_box;
    std::vector<double> candidate;  // x1, x2 (objvar is the objective)
    double best_known;
    std::vector<std::pair<unsigned, lopt_outcome>> outcomes;
    std::vector<unsigned> run_passes;
  };
  std::vector<unsigned> const backing_off{1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 768, 1024};
  double const none = INFINITY;
  lopt_outcome const at_5{false, 5.0}, at_4{false, 4.0}, certified{true, std::nullopt};
  lopt_outcome const below_certified{false, 5.0, true}, below_certified_elsewhere{false, 6.0, true};
  lopt_outcome const above_certified{false, std::nullopt, true, true};
  for (schedule_case const& c :
       {schedule_case{"nothing found", none, false, {}, none, {}, backing_off},
        schedule_case{"a certified value", 1e30, false, {}, none, {}, backing_off},
        schedule_case{"a candidate outside the box", 1e30, false, {1.0, 7.0}, none, {}, backing_off},
        // The end at 5 pays once; the same end again does not (the wait
        // is multiplied by 4), a better one (4) does.
        schedule_case{"better ends",
                      none,
                      false,
                      {},
                      none,
                      {{8, at_5}, {9, at_5}, {13, at_4}},
                      {1, 2, 4, 8, 9, 13, 14, 15, 17, 21, 29, 45, 77, 141, 269, 525, 781}},
        // Ends no better than the pre-phase's point do not pay, however
        // many; a certified better point does.
        schedule_case{"ends at the known point",
                      none,
                      false,
                      {},
                      5.0,
                      {{1, at_5}, {5, at_5}, {21, certified}},
                      {1, 5, 21, 22, 23, 25, 29, 37, 53, 85, 149, 277, 533, 789}},
        // Once a point is certified, an end below it pays where no run
        // ended before (6), though it is no better than the pre-phase's
        // uncertified point (5); an end where one did (at the pre-phase's
        // point, at 6 again) does not.
        schedule_case{"ends below the certified value",
                      1e30,
                      false,
                      {},
                      5.0,
                      {{1, below_certified}, {5, below_certified_elsewhere}, {6, below_certified_elsewhere}},
                      {1, 5, 6, 10, 14, 22, 38, 70, 134, 262, 518, 774}},
        // Feasible ends no better than the certified point are a known
        // basin, or a worse one: the wait grows by 4, not 2.
        schedule_case{"ends above the certified value",
                      1e30,
                      false,
                      {},
                      none,
                      {{1, above_certified},
                       {5, above_certified},
                       {21, above_certified},
                       {85, above_certified},
                       {341, above_certified},
                       {597, above_certified},
                       {853, above_certified}},
                      {1, 5, 21, 85, 341, 597, 853}},
        schedule_case{"the box holds the candidate", 1e30, false, {1.0, 2.0}, none, {}, {}},
        schedule_case{"a box above the certified value", 5.0, true, {}, none, {}, {}}}) {
    if (std::isfinite(c.best)) zeph::write_global_info(**node->dbase, "fmin", zeph::basic_alltype(c.best));
    // The box's objective range, [-inf, inf] here, held above 5.
    if (c.hopeless_box) node->ranges[(**node->model_handle).objective()->node_num] = zeph::interval(6.0, 50.0);
    zeph_hcs::session_of(*node).steps.candidate = c.candidate;
    lopt_schedule schedule(params, c.best_known);
    std::vector<unsigned> runs;
    for (unsigned pass = 1; pass <= 1024; ++pass) {
      if (!schedule.due(pass, *node)) continue;
      runs.push_back(pass);
      auto const found = std::ranges::find(c.outcomes, pass, &std::pair<unsigned, lopt_outcome>::first);
      schedule.ran(pass, found == c.outcomes.end() ? lopt_outcome{} : found->second);
    }
    EXPECT_EQ(runs, c.run_passes) << c.what;
  }
}

// A box that may not hold a better point defers the run to the next one
// that may, rather than losing it.
TEST_F(StrategyOrder, LocalOptimizationDueOnAHopelessBoxWaitsForTheNextBox) {
  zeph::write_global_info(**node->dbase, "fmin", zeph::basic_alltype(5.0));
  zeph::interval& objective = node->ranges[(**node->model_handle).objective()->node_num];
  lopt_schedule schedule(params);
  std::vector<unsigned> runs;
  for (unsigned pass = 1; pass <= 12; ++pass) {
    objective = pass == 2 || pass == 3 ? zeph::interval(6.0, 50.0) : zeph::interval(-50.0, 50.0);
    if (!schedule.due(pass, *node)) continue;
    runs.push_back(pass);
    schedule.ran(pass, {});
  }
  EXPECT_THAT(runs, ElementsAre(1, 4, 6, 10));
}

TEST_F(StrategyOrder, ContractionBlockRepeatsWhileItContracts) {
  only_mainloop();
  tk.choose = {true};
  tk.contraction = {true, true, false};
  run_main();
  EXPECT_EQ(tk.count("good_contraction"), 3);
  EXPECT_EQ(tk.count("check_box_dm"), 1 + 3);
}

TEST_F(StrategyOrder, TimeLimitEndsTheContractionBlockAndTheSearch) {
  only_mainloop();
  params.time_limit = 100;
  params.start_time = std::time(nullptr);
  tk.choose.assign(5, true);
  tk.contraction.assign(100, true);
  tk.on_contraction = [](strategy_parameters& p, int call) {
    if (call == 3) p.start_time -= 1000;
  };
  std::string const out = run_main();
  EXPECT_EQ(tk.count("good_contraction"), 3);
  // The box under work is not split once the limit is reached: it stays
  // unexplored as it is.
  EXPECT_EQ(tk.count("perform_split"), 0);
  EXPECT_EQ(tk.count("choose_box"), 1);
  EXPECT_EQ(out, "***** End of Strategy Process\n");
}

TEST_F(StrategyOrder, SearchBoxReductionWorksOnTheSameBoxAgain) {
  only_mainloop();
  params.sbox = true;
  tk.choose = {true, true};
  tk.reduction = {true};
  run_main();
  steps expected{"choose_box", "check_box_dm", "check_box_dm", "good_contraction", "search_box_reduction"};
  expected.insert(expected.end(), bare_pass.begin(), bare_pass.end());
  expected.push_back("choose_box");
  expected.insert(expected.end(), bare_pass.begin(), bare_pass.end());
  expected.push_back("choose_box");
  EXPECT_THAT(tk.calls, ElementsAreArray(expected));
  EXPECT_TRUE(params.sbox_used);
}

TEST_F(StrategyOrder, BoxFinishedAfterAReductionIsNeverReworked) {
  only_mainloop();
  params.sbox = true;
  tk.choose = {true, true};
  tk.reduction = {true};
  tk.decisions = {false, false, true};
  run_main();
  EXPECT_THAT(tk.calls,
              ElementsAre("choose_box", "check_box_dm", "check_box_dm", "good_contraction", "search_box_reduction",
                          "check_box_dm", "choose_box", "check_box_dm", "check_box_dm", "good_contraction",
                          "delta_compress", "hardvars", "splitter", "perform_split", "choose_box"));
}

TEST_F(StrategyOrder, PassCapStopsAfterItsPassesAndNoneByDefault) {
  only_mainloop();
  tk.choose.assign(30001, true);
  params.max_passes = 30000;
  std::string const out = run_main();
  EXPECT_EQ(tk.count("perform_split"), 30000);
  EXPECT_EQ(params.passes, 30000u);
  EXPECT_EQ(out, "strategy_main(): maximal number of allowed iteration loops (30000) exceeded. Returning.\n");

  tk.calls.clear();
  tk.choose.assign(30001, true);
  params.max_passes = 0;
  params.passes = 0;
  EXPECT_EQ(run_main(), "***** End of Strategy Process\n");
  EXPECT_EQ(tk.count("perform_split"), 30001);
}

TEST_F(StrategyOrder, PassedTimeLimitRunsNoPass) {
  params.time_limit = 1;
  params.start_time = std::time(nullptr) - 10;
  tk.choose = {true};
  EXPECT_EQ(run_main(), "***** End of Strategy Process\n");
  EXPECT_TRUE(tk.calls.empty());
}

}  // namespace

namespace {

// A toolkit whose sampling step fails with what make() throws.
template <class Failure>
class failing_toolkit : public zeph_test::recording_toolkit {
 public:
  void heuristic_glopt(strategy_parameters&, node_handle&) override { throw Failure::make(); }
};

struct environment_failure {
  static zeph::api_exception make() { return zeph::api_exception(zeph::api_data_error, "sampling failed"); }
};
struct other_failure {
  static std::runtime_error make() { return std::runtime_error("sampling failed"); }
};
struct allocation_failure {
  static std::bad_alloc make() { return std::bad_alloc(); }
};

int run_zephos(std::vector<std::string> args) {
  args.insert(args.begin(), "zephos");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  return zephos_main(static_cast<int>(argv.size()), argv.data());
}

TEST(ZephosFailures, EnvironmentExceptionEndsTheFileOnly) {
  failing_toolkit<environment_failure> tk;
  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  int const status = run_zephos({"-gamsrep", "-report", problem, problem});
  ::testing::internal::GetCapturedStdout();
  std::string const err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, status_file_failed);
  std::string const failed = "File " + problem + ": data-exception caught: sampling failed\n";
  std::string const statistics = "passes: 0, processor time: [0-9.e-]+\n";
  EXPECT_THAT(err, ::testing::MatchesRegex(failed + statistics + failed + statistics));
}

// Running out of memory inside a file ends that file, which has no report,
// and the next file is still solved.
TEST(ZephosFailures, AllocationFailureEndsTheFileOnly) {
  failing_toolkit<allocation_failure> tk;
  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  int const status = run_zephos({"-gamsrep", problem, problem});
  std::string const out = ::testing::internal::GetCapturedStdout();
  std::string const err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, status_file_failed);
  std::string const line = "File " + problem + ": out of memory; the file is not solved and has no report\n";
  std::string const statistics = "passes: 0, processor time: [0-9.e-]+\n";
  EXPECT_THAT(err, ::testing::MatchesRegex(line + statistics + line + statistics));
  EXPECT_EQ(out.find("Solution report"), std::string::npos) << out;
}

TEST(ZephosFailures, OtherExceptionEndsTheRunWithTheInternalStatus) {
  failing_toolkit<other_failure> tk;
  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  int const status = run_zephos({"-gamsrep", "-report", problem, problem});
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, status_internal);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "FATAL: Unknown exception caught!\n");
}

}  // namespace
