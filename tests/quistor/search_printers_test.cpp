// The debugging printers over a loaded problem: leaves, deltas, hook rows
// and the relative volume of the leaves.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "api/delta_infeasible.hpp"
#include "api/exceptions.hpp"
#include "api/ie_return_type.hpp"
#include "api/kelp_viewdbase.hpp"
#include "platform/core/problem_tables.hpp"
#include "platform/strategy/comparison_hooks.hpp"
#include "quistor/search_printers.hpp"
#include "tests/quistor/loaded_problem.hpp"

namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

std::string const corner = ZEPH_SOURCE_DIR "/tests/quistor/problems/corner.gms";

// Stores the work node's box as the committed box of the graph's root.
void commit_box(zeph_test::loaded_problem& p) { p.graph->commit(p.graph->root(), *p.node); }

// Each expected volume is the product, over the two bounded variables, of the leaf's width divided
// by the problem's width. For the quarter, [2, 3] out of [1, 3] gives 1/2 and [1, 2] out of [0, 2]
// gives 1/2 again.
TEST(LeavesVolume, MeasuresTheLeavesAgainstTheProblemsBounds) {
  struct volume_case {
    char const* what;
    zeph::interval x1, x2;
    // In the last case x2 contributes 1/2 and the point x1 = 2 contributes 1/10000 where its true
    // relative width is 0, so a leaf with a fixed side still has a positive volume.
    double volume;
  };
  // corner.gms: x1 in [1, 3], x2 in [0, 2]; the objective variable is free.
  volume_case const cases[] = {
      {"the whole box", {1, 3}, {0, 2}, 1.0},
      {"half of one side", {1, 2}, {0, 2}, 0.5},
      {"a quarter", {2, 3}, {1, 2}, 0.25},
      {"one side fixed to a point", {2, 2}, {0, 1}, 0.5 / 10000},
  };
  for (volume_case const& c : cases) {
    // Loaded anew for every case, because both the work node's ranges and the root's committed box
    // are overwritten below.
    zeph_test::loaded_problem p(corner);
    p.var_range(0) = c.x1;
    p.var_range(1) = c.x2;
    // leaves_volume is handed the graph and not the work node, so ranges set in the work node
    // count only once they are committed to the root.
    commit_box(p);
    ASSERT_EQ(n_leaves(p.graph), 1);
    // The free objective variable has no relative size and is left out.
    EXPECT_DOUBLE_EQ(leaves_volume(p.params, p.graph), c.volume) << c.what;
  }
}

// Of the four variables only x1 may count: x2 is fixed by the problem itself, x3 and objvar have
// no bounds. The leaf keeps [1, 2] of x1's [0, 4], hence 0.25.
TEST(LeavesVolume, LeavesOutFixedAndUnboundedVariables) {
  std::string const path = ::testing::TempDir() + "fixed_and_free.gms";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the problem is loaded from it.
  std::ofstream(path) << "Variables x1,x2,x3,objvar;\nEquations e1;\n"
                         "e1.. - (x1 + x2 + x3) + objvar =E= 0;\n"
                         "x1.lo = 0; x1.up = 4; x2.fx = 1;\n"
                         "Model m / all /;\nSolve m using NLP minimizing objvar;\n";
  zeph_test::loaded_problem p(path);
  p.var_range(0) = {1, 2};
  commit_box(p);
  double const v = leaves_volume(p.params, p.graph);
  // Dividing by the zero width of x2 or the infinite width of x3 would show up here as a NaN or an
  // infinity.
  EXPECT_TRUE(std::isfinite(v));
  EXPECT_DOUBLE_EQ(v, 0.25);
}

TEST(PrintLeaves, OneLeafWithItsRangesAndTheClosingCount) {
  zeph_test::loaded_problem p(corner);
  CaptureStdout();
  print_leaves(p.params, p.graph);
  std::string const out = GetCapturedStdout();
  // MatchesRegex has to match the whole output, so text before the heading or after the closing
  // line fails too. The node ids and the ranges are left open, since only the layout is under
  // test.
  EXPECT_THAT(out, MatchesRegex("\\*\\*\\* Data of all leaves: \\*\\*\\*\n"
                                "Leaf #1:\n"
                                "node id: [0-9]+ , obj. node-id: [0-9]+ , obj. range: \\[[^\n]*\\]\n"
                                "/\\* ranges: \\*/\n.*"
                                "End of leaf. \n\n"
                                "End of printing all leaves.\n"
                                "Number of leaves at this iteration level: 1\n"
                                "\\*\\*\\* End data of all leaves: \\*\\*\\*\n\n"));
}

TEST(PrintHookinfo, OneLineForEachColumnOfTheRow) {
  zeph_test::loaded_problem p(corner);
  // Registered before the commit, so that the root's row is written when the logvol column already
  // exists.
  p.graph->register_hook(zeph::work_node_comp_hook(zeph::logvol_comp_hook("logvol")));
  commit_box(p);
  unsigned long long const row = p.graph->root()->info_row;
  // For no_row print_hookinfo writes nothing, so without a row the pattern below would fail for a
  // reason that is harder to see.
  ASSERT_NE(row, zeph::full_node::no_row);
  // A view made after the hook added its column to the table.
  kelp::_KELP_context context;
  kelp::viewdbase fresh(*p.db, 1, context, std::vector<std::pair<unsigned, unsigned long long>>{}, kelp::V_readonly);
  unsigned const table = p.db->table_id(zeph::search_info_table_name);
  CaptureStdout();
  print_hookinfo(p.params, fresh.get_view(zeph::search_info_table_name), row, table);
  // logvol may stand anywhere among the columns: lines of the form "name = value" are accepted
  // before and after it. Its own value must not be empty or contain an exclamation mark.
  EXPECT_THAT(GetCapturedStdout(), MatchesRegex("hook info: \n(.* = .*\n)*logvol = [^!\n]+\n(.* = .*\n)*"));
}

