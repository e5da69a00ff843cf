#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/core/model.hpp"
#include "platform/services/dual_number.hpp"
#include "platform/services/graph_order.hpp"

namespace zeph {

// Evaluates expressions of a model's graph in double arithmetic, with exact
// derivatives by automatic differentiation: gradients by one reverse sweep,
// Hessian-vector products by a forward tangent sweep followed by a reverse
// sweep on dual numbers. Point x holds one value per model variable.
//
// The roots are fixed at construction. The nodes below them are laid out
// once, children first, as a flat list of steps whose values, children and
// local partials sit in arrays made with it, and laid out again when the
// model's graph has changed since. An evaluation walks that list and
// allocates nothing (but for a monomial's partials). The order below one
// root is made when its first gradient is asked for. Sums, products,
// quotients and the kinds f(c x + nd) of one argument are computed from
// constants kept in the list, without a read of their node.
// Unsupported node kinds raise zeph::nyi_exception when evaluated.
class double_evaluator {
 public:
  using walker = model::walker;

  double_evaluator(const model& m, std::vector<walker> roots);

  std::size_t number_of_roots() const { return roots_.size(); }
  // The nodes laid out below the roots: what the evaluator's memory grows
  // with.
  std::size_t number_of_steps() const { return steps_.size(); }

  // Computes every node value at x and, unless with_partials is false,
  // keeps the local partials for the derivative sweeps (which then must not
  // follow). False when a root's value is not finite.
  bool evaluate(const std::vector<double>& x, bool with_partials = true);
  // The value of root r at the last evaluated point.
  double value(std::size_t r) const { return value_[root_step_[r]]; }
  // weight times the gradient of root r at the last evaluated point, added
  // into g (one entry per model variable).
  void add_gradient(std::size_t r, double weight, std::vector<double>& g);
  // Makes now the order below every root that a gradient walks, which
  // add_gradient would make at each root's first gradient. A caller that
  // evaluates in copies of the process makes them once before the copies:
  // what a copy makes is lost with it.
  void prepare_gradients();
  // The sum over roots r of weights[r] times (Hessian of root r) times dir at
  // point x, written to hv (one entry per model variable).
  void hessian_vector(const std::vector<double>& x, const std::vector<double>& weights,
                      const std::vector<double>& dir, std::vector<double>& hv);

 private:
  // One node of the list. Values and adjoints are kept by step; the
  // node's children (their steps), their coefficients and its partials,
  // one per child edge, all start at `first`. The commonest kinds are
  // computed from the step alone, with the node's constants copied into
  // it; the others (op general_op) read their node.
  struct step {
    int op;              // the node's kind, or general_op
    unsigned first;
    unsigned children;
    unsigned variable;   // a variable's place in x
    double c;            // a constant's value; c_0 of a kind of one argument
    double nd;           // the start of a sum or product; the shift of a kind of one argument
    const expression_node* node;
  };
  static constexpr int general_op = -1000;

  // Makes the list of steps and the stores sized by it for the graph as it
  // stands; what was derived from an earlier graph is dropped.
  void lay_out();
  // The values and, with Partials, the local partials of every step at x.
  template <bool Partials, class T>
  void forward(const std::vector<T>& x, std::vector<T>& value, std::vector<T>& args, T* partials) const;
  // What does not change with the point, written once with the stores
  // rather than by each walk: the constants' values and the sums' partials
  // (their coefficients).
  template <class T>
  void write_fixed(std::vector<T>& value, std::vector<T>& partials) const;
  template <class T>
  void backward(const std::vector<unsigned>& order, std::vector<T>& adjoint, const std::vector<T>& partials,
                std::vector<T>* variables) const;
  // The order below root r, made if it is not yet.
  std::vector<unsigned>& gradient_order(std::size_t r);

  const model& model_;
  std::vector<walker> roots_;
  std::uint64_t laid_out_for_ = 0;     // the graph version the steps are made for
  std::vector<step> steps_;            // the nodes below all roots, children first
  std::size_t variables_ = 0;          // steps_ begins with the variables,
  std::size_t leaves_ = 0;             // then the constants up to here
  std::vector<unsigned> child_step_;   // each step's children's steps, in child order
  std::vector<double> coeff_;          // the coefficient of each child edge, for sums
  std::vector<unsigned> root_step_;    // each root's step
  std::vector<unsigned> step_of_node_; // by node number, for nodes in the list
  // Made when the first gradient is asked for.
  std::optional<subgraph_orderer> orderer_;
  std::vector<std::vector<unsigned>> root_order_;  // the steps below one root, children first; empty until needed
  std::vector<double> value_, args_, partials_, adjoint_;
  // Sized by the first Hessian-vector product.
  std::vector<unsigned> all_steps_;
  std::vector<dual> dual_value_, dual_args_, dual_partials_, dual_adjoint_;
};

}  // namespace zeph
