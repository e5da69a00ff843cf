// The search graph's node table against a std::map of the ids held under
// random additions, removals and look-ups (ids in runs and from a small
// range, so that removals move nodes back across the table's end as well as
// within it); for_each visits exactly the nodes held, and take_any, with
// nodes added between takes, hands over every node once.

#include "platform/services/node_table.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <set>

#include "platform/services/search_graph.hpp"

namespace {

std::unique_ptr<zeph::search_graph_node> node_of(unsigned id) {
  auto n = std::make_unique<zeph::search_graph_node>();
  n->node_id = id;
  return n;
}

TEST(NodeTable, AgreesWithAMapOfTheIdsHeld) {
  std::mt19937 rng(5);
  zeph::node_table table;
  std::map<unsigned, zeph::search_graph_node const*> model;
  unsigned next_id = 1;
  for (int step = 0; step < 40000; ++step) {
    int const what = std::uniform_int_distribution<int>(0, 9)(rng);
    if (what < 5) {
      // Mostly the next id, as the graph makes them; sometimes an earlier
      // one that is free again.
      unsigned id = what == 0 && next_id > 1 ? std::uniform_int_distribution<unsigned>(1, next_id - 1)(rng) : 0;
      if (id == 0 || model.count(id) != 0) id = next_id++;
      auto n = node_of(id);
      model[id] = n.get();
      table.emplace(std::move(n));
    } else if (what < 9 && !model.empty()) {
      auto const at = model.lower_bound(std::uniform_int_distribution<unsigned>(1, next_id)(rng));
      auto const gone = at == model.end() ? model.begin() : at;
      std::unique_ptr<zeph::search_graph_node> const taken = table.take(gone->first);
      ASSERT_EQ(taken.get(), gone->second) << "step " << step;
      model.erase(gone);
    } else {
      EXPECT_EQ(table.take(next_id + 7), nullptr);
    }
    ASSERT_EQ(table.size(), model.size());
    if (step % 500 == 0) {
      for (auto const& [id, n] : model) ASSERT_EQ(table.find(id), n) << "id " << id << ", step " << step;
      std::set<zeph::search_graph_node const*> seen;
      table.for_each([&seen](zeph::search_graph_node const& n) { EXPECT_TRUE(seen.insert(&n).second); });
      EXPECT_EQ(seen.size(), model.size());
    }
  }
  // Drained one by one, with a node added after every tenth take.
  for (int taken = 1; !table.empty(); ++taken) {
    std::unique_ptr<zeph::search_graph_node> const n = table.take_any();
    ASSERT_NE(n, nullptr);
    ASSERT_EQ(model.erase(n->node_id), 1u);
    if (taken % 10 == 0 && taken < 5000) {
      auto added = node_of(next_id++);
      model[added->node_id] = added.get();
      table.emplace(std::move(added));
    }
  }
  EXPECT_TRUE(model.empty());
  EXPECT_EQ(table.take_any(), nullptr);
}

}  // namespace
