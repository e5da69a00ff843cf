/*
 * Computes values, gradients and Hessian-vector products of several expressions that share one
 * graph. lay_out flattens the graph into steps, forward walks them upwards for values and local
 * partials, and backward walks them downwards, turning a root's adjoint into derivatives by
 * variable. Both sweeps are templates, run on double for gradients and on dual for second
 * derivatives, each with its own stores. add_gradient uses the partials left by the last evaluate
 * and does not look at the graph version itself, so an evaluate with partials must come before it.
 */
#include "platform/services/double_eval.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <span>
#include <utility>

#include "platform/services/local_derivatives.hpp"

namespace zeph {
namespace {

// The nodes the list computes from constants copied into it: kinds that read
// only their coefficients and a double nd, with the children they need.
bool computed_in_list(const expression_node& node) {
  const int kind = node.function_type;
  // Without a double parameter there is no nd to copy; a linear sum still qualifies because its
  // step never takes nd.
  if (node.params.kind() != alltype_double) return kind == EXPRINFO_LINEAR;
  if (kind == EXPRINFO_SUM || kind == EXPRINFO_LINEAR || kind == EXPRINFO_PROD) return true;
  if (kind == EXPRINFO_DIV) return node.n_children > 0;
  // The coefficient is required because lay_out copies coeffs[0] into the step as the factor c.
  return node_value::is_shifted(kind) && node.n_children == 1 && !node.coeffs.empty();
}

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
  coeff_.clear();
  root_step_.clear();
  // Orders hold step numbers, which a new layout reassigns, so they are dropped with the steps.
  // Clearing dual_value_ below is what tells hessian_vector to size its stores again.
  orderer_.reset();
  root_order_.assign(roots_.size(), {});
  all_steps_.clear();
  dual_value_.clear();
  // Leaves come first, which keeps children before their parents: the
  // variables, copied from the point before the walk, then the constants,
  // whose values are written once; the walk takes the operators only.
  const std::vector<unsigned> below = order_below(m, roots_);
  auto place = [&m](unsigned k) {
    const int kind = m.node(k).function_type;
    return kind == EXPRINFO_VARIABLE ? 0 : kind == EXPRINFO_CONSTANT ? 1 : 2;
  };
  std::vector<unsigned> order;
  order.reserve(below.size());
  // Each pass keeps the relative order of below, so operators stay behind their operands. For x,
  // 2, y, x*y the passes give x, y, 2, x*y, with variables_ = 2 and leaves_ = 3.
  for (int p = 0; p < 3; ++p) {
    for (unsigned k : below)
      if (place(k) == p) order.push_back(k);
    if (p == 0) variables_ = order.size();
    if (p == 1) leaves_ = order.size();
  }
  step_of_node_.assign(m.number_of_nodes(), 0);
  steps_.reserve(order.size());
  std::size_t widest = 0;
  for (unsigned k : order) {
    const expression_node& node = m.node(k);
    step s{node.function_type, static_cast<unsigned>(child_step_.size()), 0, 0, 0.0, 0.0, &node};
    if (s.op == EXPRINFO_VARIABLE) {
      s.variable = static_cast<unsigned>(node.params.nn());
    } else if (s.op == EXPRINFO_CONSTANT) {
      s.c = node.params.nd();
    } else {
      // Children come first in the order, so their steps are known.
      const auto& children = node.child_nodes();
      for (std::size_t j = 0; j < children.size(); ++j) {
        child_step_.push_back(step_of_node_[children[j]->node_num]);
        // A missing coefficient is filled with 0 so that coeff_, child_step_ and partials_ stay
        // parallel, and one offset, first, serves all three.
        coeff_.push_back(j < node.coeffs.size() ? node.coeffs[j] : 0.0);
      }
      s.children = static_cast<unsigned>(child_step_.size()) - s.first;
      // The largest child count sizes args_, so forward can gather any step's arguments without
      // allocating.
      widest = std::max<std::size_t>(widest, s.children);
      if (!computed_in_list(node)) {
        s.op = general_op;
      } else if (s.op != EXPRINFO_LINEAR) {
        // A linear sum starts at 0 whatever nd holds.
        s.nd = node.params.nd();
        if (!node.coeffs.empty()) s.c = node.coeffs[0];
      }
    }
    step_of_node_[k] = static_cast<unsigned>(steps_.size());
    steps_.push_back(s);
  }
  for (const auto& r : roots_) root_step_.push_back(step_of_node_[r->node_num]);
  value_.assign(steps_.size(), 0.0);
  args_.assign(widest, 0.0);
  partials_.assign(child_step_.size(), 0.0);
  // Must follow the sizing of both stores: forward skips constants and writes no partials for
  // sums, so it relies on these entries being there.
  write_fixed(value_, partials_);
  adjoint_.assign(steps_.size(), 0.0);
}

template <class T>
void double_evaluator::write_fixed(std::vector<T>& value, std::vector<T>& partials) const {
  // On dual numbers the conversion leaves a zero tangent, as fits constants and coefficients that
  // do not move with x.
  for (std::size_t i = variables_; i < leaves_; ++i) value[i] = T(steps_[i].c);
  for (const step& s : steps_)
    if (s.op == EXPRINFO_SUM || s.op == EXPRINFO_LINEAR)
      for (unsigned j = s.first; j < s.first + s.children; ++j) partials[j] = T(coeff_[j]);
}

template <bool Partials, class T>
void double_evaluator::forward(const std::vector<T>& x, std::vector<T>& value, std::vector<T>& args,
                               T* partials) const {
  using local_math::shifted_local;
  T* const v = value.data();
  const unsigned* const child_steps = child_step_.data();
  for (std::size_t i = 0; i < variables_; ++i) v[i] = x[steps_[i].variable];
  for (std::size_t i = leaves_; i < steps_.size(); ++i) {
    const step& s = steps_[i];
    const unsigned* const child = child_steps + s.first;
    // A child's value is read where it lies.
    auto at = [v, child](std::size_t j) -> const T& { return v[child[j]]; };
    // Partials lie by child edge, not by child: a node used twice by the same parent has two
    // entries.
    T* const d = Partials ? partials + s.first : nullptr;
    switch (s.op) {
      case EXPRINFO_SUM:
      case EXPRINFO_LINEAR:
        // Only the value is computed, since write_fixed has already stored the coefficients as
        // partials.
        v[i] = node_value::sum_fold(T(s.nd), coeff_.data() + s.first, s.children, at);
        break;
      case EXPRINFO_PROD: {
        auto product = [&](std::size_t k) {
          v[i] = node_value::product_fold(T(s.nd), k, at);
          if constexpr (Partials) local_math::product_partials(s.nd, k, at, d);
        };
        // Most products have two factors; with their number known the
        // loops unroll.
        if (s.children == 2)
          product(2);
        else
          product(s.children);
        break;
      }
      case EXPRINFO_DIV:
        v[i] = node_value::quotient_fold(T(s.nd), s.children, at);
        if constexpr (Partials) local_math::quotient_partials(s.nd, s.children, at, v[i], d);
        break;
      case EXPRINFO_SQUARE: v[i] = shifted_local<EXPRINFO_SQUARE>(s.c, s.nd, at(0), d); break;
      case EXPRINFO_SQRT: v[i] = shifted_local<EXPRINFO_SQRT>(s.c, s.nd, at(0), d); break;
      case EXPRINFO_ABS: v[i] = shifted_local<EXPRINFO_ABS>(s.c, s.nd, at(0), d); break;
      case EXPRINFO_EXP: v[i] = shifted_local<EXPRINFO_EXP>(s.c, s.nd, at(0), d); break;
      case EXPRINFO_LOG: v[i] = shifted_local<EXPRINFO_LOG>(s.c, s.nd, at(0), d); break;
      case EXPRINFO_SIN: v[i] = shifted_local<EXPRINFO_SIN>(s.c, s.nd, at(0), d); break;
      case EXPRINFO_COS: v[i] = shifted_local<EXPRINFO_COS>(s.c, s.nd, at(0), d); break;
      default: {
        // One child's value is passed where it lies; several are gathered.
        const T* in = args.data();
        if (s.children == 1)
          in = &v[child[0]];
        else
          for (unsigned j = 0; j < s.children; ++j) args[j] = v[child[j]];
        v[i] = local_math::local_eval(*s.node, std::span<const T>(in, s.children), d);
      }
    }
  }
}

// In reverse order every parent is handled before its children, so a step's adjoint is complete
// when it is passed on. For x*y at (3, 5) with root adjoint 2, the partials 5 and 3 give x 10 and
// y 6.
template <class T>
void double_evaluator::backward(const std::vector<unsigned>& order, std::vector<T>& adjoint,
                                const std::vector<T>& partials, std::vector<T>* variables) const {
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    const step& s = steps_[*it];
    const T a = adjoint[*it];
    adjoint[*it] = T(0.0);  // leaves the store clean for the next sweep
    if (s.op == EXPRINFO_VARIABLE) {
      if (variables) (*variables)[s.variable] += a;
      continue;
    }
    const unsigned* child = child_step_.data() + s.first;
    // Adding, not assigning, collects the contributions of all edges into a shared child: x*x at 3
    // brings 3 twice, which makes 6.
    for (unsigned j = 0; j < s.children; ++j) adjoint[child[j]] += a * partials[s.first + j];
  }
}

