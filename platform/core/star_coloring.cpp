#include "platform/core/star_coloring.hpp"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace zeph {

namespace {

constexpr unsigned uncoloured = ~0u;

class star_colourer {
 public:
  star_colourer(const std::vector<std::vector<unsigned>>& adj, load_poll poll)
      : adj_(adj),
        colour_(adj.size(), uncoloured),
        forbidden_(adj.size() + 1, uncoloured),
        neighbour_colours_(adj.size()),
        poll_(std::move(poll)) {}

  std::vector<unsigned> run() {
    for (unsigned v = 0; v < adj_.size(); ++v) {
      colour_[v] = smallest_allowed(v);
      for (unsigned x : adj_[v]) {
        auto& list = neighbour_colours_[x];
        list.insert(std::upper_bound(list.begin(), list.end(), colour_[v]), colour_[v]);
      }
      poll_.tick();
    }
    return colour_;
  }

 private:
  void forbid(unsigned colour, unsigned v) {
    if (colour != uncoloured) forbidden_[colour] = v;
  }

  // Whether at least two coloured neighbours of x have the given colour.
  bool repeated_next_to(unsigned x, unsigned colour) const {
    auto const& list = neighbour_colours_[x];
    auto const at = std::lower_bound(list.begin(), list.end(), colour);
    return list.end() - at >= 2 && at[1] == colour;
  }

  // Bans every colour that would make v part of a two-coloured edge or of a
  // two-coloured path on four vertices among the vertices coloured so far.
  // Every such path is caught when its last vertex gets its colour, whether
  // that vertex ends the path or sits inside it.
  unsigned smallest_allowed(unsigned v) {
    for (unsigned w : adj_[v]) forbid(colour_[w], v);
    for (unsigned w : adj_[v]) {
      if (colour_[w] == uncoloured) continue;
      // v - w - x - y with colour(y) = colour(w), y != w: v must not take
      // colour(x). Besides w itself x then has a second neighbour of w's
      // colour.
      for (unsigned x : adj_[w]) {
        poll_.tick();
        if (x == v || colour_[x] == uncoloured || forbidden_[colour_[x]] == v) continue;
        if (repeated_next_to(x, colour_[w])) forbid(colour_[x], v);
      }
      // w - v - x - y with colour(w) = colour(x), w != x: v must not take
      // colour(y). Such an x is a neighbour whose colour two neighbours of v
      // share; each such x is met here once, from itself.
      if (!repeated_next_to(v, colour_[w])) continue;
      for (unsigned y_colour : neighbour_colours_[w]) forbid(y_colour, v);
      poll_.tick();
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
  // The colours of each vertex's coloured neighbours, sorted, with repeats.
  std::vector<std::vector<unsigned>> neighbour_colours_;
  load_poll poll_;
};

}  // namespace

std::vector<unsigned> star_coloring(const std::vector<std::vector<unsigned>>& adjacency, load_poll poll) {
  return star_colourer(adjacency, std::move(poll)).run();
}

}  // namespace zeph
