#pragma once

#include <map>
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

  // d root / d x_variable for each root, in the order given to the
  // constructor. Kinds without a derivative raise zeph::nyi_exception.
  std::vector<scaled_node> differentiate(unsigned variable);

 private:
  // The partial derivatives of node with respect to each of its children.
  std::vector<scaled_node> local_partials(const expression_node& node);
  scaled_node product(const scaled_node& a, const scaled_node& b);
  // Tells the parents of node k that its derivative is not zero.
  void announce(unsigned k);
  scaled_node sum(const std::vector<scaled_node>& terms);
  // inside where condition lies in where, else outside.
  model::walker indicator(model::walker condition, const interval& where, double inside, double outside);
  model::walker unary(int kind, model::walker child, double coeff, double nd);

  model& m_;
  std::vector<model::walker> roots_;
  std::vector<unsigned> order_;
  // For each variable, the nodes of order_ whose value depends on it, in
  // the same order: a derivative walks only those, so that differentiating
  // with respect to every variable costs the size of the graph's
  // dependencies, not the variables times the nodes.
  std::vector<std::vector<unsigned>> dependents_;
  // Where each node of order_ is a child: (parent, position) pairs.
  std::vector<std::vector<std::pair<unsigned, unsigned>>> slots_;
  // During one differentiation, the derivative of each node and the
  // positions of its children whose derivative is not zero, so that a node
  // with many children costs only those that depend on the variable; both
  // are empty outside it.
  std::vector<scaled_node> scratch_;
  std::vector<std::vector<unsigned>> nonzero_children_;
  // Local partials by node number, built once and reused for every variable.
  std::map<unsigned, std::vector<scaled_node>> partials_;
};

}  // namespace zeph