bool double_evaluator::evaluate(const std::vector<double>& x, bool with_partials) {
  if (model_.graph_version() != laid_out_for_) lay_out();
  if (with_partials)
    forward<true>(x, value_, args_, partials_.data());
  else
    forward<false>(x, value_, args_, static_cast<double*>(nullptr));
  // Only roots are tested; an infinite value further down does not fail the evaluation if the
  // roots come out finite.
  for (unsigned s : root_step_)
    if (!std::isfinite(value_[s])) return false;
  return true;
}

std::vector<unsigned>& double_evaluator::gradient_order(std::size_t r) {
  std::vector<unsigned>& order = root_order_[r];
  // An empty order means not made yet. The orderer is shared by all roots and delivers node
  // numbers, which are translated to step numbers in place because backward indexes by step.
  if (order.empty()) {
    if (!orderer_) orderer_.emplace(model_);
    order = orderer_->below(*roots_[r]);
    for (unsigned& k : order) k = step_of_node_[k];
  }
  return order;
}

void double_evaluator::add_gradient(std::size_t r, double weight, std::vector<double>& g) {
  // Plain assignment is enough: one root is seeded at a time, and the previous sweep set every
  // adjoint it visited back to 0.
  adjoint_[root_step_[r]] = weight;
  backward(gradient_order(r), adjoint_, partials_, &g);
}

