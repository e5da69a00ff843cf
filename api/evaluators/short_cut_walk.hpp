#pragma once
// The generic depth-first walk that drives every evaluator. Each child is
// walked with its own copy of the evaluator, so what a child computes reaches
// its parent only as the child's result or through storage the evaluator's
// state points to. The evaluator class is a template argument, so its
// operations bind statically here (concrete evaluators are final).

#include <utility>
#include <vector>

#include "api/evaluators/walker_access.hpp"

namespace zeph {

template <class Walker, class Evaluator>
typename Evaluator::return_value _recursive_short_cut_walk(Walker const& w,
                                                           Evaluator f);

namespace detail {

// Walks the children of `w` after the first `skip` of them; an update may
// pass over further children (positive result) or end the loop (negative).
template <class Walker, class Evaluator, class Node>
void walk_children(Walker const& w, Node const& n, Evaluator& f, int skip) {
  for (auto* child : walker_children(w)) {
    if (skip != 0) {
      --skip;
      continue;
    }
    const int r = f.update(n, _recursive_short_cut_walk(Walker(child), f));
    if (r < 0) return;
    skip = r;
  }
}

template <class Evaluator, class Node>
typename Evaluator::return_value finish_node(Node const& n, Evaluator& f) {
  if constexpr (Evaluator::walks_forward) f.calculate(n);
  f.cleanup(n);
  return f.calculate_value(false);
}

template <class Walker, class Evaluator>
typename Evaluator::return_value visit_node(Walker const& w, Evaluator& f) {
  auto const& n = walker_node(w);
  if (f.is_cached(n)) {
    f.retrieve_from_cache(n);
    return finish_node(n, f);
  }
  int start;
  if constexpr (Evaluator::walks_forward)
    start = f.initialize(n);
  else
    start = f.calculate(n);
  if (start < 0) {
    Walker target = f.short_cut_to(n);
    if (walker_is_empty(target) || !walker_has_children(target))
      return f.vvalue();
    return finish_node(n, f);
  }
  if (start > 0) walk_children(w, n, f, start - 1);
  return finish_node(n, f);
}

}  // namespace detail

template <class Walker, class Evaluator>
typename Evaluator::return_value _recursive_short_cut_walk(Walker const& w,
                                                           Evaluator f) {
  if (walker_is_empty(w) || !walker_has_children(w))
    return f.calculate_value(true);
  return detail::visit_node(w, f);
}

// The recursive walk alone, even for an evaluator that offers a flat order
// (tests hold the two side by side).
template <class Walker, class Evaluator>
typename Evaluator::return_value recursive_walk_only(Walker const& w, Evaluator f) {
  if constexpr (requires { f.start_walk(); }) f.start_walk();
  if (walker_is_empty(w)) return f.calculate_value(true);
  if (walker_has_parents(w)) {
    if (!walker_has_children(w)) return f.calculate_value(true);
    return detail::visit_node(w, f);
  }
  f.initialize();
  int skip = 0;
  for (auto* child : walker_children(w)) {
    if (skip != 0) {
      --skip;
      continue;
    }
    const int r = f.update(_recursive_short_cut_walk(Walker(child), f));
    if (r < 0) break;
    skip = r;
  }
  return f.vvalue();
}

// Entry point. The evaluator is taken by value: the caller's object changes
// only through the pointers in its state. An evaluator that offers a walk
// over a flat order (flat_walk.hpp) takes it when the order applies; it
// computes the same results.
template <class Walker, class Evaluator>
typename Evaluator::return_value recursive_short_cut_walk(Walker const& w, Evaluator f) {
  if constexpr (requires { f.walk_flat(w); })
    if (auto r = f.walk_flat(w)) return std::move(*r);
  return recursive_walk_only(w, std::move(f));
}

// The result of the walk from each of roots, each as recursive_short_cut_walk
// gives it. An evaluator that offers a flat order below several roots walks
// them all at once, computing a node below several of them once.
template <class Walker, class Evaluator>
std::vector<typename Evaluator::return_value> walk_each_root(std::vector<Walker> const& roots, Evaluator f) {
  if constexpr (requires { f.walk_flat(roots); })
    if (auto r = f.walk_flat(roots)) return std::move(*r);
  std::vector<typename Evaluator::return_value> out;
  out.reserve(roots.size());
  for (Walker const& w : roots) out.push_back(recursive_short_cut_walk(w, f));
  return out;
}

}  // namespace zeph
