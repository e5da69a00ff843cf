#pragma once
// The few questions the evaluator walks ask of a graph walker, in one place.

#include "platform/core/dag_walker.hpp"

namespace zeph {

template <class Walker>
bool walker_is_empty(Walker const& w) {
  return w.empty();
}

template <class Walker>
auto const& walker_node(Walker const& w) {
  return *w;
}

// The children as vertex pointers, in order; a walker is built per child.
template <class Walker>
auto walker_children(Walker const& w) {
  return w.children();
}

template <class Walker>
bool walker_has_children(Walker const& w) {
  return !w.children().empty();
}

template <class Walker>
bool walker_has_parents(Walker const& w) {
  return !w.parents().empty();
}

}  // namespace zeph
