// An ordered set of leaves with an index from node to entry: adding,
// dropping and re-ranking a leaf cost a logarithm of the open leaves.

#include "platform/services/leaf_ranking.hpp"

#include "platform/services/search_graph.hpp"

namespace zeph {

bool leaf_ranking::ranks_before(keys const& ka, unsigned a, keys const& kb, unsigned b) {
  for (std::size_t i = 0; i < ka.size() && i < kb.size(); ++i) {
    if (ka[i] && (!kb[i] || *ka[i] < *kb[i])) return true;
    if (kb[i] && (!ka[i] || *kb[i] < *ka[i])) return false;
  }
  return a < b;
}

void leaf_ranking::add(search_graph_node const& n) {
  drop(n);
  where_.emplace(&n, order_.insert(entry{key_of_(n), n.node_id, &n}).first);
}

void leaf_ranking::drop(search_graph_node const& n) {
  auto const at = where_.find(&n);
  if (at == where_.end()) return;
  order_.erase(at->second);
  where_.erase(at);
}

search_graph_node const* leaf_ranking::first() const { return order_.empty() ? nullptr : order_.begin()->node; }

}  // namespace zeph
