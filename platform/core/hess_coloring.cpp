#include "platform/core/hess_coloring.hpp"

#include <algorithm>
#include <cstddef>

#include "api/exceptions.hpp"
#include "platform/core/star_coloring.hpp"

namespace zeph {

namespace {

using adjacency = std::vector<std::vector<unsigned>>;

// Off-diagonal neighbours of every variable, symmetric, without repeats.
adjacency neighbours(int n, const linalg::matrix<int>& pattern) {
  adjacency adj(static_cast<std::size_t>(n));
  const auto& s = pattern.storage();
  for (int r = 0; r < n; ++r)
    for (int k = s.row_begin(r); k < s.row_end(r); ++k) {
      const int c = s.column(k);
      if (c == r || s.value(k) == 0) continue;
      adj[r].push_back(static_cast<unsigned>(c));
      adj[c].push_back(static_cast<unsigned>(r));
    }
  for (auto& list : adj) {
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
  }
  return adj;
}

}  // namespace

void hess_star_color1(int n, const linalg::matrix<int>& pattern,
                      std::vector<std::vector<unsigned>>& groups,
                      std::vector<linalg::sparse_vector<unsigned>>& maps, load_poll poll) {
  if (n < 0 || pattern.nrows() != n || pattern.ncols() != n)
    throw api_exception(api_data_error,
                        "hess_star_color1: the sparsity pattern must be an n x n matrix");
  const adjacency adj = neighbours(n, pattern);
  const std::vector<unsigned> colour = star_coloring(adj, poll);

  const unsigned colours = colour.empty() ? 0 : *std::max_element(colour.begin(), colour.end()) + 1;
  groups.assign(colours, {});
  for (unsigned v = 0; v < colour.size(); ++v) groups[colour[v]].push_back(v);

  // Row r of a group's product sums the Hessian entries (r, c) over the
  // group's members c next to r (r itself included): it is a single entry
  // exactly when one member is there.
  // Only the colours met in a row are visited, so the work follows the
  // pattern's size and not rows times colours.
  maps.assign(colours, linalg::sparse_vector<unsigned>(n));
  std::vector<unsigned> seen_in_row(colours, 0);
  std::vector<unsigned> member(colours, 0);
  std::vector<unsigned> met;
  for (unsigned r = 0; r < adj.size(); ++r) {
    met.clear();
    auto note = [&](unsigned c) {
      if (seen_in_row[colour[c]]++ == 0) met.push_back(colour[c]);
      member[colour[c]] = c;
    };
    note(r);
    for (unsigned c : adj[r]) note(c);
    for (unsigned q : met) {
      if (seen_in_row[q] == 1) maps[q][static_cast<int>(r)] = member[q] + 1;
      seen_in_row[q] = 0;
    }
    poll.tick();
  }
}

}  // namespace zeph
