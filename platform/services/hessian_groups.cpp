#include "platform/services/hessian_groups.hpp"

#include <algorithm>
#include <map>

#include "platform/core/star_coloring.hpp"

namespace zeph {

namespace {

// Colouring work allowed per pattern entry.
constexpr std::size_t colouring_budget = 32;

}  // namespace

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
  // The colouring costs about the sum of the squared degrees; where that is
  // far beyond the pattern's size (dense rows) it would cost more than the
  // products it saves, and each variable gets a colour of its own.
  std::size_t work = 0;
  for (auto const& a : adjacency) work += a.size() * a.size();
  bool const colour_pays = work <= colouring_budget * (rows.size() + n);
  std::vector<unsigned> colour(n);
  if (colour_pays)
    colour = star_coloring(adjacency);
  else
    for (unsigned v = 0; v < n; ++v) colour[v] = v;
  for (unsigned v = 0; v < n; ++v) {
    if (colour[v] >= groups_.size()) groups_.resize(colour[v] + 1);
    groups_[colour[v]].push_back(v);
  }
  // How many neighbours of each vertex have each colour.
  std::vector<std::map<unsigned, unsigned>> neighbours_of_colour(colour_pays ? n : 0);
  for (unsigned v = 0; v < neighbours_of_colour.size(); ++v)
    for (unsigned w : adjacency[v]) ++neighbours_of_colour[v][colour[w]];
  group_.resize(rows.size());
  row_.resize(rows.size());
  for (std::size_t t = 0; t < rows.size(); ++t) {
    unsigned const r = rows[t], c = cols[t];
    // Row r of the product of c's colour sums the entries (r, k) over the
    // k of that colour: (r, c) alone when c is r's only neighbour of it (a
    // proper colouring keeps (r, r) out). The star colouring makes this hold
    // for (r, c) or for its mirror (c, r).
    bool const from_r = !colour_pays || r == c || neighbours_of_colour[r][colour[c]] == 1;
    group_[t] = from_r ? colour[c] : colour[r];
    row_[t] = from_r ? r : c;
  }
}

}  // namespace zeph
