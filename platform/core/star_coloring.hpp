#pragma once

#include <vector>

#include "platform/core/load_poll.hpp"

namespace zeph {

// Greedy star colouring of an undirected graph given by adjacency lists
// (neighbours of each vertex, no self loops; each edge listed at both ends).
// Returns one colour per vertex, numbered from 0 and used densely.
//
// The colouring is proper and every path on four vertices uses at least three
// colours. That is what symmetric Hessian recovery from one product per colour
// needs: for every edge (r, c), c is the only vertex of its colour next to r,
// or r is the only one of its colour next to c.
//
// The work grows with the sum over the vertices of the squared degree (times
// a logarithm); it ticks the poll as it goes, so a caller's limit can end it
// (the poll's check throws).
std::vector<unsigned> star_coloring(const std::vector<std::vector<unsigned>>& adjacency, load_poll poll = {});

}  // namespace zeph
