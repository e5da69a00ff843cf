#include "platform/services/double_eval.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <span>
#include <utility>

#include "platform/services/local_derivatives.hpp"

namespace zeph {
namespace {

constexpr std::size_t prefetch_distance = 8;

}  // namespace

double_evaluator::double_evaluator(const model& m, std::vector<walker> roots)
    : model_(m), roots_(std::move(roots)) {
  lay_out();
}

void double_evaluator::lay_out() {
  const model& m = model_;
  laid_out_for_ = m.graph_version();
  steps_.clear();
  child_step_.clear();
  root_step_.clear();
  orderer_.reset();
  root_order_.assign(roots_.size(), {});
  all_steps_.clear();
  dual_value_.clear();
  const std::vector<unsigned> order = order_below(m, roots_);
  step_of_node_.assign(m.number_of_nodes(), 0);
  steps_.reserve(order.size());
  std::size_t widest = 0;
  for (unsigned k : order) {
    const expression_node& node = m.node(k);
    step s{&node, node.function_type, static_cast<unsigned>(child_step_.size()), 0, 0, 0.0, nullptr, nullptr};
    if (s.kind == EXPRINFO_VARIABLE) {
      s.variable = static_cast<std::size_t>(node.params.nn());
    } else if (s.kind == EXPRINFO_CONSTANT) {
      s.constant = node.params.nd();
    } else {
      // Children come first in the order, so their steps are known.
      for (const expression_node* c : node.child_nodes()) child_step_.push_back(step_of_node_[c->node_num]);
      s.children = static_cast<unsigned>(child_step_.size()) - s.first;
      widest = std::max<std::size_t>(widest, s.children);
    }
    step_of_node_[k] = static_cast<unsigned>(steps_.size());
    steps_.push_back(s);
  }
  for (std::size_t i = 0; i < steps_.size(); ++i) {
    const std::size_t node_ahead = std::min(i + prefetch_distance, steps_.size() - 1);
    const std::size_t coeffs_ahead = std::min(i + prefetch_distance / 2, steps_.size() - 1);
    steps_[i].fetch_node = reinterpret_cast<const char*>(steps_[node_ahead].node);
    steps_[i].fetch_coeffs = steps_[coeffs_ahead].node->coeffs.data();
  }
  for (const auto& r : roots_) root_step_.push_back(step_of_node_[r->node_num]);
  value_.assign(steps_.size(), 0.0);
  args_.assign(widest, 0.0);
  partials_.assign(child_step_.size(), 0.0);
  adjoint_.assign(steps_.size(), 0.0);
}

template <class T>
void double_evaluator::forward(const std::vector<T>& x, std::vector<T>& value, std::vector<T>& args,
                               T* partials) const {
  for (std::size_t i = 0; i < steps_.size(); ++i) {
    const step& s = steps_[i];
    // A large graph's nodes lie all over the heap, and waiting for them
    // costs more than computing them: the node of a later step is fetched
    // now, and the coefficients of a nearer one (see the constructor).
    __builtin_prefetch(s.fetch_node);
    __builtin_prefetch(s.fetch_node + 64);
    __builtin_prefetch(s.fetch_coeffs);
    if (s.kind == EXPRINFO_VARIABLE) {
      value[i] = x[s.variable];
    } else if (s.kind == EXPRINFO_CONSTANT) {
      value[i] = T(s.constant);
    } else {
      const unsigned* child = child_step_.data() + s.first;
      // One child's value is read where it lies; several are gathered.
      const T* in = args.data();
      if (s.children == 1)
        in = &value[child[0]];
      else
        for (unsigned j = 0; j < s.children; ++j) args[j] = value[child[j]];
      value[i] = local_math::local_eval(*s.node, std::span<const T>(in, s.children),
                                        partials ? partials + s.first : nullptr);
    }
  }
}

template <class T>
void double_evaluator::backward(const std::vector<unsigned>& order, std::vector<T>& adjoint,
                                const std::vector<T>& partials, std::vector<T>* variables) const {
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    const step& s = steps_[*it];
    const T a = adjoint[*it];
    adjoint[*it] = T(0.0);  // leaves the store clean for the next sweep
    if (s.kind == EXPRINFO_VARIABLE) {
      if (variables) (*variables)[s.variable] += a;
      continue;
    }
    const unsigned* child = child_step_.data() + s.first;
    for (unsigned j = 0; j < s.children; ++j) adjoint[child[j]] += a * partials[s.first + j];
  }
}

bool double_evaluator::evaluate(const std::vector<double>& x, bool with_partials) {
  if (model_.graph_version() != laid_out_for_) lay_out();
  forward(x, value_, args_, with_partials ? partials_.data() : nullptr);
  for (unsigned s : root_step_)
    if (!std::isfinite(value_[s])) return false;
  return true;
}

void double_evaluator::add_gradient(std::size_t r, double weight, std::vector<double>& g) {
  std::vector<unsigned>& order = root_order_[r];
  if (order.empty()) {
    if (!orderer_) orderer_.emplace(model_);
    order = orderer_->below(*roots_[r]);
    for (unsigned& k : order) k = step_of_node_[k];
  }
  adjoint_[root_step_[r]] = weight;
  backward(order, adjoint_, partials_, &g);
}

void double_evaluator::hessian_vector(const std::vector<double>& x, const std::vector<double>& weights,
                                      const std::vector<double>& dir, std::vector<double>& hv) {
  if (model_.graph_version() != laid_out_for_) lay_out();
  if (dual_value_.empty()) {
    all_steps_.resize(steps_.size());
    std::iota(all_steps_.begin(), all_steps_.end(), 0u);
    dual_value_.assign(steps_.size(), dual());
    dual_adjoint_.assign(steps_.size(), dual());
    dual_args_.assign(args_.size(), dual());
    dual_partials_.assign(partials_.size(), dual());
  }
  std::vector<dual> xd(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) xd[i] = dual(x[i], dir[i]);
  forward(xd, dual_value_, dual_args_, dual_partials_.data());
  for (std::size_t r = 0; r < roots_.size(); ++r) dual_adjoint_[root_step_[r]] += dual(weights[r]);
  std::vector<dual> out(x.size());
  backward(all_steps_, dual_adjoint_, dual_partials_, &out);
  hv.assign(x.size(), 0.0);
  for (std::size_t i = 0; i < x.size(); ++i) hv[i] = out[i].t;
}

}  // namespace zeph
