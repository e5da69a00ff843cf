#pragma once
// The best-first queue of the main loop: boxes waiting to be split, as
// (search-node id, objective lower bound), lowest bound first, with a cutoff
// above which no box can hold the global minimum.

#include <limits>
#include <set>
#include <utility>

#include "api/handles.hpp"
#include "platform/core/block_pool.hpp"
#include "platform/services/hcs_parameters.hpp"
#include "platform/services/search_graph.hpp"

namespace kelp {
class database;
}

namespace zeph {

class work_node;

// Lower bound first, then lower id.
struct leaves_cmp {
  bool operator()(std::pair<unsigned, double> const& a, std::pair<unsigned, double> const& b) const {
    return a.second < b.second || (a.second == b.second && a.first < b.first);
  }
};

class leaves_cache {
 public:
  explicit leaves_cache(double cutoff = std::numeric_limits<double>::infinity()) : cutoff_(cutoff) {}

  // Refused when bound lies above the cutoff. A NaN bound proves nothing, so
  // the box is kept as one that may hold anything: it is queued first.
  void insert(unsigned id, double const& bound);
  // Lowers the cutoff to v (never raises it) and drops the leaves above it.
  void cutoff(double const& v);
  double cutoff() const { return cutoff_; }

  // 1 when the lowest leaf was taken out and the focus moved to it, 0 when
  // the cache is empty.
  int choose_box(zeph_hcs::hcs_parameters const& params, ptr<work_node>& node, ptr<kelp::database>& db,
                 ptr<search_graph>& graph, search_graph_walker& walker);

  void print() const;

  // The tree's nodes come from a pool of blocks of their size: the cache
  // holds one for each open box, and the allocator's header and rounding
  // took a third again as much.
  using leaf_set = std::set<std::pair<unsigned, double>, leaves_cmp, pooled_allocator<std::pair<unsigned, double>>>;
  leaf_set const& leaves() const { return leaves_; }

 private:
  double cutoff_;
  leaf_set leaves_;
};

}  // namespace zeph
