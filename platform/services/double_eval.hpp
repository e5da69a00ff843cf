#pragma once

#include <cstddef>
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
// The roots are fixed at construction; the nodes below them are ordered once,
// and those below one root when its first gradient is asked for.
// Unsupported node kinds raise zeph::nyi_exception when evaluated.
class double_evaluator {
 public:
  using walker = model::walker;

  double_evaluator(const model& m, std::vector<walker> roots);

  std::size_t number_of_roots() const { return roots_.size(); }

  // Computes every node value at x and, unless with_partials is false,
  // keeps the local partials for the derivative sweeps (which then must not
  // follow). False when a root's value is not finite.
  bool evaluate(const std::vector<double>& x, bool with_partials = true);
  // The value of root r at the last evaluated point.
  double value(std::size_t r) const { return value_[roots_[r]->node_num]; }
  // weight times the gradient of root r at the last evaluated point, added
  // into g (one entry per model variable).
  void add_gradient(std::size_t r, double weight, std::vector<double>& g);
  // The sum over roots r of weights[r] times (Hessian of root r) times dir at
  // point x, written to hv (one entry per model variable).
  void hessian_vector(const std::vector<double>& x, const std::vector<double>& weights,
                      const std::vector<double>& dir, std::vector<double>& hv);

 private:
  template <class T>
  void forward(const std::vector<T>& x, std::vector<T>& value, std::vector<std::vector<T>>* partials) const;
  template <class T>
  void backward(const std::vector<unsigned>& order, std::vector<T>& adjoint,
                const std::vector<std::vector<T>>& partials, std::vector<T>* variables) const;

  const model& model_;
  std::vector<walker> roots_;
  std::vector<unsigned> order_;                    // nodes below all roots, children first
  // Made when the first gradient is asked for: many evaluators only
  // evaluate, and each of these sizes a vector by the whole graph.
  std::optional<subgraph_orderer> orderer_;
  std::vector<std::vector<unsigned>> root_order_;  // the same, restricted to one root; empty until needed
  std::vector<double> value_;
  std::vector<std::vector<double>> partials_;
  std::vector<double> adjoint_;
  // Sized by the first Hessian-vector product.
  std::vector<dual> dual_value_, dual_adjoint_;
  std::vector<std::vector<dual>> dual_partials_;
};

}  // namespace zeph
