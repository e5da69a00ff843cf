#pragma once
// The open leaves of the search graph kept in the order of their keys, so
// that the box choice takes the first at once instead of reading every
// leaf's keys on every choice. The graph tells the ranking when a leaf
// comes, goes or has its committed state renewed.

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

namespace zeph {

class search_graph_node;

class leaf_ranking {
 public:
  // A leaf's keys by criteria, in their order; none where it has no value.
  using keys = std::vector<std::optional<double>>;
  using key_function = std::function<keys(search_graph_node const&)>;

  explicit leaf_ranking(key_function key_of) : key_of_(std::move(key_of)) {}

  // Reads n's keys and ranks it; a leaf already ranked is ranked anew.
  void add(search_graph_node const& n);
  void drop(search_graph_node const& n);
  // The leaf ranked first, or none when no leaf is ranked.
  search_graph_node const* first() const;
  std::size_t size() const { return order_.size(); }

  // True when keys ka (id a) rank before kb (id b): the first criterion where
  // one has the lower key decides, a key beats none, and the older box (lower
  // id) wins a tie.
  static bool ranks_before(keys const& ka, unsigned a, keys const& kb, unsigned b);

 private:
  struct entry {
    keys k;
    unsigned id;
    search_graph_node const* node;
  };
  struct before {
    bool operator()(entry const& a, entry const& b) const { return ranks_before(a.k, a.id, b.k, b.id); }
  };
  using order = std::set<entry, before>;

  key_function key_of_;
  order order_;
  std::unordered_map<search_graph_node const*, order::iterator> where_;
};

}  // namespace zeph
