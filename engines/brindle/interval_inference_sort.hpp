#pragma once
// The ranking sort: sorts a vector of scores and moves a parallel vector of
// variable indices along with every score it moves. An introsort whose
// partition and final insertion run without bounds checks, so the ordering
// handed in must be a strict weak ordering (see score_ranks_before for the
// one that keeps non-numbers in order).

#include <cstddef>
#include <utility>
#include <vector>

namespace zeph_im {

namespace pair_sort_detail {

using score_it = std::vector<double>::iterator;
using index_it = std::vector<unsigned>::iterator;

// Fills the hole at `hole` of the heap [v, v + len) with (value, index):
// the hole first sinks to a leaf along the larger children, then the value
// rises to its place.
template <class Comp>
void adjust_pair_heap(score_it v, index_it x, std::ptrdiff_t hole, std::ptrdiff_t len,
                      double value, unsigned index, Comp comp) {
  std::ptrdiff_t const top = hole;
  std::ptrdiff_t child = hole;
  while (child < (len - 1) / 2) {
    child = 2 * (child + 1);
    if (comp(v[child], v[child - 1])) --child;
    v[hole] = v[child];
    x[hole] = x[child];
    hole = child;
  }
  if ((len & 1) == 0 && child == (len - 2) / 2) {
    child = 2 * (child + 1);
    v[hole] = v[child - 1];
    x[hole] = x[child - 1];
    hole = child - 1;
  }
  std::ptrdiff_t parent = (hole - 1) / 2;
  while (hole > top && comp(v[parent], value)) {
    v[hole] = v[parent];
    x[hole] = x[parent];
    hole = parent;
    parent = (hole - 1) / 2;
  }
  v[hole] = value;
  x[hole] = index;
}

inline void swap_pair(score_it v, index_it x, std::ptrdiff_t a, std::ptrdiff_t b) {
  std::swap(v[a], v[b]);
  std::swap(x[a], x[b]);
}

// Partitions [first, last) around the median of its first, middle and last
// element, which ends at `first`; the scans need no bounds checks because
// the median's two companions stop them.
template <class Comp>
std::ptrdiff_t partition_around_median(score_it v, index_it x, std::ptrdiff_t first,
                                       std::ptrdiff_t last, Comp comp) {
  std::ptrdiff_t const a = first, b = first + (last - first) / 2, c = last - 1;
  std::ptrdiff_t median;
  if (comp(v[a], v[b]))
    median = comp(v[b], v[c]) ? b : (comp(v[a], v[c]) ? c : a);
  else
    median = comp(v[a], v[c]) ? a : (comp(v[b], v[c]) ? c : b);
  swap_pair(v, x, first, median);
  double const pivot = v[first];
  std::ptrdiff_t lo = first + 1, hi = last;
  while (true) {
    while (comp(v[lo], pivot)) ++lo;
    --hi;
    while (comp(pivot, v[hi])) --hi;
    if (!(lo < hi)) return lo;
    swap_pair(v, x, lo, hi);
    ++lo;
  }
}

// Moves element i left past every element it ranks strictly before; the
// caller guarantees that some element to its left does not rank after it.
template <class Comp>
void insert_unguarded(score_it v, index_it x, std::ptrdiff_t i, Comp comp) {
  double const value = v[i];
  unsigned const index = x[i];
  while (comp(value, v[i - 1])) {
    v[i] = v[i - 1];
    x[i] = x[i - 1];
    --i;
  }
  v[i] = value;
  x[i] = index;
}

template <class Comp>
void insertion_p_sort(score_it v, index_it x, std::ptrdiff_t n, Comp comp) {
  for (std::ptrdiff_t i = 1; i < n; ++i) {
    if (comp(v[i], v[0])) {
      double const value = v[i];
      unsigned const index = x[i];
      for (std::ptrdiff_t k = i; k > 0; --k) {
        v[k] = v[k - 1];
        x[k] = x[k - 1];
      }
      v[0] = value;
      x[0] = index;
    } else {
      insert_unguarded(v, x, i, comp);
    }
  }
}

constexpr std::ptrdiff_t insertion_threshold = 16;

}  // namespace pair_sort_detail

// Puts the (middle - first) elements of [first, last) that come first under
// comp, in comp order, into [first, middle); the rest follow in no
// particular order. Returns false (and does nothing) when the index range
// is not as long as the score range.
template <class Comp>
bool partial_pair_sort(std::vector<double>::iterator first, std::vector<double>::iterator middle,
                       std::vector<double>::iterator last, std::vector<unsigned>::iterator ifirst,
                       std::vector<unsigned>::iterator ilast, Comp comp) {
  using namespace pair_sort_detail;
  if (last - first != ilast - ifirst) return false;
  std::ptrdiff_t const len = middle - first, n = last - first;
  if (len < 1) return true;
  for (std::ptrdiff_t parent = (len - 2) / 2; len > 1 && parent >= 0; --parent)
    adjust_pair_heap(first, ifirst, parent, len, first[parent], ifirst[parent], comp);
  for (std::ptrdiff_t i = len; i < n; ++i) {
    if (!comp(first[i], first[0])) continue;
    double const value = first[i];
    unsigned const index = ifirst[i];
    first[i] = first[0];
    ifirst[i] = ifirst[0];
    adjust_pair_heap(first, ifirst, 0, len, value, index, comp);
  }
  for (std::ptrdiff_t end = len; end > 1; --end) {
    double const value = first[end - 1];
    unsigned const index = ifirst[end - 1];
    first[end - 1] = first[0];
    ifirst[end - 1] = ifirst[0];
    adjust_pair_heap(first, ifirst, 0, end - 1, value, index, comp);
  }
  return true;
}

namespace pair_sort_detail {

template <class Comp>
void introsort_p_loop(score_it v, index_it x, std::ptrdiff_t first, std::ptrdiff_t last,
                      int depth_limit, Comp comp) {
  while (last - first > insertion_threshold) {
    if (depth_limit == 0) {
      partial_pair_sort(v + first, v + last, v + last, x + first, x + last, comp);
      return;
    }
    --depth_limit;
    std::ptrdiff_t const cut = partition_around_median(v, x, first, last, comp);
    introsort_p_loop(v, x, cut, last, depth_limit, comp);
    last = cut;
  }
}

}  // namespace pair_sort_detail

// Sorts scores by comp, indices alongside. For 16 or fewer elements the sort
// is stable; above, equal scores may change places.
template <class Comp>
void pair_sort(std::vector<double>& scores, std::vector<unsigned>& indices, Comp comp) {
  using namespace pair_sort_detail;
  if (scores.size() != indices.size() || scores.empty()) return;
  std::ptrdiff_t const n = static_cast<std::ptrdiff_t>(scores.size());
  int depth = 0;
  for (std::ptrdiff_t k = n; k > 1; k >>= 1) ++depth;
  introsort_p_loop(scores.begin(), indices.begin(), 0, n, 2 * depth, comp);
  if (n > insertion_threshold) {
    insertion_p_sort(scores.begin(), indices.begin(), insertion_threshold, comp);
    for (std::ptrdiff_t i = insertion_threshold; i < n; ++i)
      insert_unguarded(scores.begin(), indices.begin(), i, comp);
  } else {
    insertion_p_sort(scores.begin(), indices.begin(), n, comp);
  }
}

// The ranking order: higher scores first. A score that is not a number
// (a constraint whose enclosure came out empty) would make greater-than a
// non-ordering and let the unchecked scans run off the array; such scores
// rank after every number, equal among themselves.
inline bool score_ranks_before(double a, double b) {
  if (b != b) return a == a;
  return a > b;
}

}  // namespace zeph_im
