#include "platform/services/double_eval.hpp"

#include <cmath>
#include <utility>

#include "platform/services/local_derivatives.hpp"

namespace zeph {

double_evaluator::double_evaluator(const model& m, std::vector<walker> roots)
    : model_(m),
      roots_(std::move(roots)),
      order_(order_below(m, roots_)),
      root_order_(roots_.size()) {
  const unsigned n = m.number_of_nodes();
  value_.assign(n, 0.0);
  partials_.resize(n);
  adjoint_.assign(n, 0.0);
}

template <class T>
void double_evaluator::forward(const std::vector<T>& x, std::vector<T>& value,
                               std::vector<std::vector<T>>* partials) const {
  std::vector<T> args;
  for (unsigned k : order_) {
    const expression_node& node = model_.node(k);
    if (node.function_type == EXPRINFO_VARIABLE) {
      value[k] = x[static_cast<std::size_t>(node.params.nn())];
    } else if (node.function_type == EXPRINFO_CONSTANT) {
      value[k] = T(node.params.nd());
    } else {
      args.clear();
      for (const expression_node* c : node.child_nodes()) args.push_back(value[c->node_num]);
      value[k] = local_math::local_eval(node, args, partials ? &(*partials)[k] : nullptr);
    }
  }
}

template <class T>
void double_evaluator::backward(const std::vector<unsigned>& order, std::vector<T>& adjoint,
                                const std::vector<std::vector<T>>& partials,
                                std::vector<T>* variables) const {
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    const expression_node& node = model_.node(*it);
    const T a = adjoint[*it];
    adjoint[*it] = T(0.0);  // leaves the store clean for the next sweep
    if (node.function_type == EXPRINFO_VARIABLE) {
      if (variables) (*variables)[static_cast<std::size_t>(node.params.nn())] += a;
      continue;
    }
    if (node.function_type == EXPRINFO_CONSTANT) continue;
    const auto& children = node.child_nodes();
    for (std::size_t i = 0; i < children.size(); ++i)
      adjoint[children[i]->node_num] += a * partials[*it][i];
  }
}

bool double_evaluator::evaluate(const std::vector<double>& x, bool with_partials) {
  forward(x, value_, with_partials ? &partials_ : nullptr);
  for (const auto& r : roots_)
    if (!std::isfinite(value_[r->node_num])) return false;
  return true;
}

void double_evaluator::add_gradient(std::size_t r, double weight, std::vector<double>& g) {
  if (root_order_[r].empty()) {
    if (!orderer_) orderer_.emplace(model_);
    root_order_[r] = orderer_->below(*roots_[r]);
  }
  adjoint_[roots_[r]->node_num] = weight;
  backward(root_order_[r], adjoint_, partials_, &g);
}

void double_evaluator::hessian_vector(const std::vector<double>& x, const std::vector<double>& weights,
                                      const std::vector<double>& dir, std::vector<double>& hv) {
  if (dual_value_.empty()) {
    const unsigned n = model_.number_of_nodes();
    dual_value_.assign(n, dual());
    dual_adjoint_.assign(n, dual());
    dual_partials_.resize(n);
  }
  std::vector<dual> xd(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) xd[i] = dual(x[i], dir[i]);
  forward(xd, dual_value_, &dual_partials_);
  for (std::size_t r = 0; r < roots_.size(); ++r) dual_adjoint_[roots_[r]->node_num] += dual(weights[r]);
  std::vector<dual> out(x.size());
  backward(order_, dual_adjoint_, dual_partials_, &out);
  hv.assign(x.size(), 0.0);
  for (std::size_t i = 0; i < x.size(); ++i) hv[i] = out[i].t;
}

}  // namespace zeph
