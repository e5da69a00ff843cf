#include "platform/services/hessian_groups.hpp"

#include <algorithm>
#include <map>

#include "platform/core/star_coloring.hpp"

namespace zeph {

hessian_groups::hessian_groups(unsigned n, std::vector<unsigned> const& rows, std::vector<unsigned> const& cols) {
  std::vector<std::vector<unsigned>> adjacency(n);
  for (std::size_t t = 0; t < rows.size(); ++t)
    if (rows[t] != cols[t]) {
      adjacency[rows[t]].push_back(cols[t]);
      adjacency[cols[t]].push_back(rows[t]);
    }
  for (auto& a : adjacency) {
    std::sort(a.begin(), a.end());
    a.erase(std::unique(a.begin(), a.end()), a.end());
  }
  std::vector<unsigned> const colour = star_coloring(adjacency);
  for (unsigned v = 0; v < n; ++v) {
    if (colour[v] >= groups_.size()) groups_.resize(colour[v] + 1);
    groups_[colour[v]].push_back(v);
  }
  // How many neighbours of each vertex have each colour.
  std::vector<std::map<unsigned, unsigned>> neighbours_of_colour(n);
  for (unsigned v = 0; v < n; ++v)
    for (unsigned w : adjacency[v]) ++neighbours_of_colour[v][colour[w]];
  group_.resize(rows.size());
  row_.resize(rows.size());
  for (std::size_t t = 0; t < rows.size(); ++t) {
    unsigned const r = rows[t], c = cols[t];
    // Row r of the product of c's colour sums the entries (r, k) over the
    // k of that colour: (r, c) alone when c is r's only neighbour of it (a
    // proper colouring keeps (r, r) out). The star colouring makes this hold
    // for (r, c) or for its mirror (c, r).
    bool const from_r = r == c || neighbours_of_colour[r][colour[c]] == 1;
    group_[t] = from_r ? colour[c] : colour[r];
    row_[t] = from_r ? r : c;
  }
}

}  // namespace zeph
