// The search graph through the calls a strategy makes: focus moves, commits,
// splits and kills.

#include "platform/services/search_graph.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "api/delta_bound.hpp"
#include "api/exceptions.hpp"
#include "api/kelp_viewdbase.hpp"
#include "platform/core/kelp_database.hpp"
#include "platform/core/problem_tables.hpp"
#include "toolkit_fixture.hpp"

namespace {

using namespace toolkit_test;

TEST(SearchGraph, FocusMovesRestoreExactlyTheCommittedBox) {
  loaded_problem p(box_problem);
  ASSERT_EQ(p.focus("focus"), 0);
  unsigned const root = p.node->node_id;
  EXPECT_EQ(p.walker->node_id, root);
  p.split();
  std::vector<unsigned> const kids = p.children();
  ASSERT_EQ(kids.size(), 2u);
  EXPECT_LT(root, kids[0]);
  EXPECT_LT(kids[0], kids[1]);

  // Narrow the first child, commit, wander off and come back.
  zeph::work_node* const address = p.node.get_local_copy();
  p.move(kids[0]);
  unsigned const x2 = p.model().var(1)->node_num;
  zeph::ie_return_type answer;
  zeph::bound_delta narrow({x2}, {interval(1.0, 1.5)});
  answer += {&narrow, 1.0};
  p.apply(answer);
  std::vector<interval> const committed = p.node->ranges;
  p.commit();
  p.move(kids[1]);
  EXPECT_FALSE(same_box(p.node->ranges, committed));
  p.move(kids[0]);
  EXPECT_TRUE(same_box(p.node->ranges, committed));
  EXPECT_EQ(p.node->node_id, kids[0]);
  EXPECT_EQ(p.walker->node_id, kids[0]);
  // Engines keep the work node's address: a move reloads, never replaces.
  EXPECT_EQ(p.node.get_local_copy(), address);

  // Applied but uncommitted deltas do not survive a move.
  zeph::ie_return_type wider;
  zeph::bound_delta more({x2}, {interval(1.0, 1.1)});
  wider += {&more, 1.0};
  p.apply(wider);
  p.move(kids[1]);
  p.move(kids[0]);
  EXPECT_TRUE(same_box(p.node->ranges, committed));
}

TEST(SearchGraph, UnknownIdsAreErrorsAndKillsAcceptBothSpellings) {
  loaded_problem p(box_problem);
  p.focus("focus");
  p.split();
  std::vector<unsigned> const kids = p.children();
  EXPECT_THROW(p.move(999), zeph::api_exception);
  EXPECT_EQ(p.walker->node_id, 1u);
  EXPECT_THROW(p.focus("no such service"), zeph::api_exception);

  // Children added under kids[0] without a split release it: a parent
  // that stays in the graph.
  p.move(kids[0]);
  std::vector<unsigned> grandkids;
  for (int i = 0; i < 2; ++i) grandkids.push_back(p.graph->add_child(p.walker, *p.node)->node_id);
  p.move(grandkids[0]);

  // Underscore spelling, only that node.
  zeph::control_data cd;
  cd.service("move focus and kill");
  cd.set("#", zeph::basic_alltype(grandkids[1]));
  cd.set("relaxation_kills", zeph::basic_alltype(false));
  cd.set("just_this", zeph::basic_alltype(true));
  p.focus(cd);
  EXPECT_FALSE(p.graph->holds(grandkids[0]));
  EXPECT_TRUE(p.graph->holds(kids[0]));

  // Blank spelling, finished parents go too: kids[0] lost its last child.
  zeph::control_data blank;
  blank.service("move focus and kill");
  blank.set("#", zeph::basic_alltype(kids[1]));
  blank.set("relaxation kills", zeph::basic_alltype(true));
  blank.set("just that node", zeph::basic_alltype(false));
  p.focus(blank);
  EXPECT_FALSE(p.graph->holds(grandkids[1]));
  EXPECT_FALSE(p.graph->holds(kids[0]));
  ASSERT_EQ(p.graph->leaves().size(), 1u);
  EXPECT_EQ(p.graph->leaves().front()->node_id, kids[1]);
}

TEST(SearchGraph, AKillToleratesANodeSolutionManagementFinished) {
  loaded_problem p(box_problem);
  p.focus("focus");
  p.split();
  std::vector<unsigned> const kids = p.children();
  p.move(kids[0]);
  zeph::solution_management sm(&p.node, &p.walker, &p.db, &p.graph);
  zeph::control_data add;
  add.service("add/remove");
  sm.manage(add);
  EXPECT_FALSE(p.graph->holds(kids[0]));
  EXPECT_TRUE(p.walker.empty());
  // The strategy then moves on with kill: nothing left to remove, no error.
  zeph::control_data cd;
  cd.service("move focus and kill");
  cd.set("#", zeph::basic_alltype(kids[1]));
  EXPECT_EQ(p.focus(cd), 0);
  EXPECT_EQ(p.walker->node_id, kids[1]);
  EXPECT_EQ(zeph_hcs::problem_session::of(p.db.get_local_copy()).solutions.size(), 1u);
}

// Children of a split cover the parent's box, and meet only on the cut.
TEST(SearchGraph, SplitChildrenPartitionTheParentBox) {
  loaded_problem p("Variables x1, x2, x3, obj; x1.lo = -1; x1.up = 1; x2.lo = 5; x3.up = 2;\n"
                   "Equations e1; e1.. obj =e= x1 + x2 - x3;\nModel m /all/; Solve m using nlp minimizing obj;");
  p.focus("focus");
  for (int round = 0; round < 6; ++round) {
    std::vector<interval> const parent = p.node->ranges;
    p.split();
    std::vector<unsigned> const kids = p.children();
    ASSERT_EQ(kids.size(), 2u) << "round " << round;
    auto const a = p.graph->find(kids[0])->ranges;
    auto const b = p.graph->find(kids[1])->ranges;
    int cut = 0;
    for (unsigned j = 0; j < p.model().number_of_variables(); ++j) {
      unsigned const k = p.model().var(j)->node_num;
      if (same(a[k], parent[k]) && same(b[k], parent[k])) continue;
      ++cut;
      EXPECT_EQ(a[k].inf(), parent[k].inf());
      EXPECT_EQ(b[k].sup(), parent[k].sup());
      EXPECT_EQ(a[k].sup(), b[k].inf());
      EXPECT_TRUE(std::isfinite(a[k].sup()));
      EXPECT_LT(parent[k].inf(), a[k].sup());
      EXPECT_LT(a[k].sup(), parent[k].sup());
    }
    EXPECT_EQ(cut, 1) << "round " << round;
    p.move(kids[round % 2]);
  }
}

// Fills a row of "search info" with the width of x1.
struct width_hook : zeph::wnc_hook_base {
  width_hook() : wnc_hook_base("width") {}
  wnc_hook_base* new_copy() const override { return new width_hook(*this); }
  void operator()(zeph::work_node const& n, zeph::dbt_row& row, std::list<zeph::delta>*,
                  std::list<zeph::certificate>*) const override {
    interval const& x1 = n.ranges[(**n.model_handle).var(0)->node_num];
    row.add<double>("x1 width", x1.sup() - x1.inf());
  }
  bool init_columns(kelp::standard_table& t) override { return _init_column<double>(t, "x1 width", inf); }
};

TEST(SearchGraph, HooksFillSearchInfoRowsThatGoWithTheirNode) {
  loaded_problem p(box_problem);
  p.focus("focus");
  p.graph->register_hook(zeph::work_node_comp_hook(width_hook()));
  EXPECT_TRUE(p.graph->view().get_view(zeph::search_info_table_name)->has_col("x1 width"))
      << "the graph's view shows a column added by a hook";
  kelp::standard_table* info = p.db->table(zeph::search_info_table_name);
  p.split();
  std::vector<unsigned> const kids = p.children();
  EXPECT_EQ(info->row_count(), 2u);
  auto const child = p.graph->find(kids[0]);
  ASSERT_NE(child->info_row, zeph::full_node::no_row);
  p.move(kids[0]);
  zeph::control_data cd;
  cd.service("kill focus");
  p.focus(cd);
  EXPECT_EQ(info->row_count(), 1u);
  EXPECT_FALSE(p.graph->holds(kids[0]));
}

// The graph holds a node for each open box, in a block of its own: on a
// 64-bit system the C library hands out blocks in steps of 16 bytes with 8
// of its own, so a node of 168 bytes takes 176 where 169 would take 192.
TEST(SearchGraph, ANodeStaysWithinItsBlockSize) {
  static_assert(sizeof(void*) != 8 || sizeof(zeph::search_graph_node) <= 168);
  SUCCEED();
}

// A split node's children hold its box: the node leaves the graph with its
// box and row, and the walker standing on it still reads its children
// (their ids, as the strategies read them right after the split) until a
// later split releases another node.
TEST(SearchGraph, ASplitReleasesItsNodesBoxToItsChildren) {
  loaded_problem p(box_problem);
  p.focus("focus");
  p.graph->register_hook(zeph::work_node_comp_hook(width_hook()));
  p.commit();
  kelp::standard_table* info = p.db->table(zeph::search_info_table_name);
  ASSERT_EQ(info->row_count(), 1u);
  unsigned const root = p.node->node_id;
  std::vector<interval> const box = p.node->ranges;
  p.split();
  std::vector<unsigned> const kids = p.children();
  ASSERT_EQ(kids.size(), 2u);
  EXPECT_FALSE(p.graph->holds(root));
  EXPECT_EQ(p.graph->size(), 2u) << "a split keeps only its children";
  EXPECT_FALSE(p.walker->holds_box());
  EXPECT_EQ(p.walker->info_row, zeph::full_node::no_row);
  EXPECT_EQ(info->row_count(), 2u) << "only the children keep rows";
  EXPECT_THROW(p.graph->extract(p.walker), zeph::api_exception);
  for (unsigned kid : kids) EXPECT_TRUE(p.graph->find(kid)->parent_nodes().empty()) << kid;

  // The children still cover the box: each variable's hull is the root's.
  auto const a = p.graph->extract(p.graph->find(kids[0]));
  auto const b = p.graph->extract(p.graph->find(kids[1]));
  for (unsigned j = 0; j < p.model().number_of_variables(); ++j) {
    unsigned const k = p.model().var(j)->node_num;
    EXPECT_EQ(std::min(a->ranges[k].inf(), b->ranges[k].inf()), box[k].inf()) << j;
    EXPECT_EQ(std::max(a->ranges[k].sup(), b->ranges[k].sup()), box[k].sup()) << j;
  }

  p.move(kids[0]);
  zeph::control_data next;
  next.service("move focus and kill");
  next.set("#", zeph::basic_alltype(kids[1]));
  next.set("just_this", zeph::basic_alltype(true));
  p.focus(next);
  EXPECT_EQ(p.graph->size(), 1u);
  zeph::control_data last;
  last.service("kill focus");
  last.set("just_this", zeph::basic_alltype(true));
  p.focus(last);
  EXPECT_TRUE(p.graph->empty()) << "the split root has no box to explore again";
  EXPECT_EQ(info->row_count(), 0u);

  // A purge that removes every child of the node the walker stands on
  // empties the graph; the walker's node knows it has no children left.
  loaded_problem q(box_problem);
  q.focus("focus");
  q.split();
  for (unsigned kid : q.children()) q.graph->remove(q.graph->find(kid), false, q.walker.get());
  EXPECT_TRUE(q.graph->empty());
  EXPECT_TRUE(q.walker->child_nodes().empty());
  EXPECT_TRUE(q.graph->leaves().empty());
}

// An entry left unstored reaches the hooks of the commits that create the
// children of a split, but neither their stored state nor a box taken up.
TEST(SearchGraph, AnUnstoredEntryReachesTheHooksButNotTheStoredState) {
  struct entry_hook : zeph::wnc_hook_base {
    explicit entry_hook(std::shared_ptr<int> seen) : wnc_hook_base("entry"), seen(std::move(seen)) {}
    wnc_hook_base* new_copy() const override { return new entry_hook(*this); }
    void operator()(zeph::work_node const& n, zeph::dbt_row&, std::list<zeph::delta>*,
                    std::list<zeph::certificate>*) const override {
      *seen += !n.info.sfind("scratch").empty();
    }
    bool init_columns(kelp::standard_table&) override { return false; }
    std::shared_ptr<int> seen;
  };
  loaded_problem p(box_problem);
  p.focus("focus");
  auto const seen = std::make_shared<int>(0);
  p.graph->register_hook(zeph::work_node_comp_hook(entry_hook(seen)));
  p.graph->leave_unstored("scratch");
  p.node->info.sinsert("scratch", zeph::basic_alltype(std::vector<double>{1.0, 2.0}), false);
  p.node->info.sinsert("kept", zeph::basic_alltype(7.0), false);
  p.split();
  EXPECT_EQ(*seen, 2) << "both children's commits";
  std::vector<unsigned> const kids = p.children();
  for (unsigned const kid : kids) {
    zeph::datamap const& stored = p.graph->find(kid)->info();
    EXPECT_TRUE(stored.sfind("scratch").empty());
    EXPECT_EQ(stored.sfind("kept").nd(), 7.0);
  }
  p.move(kids[0]);
  EXPECT_TRUE(p.node->info.sfind("scratch").empty());
  EXPECT_EQ(p.node->info.sfind("kept").nd(), 7.0);
}

TEST(SearchGraph, PurgeDropsLeavesAboveTheBestValueButNeverTheNodeUnderWork) {
  loaded_problem p(box_problem);
  struct bound_hook : zeph::wnc_hook_base {
    bound_hook() : wnc_hook_base("objbounds") {}
    wnc_hook_base* new_copy() const override { return new bound_hook(*this); }
    void operator()(zeph::work_node const& n, zeph::dbt_row& row, std::list<zeph::delta>*,
                    std::list<zeph::certificate>*) const override {
      // x1 + x2 over the box, a valid lower bound of the objective.
      zeph::model const& m = **n.model_handle;
      row.add<double>("obj lowbound", n.ranges[m.var(0)->node_num].inf() + n.ranges[m.var(1)->node_num].inf());
    }
  };
  p.focus("focus");
  p.graph->register_hook(zeph::work_node_comp_hook(bound_hook()));
  p.split();  // x2 is widest: [0, 2] and [2, 4]
  std::vector<unsigned> const kids = p.children();
  p.move(kids[1]);
  p.params.best_value = -1.0;  // the children's bounds are -2 and 0
  zeph_hcs::perform_purge(p.params, p.node, p.walker, p.graph, p.db);
  EXPECT_TRUE(p.graph->holds(kids[1])) << "the node under work stays";
  p.move(kids[0]);
  zeph_hcs::perform_purge(p.params, p.node, p.walker, p.graph, p.db);
  EXPECT_FALSE(p.graph->holds(kids[1]));
  EXPECT_TRUE(p.graph->holds(kids[0]));
}

}  // namespace

