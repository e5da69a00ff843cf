#include "platform/services/double_eval.hpp"

#include <cmath>
#include <utility>

#include "platform/services/local_derivatives.hpp"

namespace zeph {

namespace {

bool is_leaf_kind(int kind) { return kind == EXPRINFO_VARIABLE || kind == EXPRINFO_CONSTANT; }

// The nodes below the given roots, children before parents. Variables and
// constants end the descent (their only child is the graph's exit node).
std::vector<unsigned> order_below(const model& m, const std::vector<model::walker>& roots) {
  std::vector<char> reached(m.number_of_nodes(), 0);
  std::vector<const expression_node*> stack;
  for (const auto& r : roots) stack.push_back(r.get());
  while (!stack.empty()) {
    const expression_node* n = stack.back();
    stack.pop_back();
    if (reached[n->node_num]) continue;
    reached[n->node_num] = 1;
    if (is_leaf_kind(n->function_type)) continue;
    for (const expression_node* c : n->child_nodes()) stack.push_back(c);
  }
  std::vector<unsigned> order;
  for (unsigned k : m.topological_order())
    if (reached[k]) order.push_back(k);
  return order;
}

}  // namespace

double_evaluator::double_evaluator(const model& m, std::vector<walker> roots)
    : model_(m), roots_(std::move(roots)), order_(order_below(m, roots_)) {
  for (const auto& r : roots_) root_order_.push_back(order_below(m, {r}));
  const unsigned n = m.number_of_nodes();
  value_.assign(n, 0.0);
  partials_.resize(n);
  adjoint_.assign(n, 0.0);
  dual_value_.assign(n, dual());
  dual_adjoint_.assign(n, dual());
  dual_partials_.resize(n);
}

template <class T>
void double_evaluator::forward(const std::vector<T>& x, std::vector<T>& value,
                               std::vector<std::vector<T>>& partials) const {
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
      value[k] = local_math::local_eval(node, args, &partials[k]);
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

bool double_evaluator::evaluate(const std::vector<double>& x) {
  forward(x, value_, partials_);
  for (const auto& r : roots_)
    if (!std::isfinite(value_[r->node_num])) return false;
  return true;
}

void double_evaluator::add_gradient(std::size_t r, double weight, std::vector<double>& g) {
  adjoint_[roots_[r]->node_num] = weight;
  backward(root_order_[r], adjoint_, partials_, &g);
}

void double_evaluator::hessian_vector(const std::vector<double>& x, const std::vector<double>& weights,
                                      const std::vector<double>& dir, std::vector<double>& hv) {
  std::vector<dual> xd(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) xd[i] = dual(x[i], dir[i]);
  forward(xd, dual_value_, dual_partials_);
  for (std::size_t r = 0; r < roots_.size(); ++r) dual_adjoint_[roots_[r]->node_num] += dual(weights[r]);
  std::vector<dual> out(x.size());
  backward(order_, dual_adjoint_, dual_partials_, &out);
  hv.assign(x.size(), 0.0);
  for (std::size_t i = 0; i < x.size(); ++i) hv[i] = out[i].t;
}

}  // namespace zeph
