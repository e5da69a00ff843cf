/*
 * Keeps a short list of leaf ids whose bounds show the gap still open, so that a later check can
 * answer from them. After a full check says no, renew rebuilds the list; show_gap_open then tries
 * the ids in order and drops those that no longer serve. Both judge a leaf by keeps_open.
 */
#include "zephos/gap_witnesses.hpp"

#include <cmath>
#include <optional>

#include "platform/services/hcs_step_support.hpp"
#include "platform/services/problem_session.hpp"
#include "platform/services/search_gap.hpp"
#include "platform/services/solution_findings.hpp"

namespace {

// Whether bound, a leaf's, keeps the enclosure over the leaves wider than
// gap from upper: the least bound over them is at most this one, and a
// lower bound only widens the enclosure.
bool keeps_open(std::optional<double> const& bound, double upper, zeph_hcs::search_gap const& gap) {
  // A leaf without a bound shows nothing. The cap at upper keeps the enclosure's lower end from
  // passing its upper end.
  return bound && !gap.met_by(std::fmin(*bound, upper), upper);
}

}  // namespace

bool gap_witnesses::show_gap_open(zeph_hcs::problem_session const& s, zeph::work_node const& node,
                                  zeph_hcs::search_gap const& gap) {
  double const upper = zeph_hcs::best_verified_value(node);
  if (ids_.empty() || !std::isfinite(upper)) return false;
  zeph_hcs::leaf_bounds const bounds(s, node);
  zeph::search_graph const& graph = *s.graph;
  for (auto id = ids_.begin(); id != ids_.end();) {
    // The id may have left the graph since renew, so holds comes before find is dereferenced.
    if (graph.holds(*id)) {
      zeph::search_graph_node const& leaf = *graph.find(*id);
      if (leaf.is_leaf() && keeps_open(bounds.of(leaf), upper, gap)) return true;
    }
    id = ids_.erase(id);
  }
  return false;
}

void gap_witnesses::renew(zeph_hcs::problem_session const& s, zeph::work_node const& node,
                          zeph_hcs::search_gap const& gap) {
  ids_.clear();
  double const upper = zeph_hcs::best_verified_value(node);
  if (!std::isfinite(upper) || gap.exhaustive()) return;
  zeph_hcs::leaf_bounds const bounds(s, node);
  std::vector<unsigned> open;
  for (zeph::search_graph_walker const& w : s.graph->leaves())
    if (keeps_open(bounds.of(*w), upper, gap)) open.push_back(w->node_id);
  // The added one keeps the stride above zero and the picks within kept: 20 open leaves give
  // stride 3 and 7 ids.
  std::size_t const stride = open.size() / kept + 1;
  for (std::size_t k = 0; k < open.size(); k += stride) ids_.push_back(open[k]);
}