namespace {

// Every node once, each child before all of its parents.
void expect_evaluation_order(std::vector<unsigned> const& order, zeph::model const& m) {
  ASSERT_EQ(order.size(), m.number_of_nodes());
  std::vector<int> place(order.size(), -1);
  for (std::size_t k = 0; k < order.size(); ++k) {
    ASSERT_LT(order[k], order.size());
    EXPECT_EQ(place[order[k]], -1) << "node " << order[k] << " twice";
    place[order[k]] = static_cast<int>(k);
  }
  for (unsigned i = 0; i < m.number_of_nodes(); ++i)
    for (auto const* c : m.node(i).child_nodes()) EXPECT_LT(place[c->node_num], place[i]);
}

}  // namespace

TEST(SearchGraph, EveryWorkNodeCarriesTheEvaluationOrder) {
  loaded_problem p(toolkit_test::box_problem);
  expect_evaluation_order(p.node->index_list, p.model());
  p.focus("focus");
  p.split();
  std::unique_ptr<zeph::work_node> const child = p.graph->extract(p.graph->find(p.children().front()));
  expect_evaluation_order(child->index_list, p.model());
  zeph::work_node const copy(*child);
  EXPECT_EQ(copy.index_list, child->index_list);
}

// The open boxes keep the order in which each became a leaf, whatever mix
// of splits and removals (with and without finished parents) led there.
TEST(SearchGraph, LeavesKeepTheOrderInWhichTheyOpened) {
  loaded_problem p(box_problem);
  ASSERT_EQ(p.focus("focus"), 0);
  zeph::search_graph& g = *p.graph;
  auto ids = [&g] {
    std::vector<unsigned> v;
    for (zeph::search_graph_walker const& w : g.leaves()) v.push_back(w->node_id);
    return v;
  };
  std::mt19937 rng(11);
  for (int step = 0; step < 400; ++step) {
    std::vector<unsigned> const before = ids();
    unsigned const leaf = before[rng() % before.size()];
    zeph::search_graph_walker const w = g.find(leaf);
    if (rng() % 3 != 0 || g.size() == 1) {
      g.add_child(w, *p.node);
      g.add_child(w, *p.node);
    } else {
      g.remove(w, rng() % 2 == 0);
    }
    // Expected: the leaves still open in their old order, then the new ones
    // (a new leaf has no children and was not open before).
    std::vector<unsigned> expected;
    for (unsigned id : before)
      if (g.holds(id) && g.find(id)->child_nodes().empty()) expected.push_back(id);
    std::vector<unsigned> opened;
    for (auto const* n : g.nodes())
      if (n->child_nodes().empty() && std::find(before.begin(), before.end(), n->node_id) == before.end())
        opened.push_back(n->node_id);
    std::vector<unsigned> const after = ids();
    ASSERT_EQ(g.leaves().size(), after.size()) << "step " << step;
    ASSERT_GE(after.size(), expected.size());
    EXPECT_EQ(std::vector<unsigned>(after.begin(), after.begin() + static_cast<long>(expected.size())), expected)
        << "step " << step;
    std::vector<unsigned> tail(after.begin() + static_cast<long>(expected.size()), after.end());
    std::sort(tail.begin(), tail.end());
    EXPECT_EQ(tail, opened) << "step " << step;
  }
}