TEST(PrintLeaves, AnEmptyGraphSaysSoAndNothingElse) {
  zeph_test::loaded_problem p(corner);
  // The root is the only node here, so removing it leaves no leaf at all. The exact comparison
  // below also rules out the heading and the closing count, and the volume over no leaves is 0.
  p.graph->remove(p.graph->root(), false);
  ASSERT_TRUE(p.graph->empty());
  CaptureStdout();
  print_leaves(p.params, p.graph);
  EXPECT_EQ(GetCapturedStdout(), "*** Search graph is empty. ***\n");
  EXPECT_EQ(leaves_volume(p.params, p.graph), 0.0);
}

// A node without a hook row is an ordinary case for the printer: not even the "hook info:" heading
// may appear.
TEST(PrintHookinfo, TheRowOfNoRowWritesNothing) {
  zeph_test::loaded_problem p(corner);
  CaptureStdout();
  print_hookinfo(p.params, p.graph->view().get_view("search info"), zeph::full_node::no_row, 1);
  EXPECT_EQ(GetCapturedStdout(), "");
}

// Gives each test its own problem whose work node has two applied deltas, with their ids kept in
// list order. The tests place deltanew_it, the border between old and new deltas, before they
// print.
class PrintDeltas : public ::testing::Test {
 protected:
  // Registers two deltas with the work node and lists them as applied.
  void SetUp() override {
    zeph::infeasible_delta d;
    zeph::ie_return_type answer;
    answer += {&d, 1.0};
    answer += {&d, 1.0};
    ids = answer.get(*p.node, 0.0);
    // Assigning a list can invalidate iterators to its former elements, so deltanew_it has to be
    // set again after this and before print_deltas reads it.
    p.node->applied = ids;
  }

  // The capture ends only if print_deltas returns. A test that expects an exception must therefore
  // capture and release the output itself.
  std::string printed() {
    CaptureStdout();
    print_deltas(p.node);
    return GetCapturedStdout();
  }

  zeph_test::loaded_problem p{corner};
  std::list<unsigned long long> ids;
};

TEST_F(PrintDeltas, SplitsTheListAtTheFirstNewDelta) {
  std::string const first = "id: " + std::to_string(ids.front()) + " , action: infeasible\n";
  std::string const second = "id: " + std::to_string(ids.back()) + " , action: infeasible\n";
  std::string const head = "*** Delta properties: ***\nList of OLD deltas:\n";
  std::string const middle = "List of NEW deltas:\n";
  std::string const tail = "*** End delta properties ***\n\n";
  struct split_case {
    int position;  // of deltanew_it in applied
    std::string expected;
  };
  // Deltas before deltanew_it are old, those from it onwards are new. Position 0 makes both new,
  // and position 2 is end() and makes both old; the heading of an empty part is still printed.
  split_case const cases[] = {
      {0, head + middle + first + second + tail},
      {1, head + first + middle + second + tail},
      {2, head + first + second + middle + tail},
  };
  for (split_case const& c : cases) {
    p.node->deltanew_it = std::next(p.node->applied.begin(), c.position);
    EXPECT_EQ(printed(), c.expected) << c.position;
  }
}

TEST_F(PrintDeltas, AnUnknownDeltaIdIsADatabaseInconsistency) {
  // Only two deltas were registered, so an id this far past the last one has no stored delta.
  p.node->applied.push_back(ids.back() + 100);
  // With the border at the end all three ids are old, and the two valid ones are printed before
  // the lookup of the third fails.
  p.node->deltanew_it = p.node->applied.end();
  CaptureStdout();
  try {
    print_deltas(p.node);
    // ADD_FAILURE does not leave the test, so the capture is still released below even when
    // nothing was thrown.
    ADD_FAILURE() << "no exception";
  } catch (zeph::api_exception const& e) {
    EXPECT_EQ(e.type(), zeph::api_data_error);
    EXPECT_STREQ(e.what(), "work_node::get_delta: Database inconsistency: unkown delta");
  }
  // What was written before the failure stays on the stream.
  EXPECT_THAT(GetCapturedStdout(), HasSubstr("action: infeasible\n"));
}

TEST(ProblemPrinters, WriteTheModelAsCAndAsAGraph) {
  zeph_test::loaded_problem p(corner);
  CaptureStdout();
  C_print_node(p.params, p.node);
  std::string const c = GetCapturedStdout();
  EXPECT_THAT(c, HasSubstr("#include <math.h>\n\n"));
  EXPECT_THAT(c, HasSubstr("double objective(double* x"));
  CaptureStdout();
  print_DAG(p.params, p.node);
  std::string dag = GetCapturedStdout();
  std::ostringstream direct;
  // print_DAG may add nothing of its own: its output has to equal the model's write() character
  // for character. The C text is checked only for its include line and the head of the objective
  // function.
  p.model().write(direct);
  EXPECT_EQ(dag, direct.str());
}

}  // namespace
