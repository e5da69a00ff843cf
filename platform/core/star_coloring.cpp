#include "platform/core/star_coloring.hpp"

#include <cstddef>

namespace zeph {

namespace {

constexpr unsigned uncoloured = ~0u;

class star_colourer {
 public:
  explicit star_colourer(const std::vector<std::vector<unsigned>>& adj)
      : adj_(adj), colour_(adj.size(), uncoloured), forbidden_(adj.size() + 1, uncoloured) {}

  std::vector<unsigned> run() {
    for (unsigned v = 0; v < adj_.size(); ++v) colour_[v] = smallest_allowed(v);
    return colour_;
  }

 private:
  void forbid(unsigned colour, unsigned v) {
    if (colour != uncoloured) forbidden_[colour] = v;
  }

  // Bans every colour that would make v part of a two-coloured edge or of a
  // two-coloured path on four vertices among the vertices coloured so far.
  // Every such path is caught when its last vertex gets its colour, whether
  // that vertex ends the path or sits inside it.
  unsigned smallest_allowed(unsigned v) {
    for (unsigned w : adj_[v]) forbid(colour_[w], v);
    for (unsigned w : adj_[v]) {
      if (colour_[w] == uncoloured) continue;
      for (unsigned x : adj_[w]) {
        if (x == v || colour_[x] == uncoloured) continue;
        // v - w - x - y with colour(y) = colour(w): v must not take colour(x).
        for (unsigned y : adj_[x])
          if (y != w && colour_[y] == colour_[w]) {
            forbid(colour_[x], v);
            break;
          }
      }
      // w - v - x - y with colour(w) = colour(x): v must not take colour(y).
      for (unsigned x : adj_[v]) {
        if (x == w || colour_[x] != colour_[w]) continue;
        for (unsigned y : adj_[x])
          if (y != v) forbid(colour_[y], v);
      }
    }
    unsigned c = 0;
    while (forbidden_[c] == v) ++c;
    return c;
  }

  const std::vector<std::vector<unsigned>>& adj_;
  std::vector<unsigned> colour_;
  // forbidden_[c] == v marks colour c as banned for vertex v. Colours in use
  // stay below the number of vertices coloured so far, so the search for a
  // free colour never runs past adj.size().
  std::vector<unsigned> forbidden_;
};

}  // namespace

std::vector<unsigned> star_coloring(const std::vector<std::vector<unsigned>>& adjacency) {
  return star_colourer(adjacency).run();
}

}  // namespace zeph
