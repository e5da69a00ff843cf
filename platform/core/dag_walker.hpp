#pragma once

#include <cstddef>
#include <span>

namespace wisp {

// A position in a directed acyclic graph: a non-owning handle to one vertex,
// from which its ordered children and its parents can be reached. Walkers are
// cheap to copy (one pointer) because every evaluator visit copies them.
//
// Vertex must offer `child_nodes()` and `parent_nodes()`, each returning a
// contiguous range of `Vertex*` (one entry per edge, in edge order).
template <class Vertex>
class _DG_walker {
 public:
  using vertex_type = Vertex;

  _DG_walker() = default;
  explicit _DG_walker(Vertex* v) : vertex_(v) {}

  // An empty walker stands on no vertex; walks treat it as a leaf.
  bool empty() const { return vertex_ == nullptr; }

  Vertex& operator*() const { return *vertex_; }
  Vertex* operator->() const { return vertex_; }
  Vertex* get() const { return vertex_; }

  std::span<Vertex* const> children() const {
    return vertex_ ? std::span<Vertex* const>(vertex_->child_nodes()) : std::span<Vertex* const>();
  }
  std::span<Vertex* const> parents() const {
    return vertex_ ? std::span<Vertex* const>(vertex_->parent_nodes()) : std::span<Vertex* const>();
  }

  std::size_t n_children() const { return children().size(); }
  std::size_t n_parents() const { return parents().size(); }
  bool is_leaf() const { return children().empty(); }
  bool is_root() const { return parents().empty(); }

  _DG_walker child(std::size_t i) const { return _DG_walker(children()[i]); }
  _DG_walker parent(std::size_t i) const { return _DG_walker(parents()[i]); }

  friend bool operator==(const _DG_walker&, const _DG_walker&) = default;

 private:
  Vertex* vertex_ = nullptr;
};

}  // namespace wisp
