// The leaf ranking against a linear scan of the same leaves: random adds,
// drops and re-keyed leaves, with ties, missing keys and infinities, must
// leave first() on the leaf a scan of every leaf picks.

#include "platform/services/leaf_ranking.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "platform/services/search_graph.hpp"

namespace {

using zeph::leaf_ranking;
using zeph::search_graph_node;

struct random_leaves {
  std::mt19937 rng{2024};
  std::map<unsigned, std::unique_ptr<search_graph_node>> nodes;
  std::map<search_graph_node const*, leaf_ranking::keys> keys_now;
  std::vector<search_graph_node const*> open;
  unsigned next_id = 1;

  // Few distinct values, so that ties on the first key are common and the
  // later keys and the id decide.
  std::optional<double> random_key() {
    double const values[] = {-std::numeric_limits<double>::infinity(), -1.0, 0.0, -0.0, 2.5,
                             std::numeric_limits<double>::infinity()};
    int const pick = std::uniform_int_distribution<int>(0, 6)(rng);
    if (pick == 6) return std::nullopt;
    return values[pick];
  }
  leaf_ranking::keys random_keys(std::size_t n) {
    leaf_ranking::keys k;
    for (std::size_t i = 0; i < n; ++i) k.push_back(random_key());
    return k;
  }
  std::optional<unsigned> scan() const {
    search_graph_node const* best = nullptr;
    for (search_graph_node const* n : open)
      if (best == nullptr ||
          leaf_ranking::ranks_before(keys_now.at(n), n->node_id, keys_now.at(best), best->node_id))
        best = n;
    return best == nullptr ? std::nullopt : std::optional<unsigned>(best->node_id);
  }
};

TEST(LeafRanking, FirstAgreesWithAScanOfEveryLeaf) {
  for (std::size_t criteria : {1u, 2u, 3u}) {
    random_leaves t;
    leaf_ranking r([&t](search_graph_node const& n) { return t.keys_now.at(&n); });
    for (int step = 0; step < 4000; ++step) {
      int const what = std::uniform_int_distribution<int>(0, 9)(t.rng);
      if (what < 5 || t.open.empty()) {
        auto n = std::make_unique<search_graph_node>();
        n->node_id = t.next_id++;
        t.keys_now[n.get()] = t.random_keys(criteria);
        r.add(*n);
        t.open.push_back(n.get());
        t.nodes.emplace(n->node_id, std::move(n));
      } else {
        std::size_t const at = std::uniform_int_distribution<std::size_t>(0, t.open.size() - 1)(t.rng);
        search_graph_node const* n = t.open[at];
        if (what < 8) {
          r.drop(*n);
          t.open.erase(t.open.begin() + static_cast<long>(at));
        } else {
          // A committed leaf gets new keys and is ranked anew.
          t.keys_now[n] = t.random_keys(criteria);
          r.add(*n);
        }
      }
      ASSERT_EQ(r.size(), t.open.size());
      ASSERT_EQ(r.first(), t.scan()) << "criteria " << criteria << ", step " << step;
    }
  }
}

TEST(LeafRanking, KeyBeatsNoneAndTheOlderLeafWinsATie) {
  using keys = leaf_ranking::keys;
  struct row {
    keys a;
    unsigned ida;
    keys b;
    unsigned idb;
    bool a_first;
  } const cases[] = {
      {{1.0}, 5, {2.0}, 1, true},
      {{std::nullopt}, 1, {7.0}, 5, false},
      {{0.0}, 5, {-0.0}, 1, false},
      {{1.0, std::nullopt}, 1, {1.0, 3.0}, 5, false},
      {{1.0, 3.0}, 5, {1.0, 3.0}, 1, false},
      {{std::nullopt, std::nullopt}, 1, {std::nullopt, std::nullopt}, 5, true},
      // A NaN key and a criterion past the end of the shorter keys count as none.
      {{std::numeric_limits<double>::quiet_NaN()}, 1, {7.0}, 5, false},
      {{1.0}, 1, {1.0, 3.0}, 5, false},
  };
  for (row const& c : cases) {
    EXPECT_EQ(leaf_ranking::ranks_before(c.a, c.ida, c.b, c.idb), c.a_first);
    EXPECT_EQ(leaf_ranking::ranks_before(c.b, c.idb, c.a, c.ida), !c.a_first);
  }
}

}  // namespace