void double_evaluator::prepare_gradients() {
  // The layout has to be current first, since a later lay_out would discard the orders made here.
  if (model_.graph_version() != laid_out_for_) lay_out();
  for (std::size_t r = 0; r < roots_.size(); ++r) gradient_order(r);
}

void double_evaluator::hessian_vector(const std::vector<double>& x, const std::vector<double>& weights,
                                      const std::vector<double>& dir, std::vector<double>& hv) {
  if (model_.graph_version() != laid_out_for_) lay_out();
  // The stores are made on the first call after a layout and then reused. The step list is itself
  // children first, so counting through it gives one order that covers all roots.
  if (dual_value_.empty()) {
    all_steps_.resize(steps_.size());
    std::iota(all_steps_.begin(), all_steps_.end(), 0u);
    dual_value_.assign(steps_.size(), dual());
    dual_adjoint_.assign(steps_.size(), dual());
    dual_args_.assign(args_.size(), dual());
    dual_partials_.assign(partials_.size(), dual());
    write_fixed(dual_value_, dual_partials_);
  }
  std::vector<dual> xd(x.size());
  // Each variable carries its component of dir as tangent, so every value and partial also gets
  // its derivative along dir.
  for (std::size_t i = 0; i < x.size(); ++i) xd[i] = dual(x[i], dir[i]);
  forward<true>(xd, dual_value_, dual_args_, dual_partials_.data());
  // Roots may share a step, so their weights add up there. One backward sweep then handles the
  // weighted sum of all roots.
  for (std::size_t r = 0; r < roots_.size(); ++r) dual_adjoint_[root_step_[r]] += dual(weights[r]);
  std::vector<dual> out(x.size());
  backward(all_steps_, dual_adjoint_, dual_partials_, &out);
  hv.assign(x.size(), 0.0);
  // The value part of out is the weighted gradient, and the tangent part is its change along dir.
  // For x*x at 3 with dir 1 and weight 1, the two edges bring (3, 1) each, so out is (6, 2) and hv
  // is 2.
  for (std::size_t i = 0; i < x.size(); ++i) hv[i] = out[i].t;
}

}  // namespace zeph
