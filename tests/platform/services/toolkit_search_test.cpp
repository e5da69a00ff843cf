// A small branch and bound built only of the toolkit's parts and the
// propagation engine: loading, box reduction, focus moves with kill, splits,
// commits, solution boxes, clean-up and the solution report.

#include <gtest/gtest.h>

#include <csignal>
#include <deque>
#include <sstream>

#include "api/delta_table.hpp"
#include "api/exceptions.hpp"
#include "platform/services/check_box_db.hpp"
#include "platform/services/paid_engine.hpp"
#include "platform/services/report_modules.hpp"
#include "toolkit_fixture.hpp"

namespace {

using namespace toolkit_test;

std::string example(char const* name) { return std::string(ZEPH_SOURCE_DIR) + "/examples/" + name; }

// Drives one problem from load to report. run() loads a file at level 3 and hands over to
// search(), which opens and cleans up level 4. The session stays open afterwards so that tests can
// still read its solutions and graph leaves. No destructor ends it: each test that loaded a
// problem calls close() itself.
struct search_run {
  zeph_hcs::hcs_parameters params;
  ptr<kelp::database> db;
  ptr<zeph::work_node> node;
  ptr<zeph::search_graph> graph;
  zeph::search_graph_walker walker;

  // Propagates the box under work: false when it is proved to hold no
  // feasible point, else the narrowing is applied and committed.
  bool propagate() {
    zeph_im::paid_engine engine(node);
    zeph::control_data cd;
    cd.service("improve bounds");
    cd.set("propagator type", zeph::basic_alltype(0));
    zeph::ie_return_type const answer = engine.infer(cd);
    // Code 1 is taken as the proof of infeasibility. Returning here leaves the node unnarrowed and
    // uncommitted, and the caller lets the next focus move kill it.
    if (answer.code == 1) return false;
    for (unsigned long long id : answer.get(*node, -inf)) *node += id;
    // The narrowing has so far been applied to the work node alone; the commit hands it to the
    // graph before the focus moves on.
    zeph::delta_management dm(&node, &walker, &db, &graph);
    zeph::control_data commit;
    commit.service("commit");
    dm.manage(commit);
    return true;
  }
  // The three entries at index 1 together form a single test, the objective diameter against 0.05.
  // An answer code of 100 means the box passes and is recorded instead of being split.
  bool small() {
    zeph_im::check_box_db engine(node);
    zeph::control_data cd;
    cd.service("check");
    cd.set("cmp", 1, zeph::basic_alltype("obj diameter"));
    cd.set("val", 1, zeph::basic_alltype(0.05));
    cd.set("mthd", 1, zeph::basic_alltype(4));
    return engine.infer(cd).code == 100;
  }
  // Moves the focus to box id. With kill set, the box being left is dropped as finished; without
  // it, that box stays in the graph, which a node that has just been split needs for its children.
  void move(unsigned id, bool kill) {
    zeph::focus_management fm(&node, &walker, &db, &graph);
    zeph::control_data cd;
    cd.service(kill ? "move focus and kill" : "move focus");
    cd.set("#", zeph::basic_alltype(id));
    cd.set("relaxation kills", zeph::basic_alltype(true));
    cd.set("just that node", zeph::basic_alltype(false));
    fm.manage(cd);
  }
  void split() {
    zeph_im::basic_split splitter(node);
    zeph::control_data cd;
    cd.service("split");
    // The split deltas must be on the node before perform_split, which turns them into the
    // children that walker.children() then lists. No direction rule is set, so the splitter's own
    // default chooses the variable.
    for (unsigned long long id : splitter.infer(cd).get(*node, -inf)) *node += id;
    zeph_hcs::perform_split(params, node, walker, graph, db);
  }

  // Breadth first over at most max_boxes boxes; returns the report.
  std::string run(std::string const& path, int max_boxes) {
    zeph_hcs::init_from_file(params, path, 3, db, node, graph, true);
    return search(max_boxes);
  }
  // Expects db, node and graph to be loaded already, by run() or by a test that opened the session
  // itself. max_boxes limits the boxes taken from the queue, not those created: with 1, the root
  // is processed and its children stay queued.
  std::string search(int max_boxes) {
    zeph_hcs::search_box_reduction(params, node);
    zeph_hcs::init(params, 4, db, node, graph);
    zeph::focus_management fm(&node, &walker, &db, &graph);
    zeph::control_data focus;
    focus.service("focus");
    EXPECT_EQ(fm.manage(focus), 0);
    std::deque<unsigned> queue{node->node_id};
    // Tells whether the box in focus is finished and may be killed by the next move. It starts
    // false because nothing has been processed before the first move.
    bool killed = false;
    for (int boxes = 0; !queue.empty() && boxes < max_boxes; ++boxes) {
      unsigned const id = queue.front();
      queue.pop_front();
      move(id, killed);
      // Set before the tests below, so both early exits, infeasible and recorded, leave the box
      // marked for killing. Only a split clears it again.
      killed = true;
      if (!propagate()) continue;
      if (small()) {
        zeph::solution_management sm(&node, &walker, &db, &graph);
        zeph::control_data add;
        add.service("add/remove");
        sm.manage(add);
        continue;
      }
      killed = false;
      split();
      // Children join at the back while boxes are taken from the front, which makes the search
      // breadth first.
      for (auto* c : walker.children()) queue.push_back(c->node_id);
    }
    // The last box has no following move to kill it, so the flag is passed on for the clean-up to
    // act on.
    params.kill_current = killed;
    // Out of boxes or out of budget: the budget is what the time check reads.
    if (!queue.empty()) params.time_limit = 1, params.start_time = 0;
    // Comes after the budget is set and before the report, which receives node and db but not
    // params. Level 4 alone is closed here.
    zeph_hcs::cleanup(params, 4, db, node, graph);
    std::ostringstream report;
    zeph_rm::solution_report(node, db).print(zeph::control_data(), report);
    return report.str();
  }