namespace {

// A ranking of the graph's leaves follows every split, removal and commit:
// its first leaf is always the one a fresh read of every leaf's keys picks.
TEST(SearchGraph, ALeafRankingFollowsSplitsRemovalsAndCommits) {
  loaded_problem p(box_problem);
  ASSERT_EQ(p.focus("focus"), 0);
  zeph::search_graph& g = *p.graph;
  // Largest box first; the committed volume is the key.
  auto keys_of = [](zeph::search_graph_node const& n) { return zeph::leaf_ranking::keys{-n.log_volume}; };
  zeph::leaf_ranking& r = g.ranking("volume", keys_of);
  unsigned const x1 = p.model().var(0)->node_num;
  interval const whole = p.node->ranges[x1];
  std::mt19937 rng(5);
  // A box of one of a few widths, so that ties are common.
  auto random_box = [&] {
    p.node->ranges[x1] = interval(whole.inf(), whole.inf() + whole.width() / double(1 + rng() % 4));
    return *p.node;
  };
  for (int step = 0; step < 400; ++step) {
    std::vector<zeph::search_graph_node const*> leaves;
    for (zeph::search_graph_walker const& w : g.leaves()) leaves.push_back(&*w);
    zeph::search_graph_walker const w = g.find(leaves[rng() % leaves.size()]->node_id);
    unsigned const what = rng() % 3;
    if (what == 0 || g.size() == 1) {
      g.add_child(w, random_box());
      g.add_child(w, random_box());
    } else if (what == 1 || leaves.size() == 1) {
      g.commit(w, random_box());
    } else {
      g.remove(w, rng() % 2 == 0);
    }
    zeph::search_graph_node const* best = nullptr;
    for (zeph::search_graph_walker const& l : g.leaves())
      if (best == nullptr ||
          zeph::leaf_ranking::ranks_before(keys_of(*l), l->node_id, keys_of(*best), best->node_id))
        best = &*l;
    ASSERT_EQ(r.size(), g.leaves().size()) << "step " << step;
    ASSERT_EQ(r.first(), best->node_id) << "step " << step;
  }
}

TEST(SearchGraph, AnEndedGraphIsFreedASliceAtATimeLeavesFirst) {
  loaded_problem p(box_problem);
  ASSERT_EQ(p.focus("focus"), 0);
  zeph::search_graph& g = *p.graph;
  zeph::leaf_ranking& r =
      g.ranking("volume", [](zeph::search_graph_node const& n) { return zeph::leaf_ranking::keys{-n.log_volume}; });
  g.register_hook(zeph::work_node_comp_hook(width_hook()));
  kelp::standard_table const* info = p.db->table(zeph::search_info_table_name);
  // A tree of inner nodes and leaves: each round splits every leaf in two.
  for (int round = 0; round < 4; ++round) {
    std::vector<zeph::search_graph_walker> const leaves(g.leaves().begin(), g.leaves().end());
    for (zeph::search_graph_walker const& w : leaves) {
      g.add_child(w, *p.node);
      g.add_child(w, *p.node);
    }
  }
  std::size_t const nodes = g.size(), leaves = g.leaves().size();
  ASSERT_EQ(nodes, 31u);
  ASSERT_EQ(leaves, 16u);
  std::size_t freed = 0;
  while (!g.release_some(3)) {
    freed += 3;
    ASSERT_LT(freed, nodes + leaves) << "the graph never empties";
    // The leaves go first, from every index, then the nodes.
    EXPECT_EQ(g.leaves().size(), leaves - std::min(freed, leaves));
    EXPECT_EQ(r.size(), g.leaves().size());
    EXPECT_EQ(g.size(), nodes - (freed > leaves ? freed - leaves : 0));
  }
  EXPECT_TRUE(g.empty());
  EXPECT_EQ(r.size(), 0u);
  EXPECT_EQ(info->row_count(), 0u) << "the nodes' rows of \"search info\" go with them";
  EXPECT_TRUE(g.release_some(1));
}

}  // namespace
