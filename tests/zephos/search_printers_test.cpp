// The debugging printers of the zephos search on a box split in two.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/work_node.hpp"
#include "platform/services/hcs_toolkit.hpp"
#include "platform/services/management_modules.hpp"
#include "zephos/simple_strategy.hpp"

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Splits one box with the toolkit's own steps and reads what the printers write. The order
// matters: focus sets up the node to work on, hardvars fills hard, splitter takes its variables
// from there, and perform_split puts the children into the graph that both printers read.
TEST(ZephosPrinters, ChildrenAndLeavesOfASplit) {
  strategy_parameters params;
  ptr<kelp::database> db;
  ptr<zeph::work_node> node;
  ptr<zeph::search_graph> graph;
  zeph_hcs::init_from_file(params, ZEPH_SOURCE_DIR "/tests/zephos/problems/equality.gms", 3, db, node, graph, true);
  zeph::search_graph_walker walker;
  zeph::focus_management focus(&node, &walker, &db, &graph);
  zeph::control_data cd;
  cd.service("focus");
  ASSERT_EQ(focus.manage(cd), 0);
  std::vector<unsigned> hard;
  zeph_hcs::hardvars(params, node, 2, hard);
  zeph_hcs::splitter(params, node, &hard, true);
  zeph_hcs::perform_split(params, node, walker, graph, db);

  ::testing::internal::CaptureStdout();
  print_children(params, graph, walker, node);
  std::string const children = ::testing::internal::GetCapturedStdout();
  EXPECT_THAT(children, StartsWith("*** Created children: ***\n"));
  // find and rfind give different positions only if the heading occurs at least twice, so this
  // asks for the deltas of two children; with no heading at all both return npos and the check
  // fails too.
  EXPECT_NE(children.find("Child deltas:"), children.rfind("Child deltas:"));
  EXPECT_THAT(children, HasSubstr("*** End printing created children: ***\n\n"));

  ::testing::internal::CaptureStdout();
  print_leaves(params, graph);
  std::string const leaves = ::testing::internal::GetCapturedStdout();
  EXPECT_THAT(leaves, StartsWith("*** Data of all leaves: ***\nLeaf #1:\nnode id: "));
  EXPECT_THAT(leaves, HasSubstr("Leaf #2:\n"));
  // One split gives two leaves; the box that was split is no longer counted among them.
  EXPECT_THAT(leaves, HasSubstr("End of printing all leaves.\nNumber of leaves at this iteration level: 2\n"
                                "*** End data of all leaves: ***\n\n"));
  zeph_hcs::cleanup(params, 3, db, node, graph);
}

}  // namespace