  zeph_hcs::problem_session& session() { return zeph_hcs::problem_session::of(db.get_local_copy()); }
  void close() { zeph_hcs::cleanup(params, 3, db, node, graph); }
};

// The known minimizer (-1, -1) with value -2 must stay in some box that is
// left or recorded, and the reported bound must not exceed -2.
TEST(ToolkitSearch, KeepsTheKnownMinimizerAndReportsASoundBound) {
  std::size_t const open_before = zeph_hcs::problem_session::open_count();
  search_run s;
  testing::internal::CaptureStderr();
  std::string const report = s.run(example("disk_inequality.gms"), 400);
  std::string const errors = testing::internal::GetCapturedStderr();
  // Every module and report asked has its own operation.
  EXPECT_EQ(errors.find("called the virtual"), std::string::npos) << errors;
  zeph::model const& m = *s.session().problem;
  auto holds_minimizer = [&](std::vector<interval> const& x1x2) {
    return x1x2[0].inf() <= -1 && -1 <= x1x2[0].sup() && x1x2[1].inf() <= -1 && -1 <= x1x2[1].sup();
  };
  bool found = false;
  // Solution boxes list their variables by variable index, while a leaf's ranges are indexed by
  // node number, hence the node_num lookup for leaves. Both places count, since the minimizer's
  // box may be recorded or still open.
  for (auto const& b : s.session().solutions) found = found || holds_minimizer(b.variables);
  for (auto const& leaf : s.graph->leaves())
    found = found || holds_minimizer({leaf->ranges[m.var(0)->node_num], leaf->ranges[m.var(1)->node_num]});
  EXPECT_TRUE(found);
  EXPECT_NE(report.find("Search: stopped early (time limit); "), std::string::npos) << report;
  EXPECT_NE(report.find("no feasible point was certified"), std::string::npos) << report;
  std::size_t const at = report.find("certified lower bound ");
  ASSERT_NE(at, std::string::npos) << report;
  // 22 is the length of "certified lower bound ", so the number starts there. The lower limit of
  // -3 rejects a bound that is sound but useless, such as -inf.
  EXPECT_LE(std::stod(report.substr(at + 22)), -2.0);
  EXPECT_GT(std::stod(report.substr(at + 22)), -3.0);
  s.close();
  EXPECT_EQ(zeph_hcs::problem_session::open_count(), open_before);
}

TEST(ToolkitSearch, TheSameFileTwiceGivesTheSameReportAndNothingCarriesOver) {
  search_run first;
  std::string const a = first.run(example("circle_equality.gms"), 300);
  EXPECT_NE(a.find("stopped early (time limit)"), std::string::npos) << a;
  EXPECT_NE(a.find("Unexplored boxes: "), std::string::npos) << a;
  zeph::global_info_management gim(&first.node, &first.db);
  zeph::control_data update;
  update.service("update");
  // Stored after the first report was taken, so that a value surviving close() would show up in
  // the second problem.
  update.set("fmin", zeph::basic_alltype(-7.0));
  gim.manage(update);
  first.close();
  search_run second;
  std::string const b = second.run(example("circle_equality.gms"), 300);
  EXPECT_EQ(a, b);
  EXPECT_TRUE(second.node->global_info("fmin").empty());
  second.close();
}

// A finished maximization: the report shows the maximum's enclosure in the
// model's sense around the best point's value.
TEST(ToolkitSearch, ACompleteMaximizationReportsItsMaximum) {
  // The problem comes from text, so run() is bypassed: the test opens the session, copies its
  // handles and calls search() directly.
  search_run s;
  auto& session = zeph_hcs::problem_session::open(
      zeph::gams::read_model_text("Variables x1, x2, obj; x1.lo = 1; x1.up = 1.1; x2.lo = 0.5; x2.up = 0.55;\n"
                                  "Equations e1; e1.. obj =e= 4 - sqr(x1) - x2;\n"
                                  "Model m /all/; Solve m using nlp maximizing obj;",
                                  "max.gms"),
      "max.gms");
  s.db = session.db_handle;
  s.node = session.node_handle;
  s.graph = session.graph_handle;
  zeph::dbt_row row;
  row.add("x", std::vector<double>{1.0, 0.5});
  // In minimization sense: at (1, 0.5) the objective is 4 - 1 - 0.5 = 2.5, stored negated. The
  // report must turn it back to 2.5.
  row.add("f", -2.5);
  row.add("feasible", true);
  row.add("verified", true);
  zeph::point_delta point(row);
  zeph::ie_return_type answer;
  answer += {&point, 1.0};
  for (unsigned long long id : answer.get(*s.node, -inf)) *s.node += id;
  std::string const report = s.search(1000);
  EXPECT_NE(report.find("Search: complete."), std::string::npos) << report;
  EXPECT_NE(report.find("  x1 = 1\n  x2 = 0.5\n  objective value: 2.5\n"), std::string::npos) << report;
  std::size_t const at = report.find("Global maximum: certified enclosure [");
  ASSERT_NE(at, std::string::npos) << report;
  // 37 is the length of the searched heading including its bracket. The upper end follows the next
  // comma, and stod stops at the closing bracket.
  double const low = std::stod(report.substr(at + 37));
  double const high = std::stod(report.substr(report.find(", ", at) + 2));
  EXPECT_LE(low, 2.5);
  EXPECT_GE(high, 2.5);
  EXPECT_LT(high, 2.6);
  EXPECT_EQ(report.find("Unexplored"), std::string::npos);
  s.close();
}

TEST(ToolkitSearch, AnInterruptEndsTheProblemThroughTheTimeCheck) {
  search_run s;
  zeph_hcs::hcs_catch_standard_signals("p.tim", "p");
  s.params.time_limit = 600;
  std::time_t const start = s.params.start_time;
  zeph_hcs::init_from_file(s.params, example("convex_quadratic.gms"), 3, s.db, s.node, s.graph, true);
  // raise returns once the handler has run, so the test carries on like a search that is
  // interrupted between two steps.
  std::raise(SIGINT);
  zeph::focus_management fm(&s.node, &s.walker, &s.db, &s.graph);
  zeph::control_data focus;
  focus.service("focus");
  fm.manage(focus);
  // The focus call gets no params; split() passes them to perform_split. Afterwards the deadline
  // must lie in the past although 600 seconds were granted, and close() must bring back both
  // original values.
  s.split();
  EXPECT_TRUE(s.params.time_limit != 0 && std::time(nullptr) > s.params.start_time + s.params.time_limit);
  s.close();
  EXPECT_EQ(s.params.time_limit, 600);
  EXPECT_EQ(s.params.start_time, start);
  // The handler is reset: installing it again for the next problem works.
  zeph_hcs::hcs_catch_standard_signals("q.tim", "q");
  // Restores the default action so that the handler does not outlive this test in the process.
  std::signal(SIGINT, SIG_DFL);
}

TEST(ToolkitLoading, BadFilesAndLevelsRaiseEnvironmentExceptions) {
  search_run s;
  EXPECT_THROW(zeph_hcs::init_from_file(s.params, "/no/such/file.gms", 3, s.db, s.node, s.graph, true),
               zeph::api_exception);
  EXPECT_THROW(zeph_hcs::init_from_file(s.params, example("disk_inequality.gms"), 4, s.db, s.node, s.graph, true),
               zeph::api_exception);
  // A database that no session opened, so there is no loaded problem behind it for level 4 to
  // build on.
  kelp::database other;
  ptr<kelp::database> stranger(other);
  EXPECT_THROW(zeph_hcs::init(s.params, 4, stranger, s.node, s.graph), zeph::api_exception);
}

TEST(ToolkitParse, SortsSwitchesPairsAndFiles) {
  zeph_hcs::hcs_parameters params;
  struct row {
    std::vector<char const*> args;
    int result;
    std::size_t switches, pairs, files;
  };
  // Success returns the argument count, as in the six arguments of the second row. In the third,
  // -3 is the value of -cp despite its dash, leaving "--" and "-" to give one switch and one file.
  // In the last, -t lacks its value: the result is -1, yet a.gms is already listed.
  for (row const& r : std::vector<row>{{{"prog"}, 1, 0, 0, 0},
                                       {{"prog", "a.gms", "+locopt", "-t", "5", "b.gms"}, 6, 1, 1, 2},
                                       {{"prog", "--", "-cp", "-3", "-"}, 5, 1, 1, 1},
                                       {{"prog", "a.gms", "-t"}, -1, 0, 0, 1}}) {
    std::vector<std::string> switches, files;
    zeph_hcs::option_pairs pairs;
    std::vector<char*> argv;
    for (char const* a : r.args) argv.push_back(const_cast<char*>(a));
    int const got = zeph_hcs::hcs_parse(static_cast<int>(argv.size()), argv.data(), params, {"-t", "-cp"},
                                        switches, pairs, files);
    // The argument counts 1, 6, 5 and 3 differ, so the printed size identifies the failing row.
    EXPECT_EQ(got, r.result) << r.args.size();
    EXPECT_EQ(switches.size(), r.switches);
    EXPECT_EQ(pairs.size(), r.pairs);
    EXPECT_EQ(files.size(), r.files);
  }
}

}  // namespace
