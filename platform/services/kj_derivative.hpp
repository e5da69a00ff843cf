#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "platform/core/model.hpp"

namespace zeph {

// A derivative as built into the graph: scale times expr, where an empty
// expr stands for the constant 1 (so scale 0 with no expr is zero).
struct scaled_node {
  double scale = 0.0;
  model::walker expr;

  bool is_zero() const { return scale == 0.0 && expr.empty(); }
};

// The derivative of one root (its index among the roots given to
// kj_derivative), when it is not zero.
struct root_derivative {
  std::size_t root;
  scaled_node derivative;
};

// Symbolic differentiation of expressions of a model with respect to one
// variable, written back into the same model as new (shared) nodes of kinds
// that every evaluator supports. Nodes already in the graph are reused as
// sub-expressions wherever a derivative contains them.
class kj_derivative {
 public:
  // Prepares the derivatives of the given roots; every node below them is
  // differentiated in an order that needs no recursion. A kind without a
  // derivative below them raises zeph::nyi_exception here, before anything
  // is added to the model.
  kj_derivative(model& m, const std::vector<model::walker>& roots);

  // Whether nodes of this kind can be differentiated.
  static bool differentiable(int kind);

  // d root / d x_variable for each root whose derivative is not zero, in the
  // order of the roots given to the constructor. Only the nodes above the
  // variable are visited, each once, so differentiating with respect to
  // every variable costs what the graph's edges do times the number of
  // variables each node depends on, not variables times nodes. Kinds
  // without a derivative raise zeph::nyi_exception.
  std::vector<root_derivative> differentiate(unsigned variable);

 private:
  // The partial derivatives of node with respect to each of its children.
  std::vector<scaled_node> local_partials(const expression_node& node);
  scaled_node product(const scaled_node& a, const scaled_node& b);
  scaled_node sum(const std::vector<scaled_node>& terms);
  // inside where condition lies in where, else outside.
  model::walker indicator(model::walker condition, const interval& where, double inside, double outside);
  model::walker unary(int kind, model::walker child, double coeff, double nd);

  // An edge of the graph below the roots, seen from the child: the parent's
  // position in order_ and the child's slot among the parent's children.
  struct parent_edge {
    std::size_t parent;
    unsigned slot;
  };
  // d of the node at position, from the terms its children delivered.
  scaled_node node_derivative(std::size_t position);

  model& m_;
  std::vector<unsigned> order_;                 // children before parents
  std::vector<std::size_t> position_;           // node number -> position in order_ (npos: not below)
  std::vector<std::size_t> first_edge_;         // parents of position p: edges_[first_edge_[p] .. first_edge_[p + 1])
  std::vector<parent_edge> edges_;
  std::vector<std::vector<std::size_t>> roots_at_;  // root indices by position (empty for most)
  // Local partials by position, built once and reused for every variable.
  std::vector<std::vector<scaled_node>> partials_;
  std::vector<char> has_partials_;
  // Per-variable sweep state, by position: the derivative and the (slot,
  // child position) pairs of the children that depend on the variable.
  std::vector<scaled_node> d_;
  std::vector<std::vector<std::pair<unsigned, std::size_t>>> terms_;
};

}  // namespace zeph
