#pragma once

#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/load_poll.hpp"
#include "platform/core/model.hpp"

namespace zeph::gams {

// constant + sum of coefficient * node: the shape every expression of a
// problem file is carried in until an operator needs it as one node, so that
// sums, negations and constant factors end up as coefficients of one sum
// node instead of chains of nodes. A term whose node is not defined
// everywhere stays when its coefficient becomes 0 (cancelled, or multiplied
// by 0): the expression has no value where that node has none.
struct affine {
  double constant = 0.0;
  std::vector<std::pair<double, model::walker>> terms;

  bool is_constant() const { return terms.empty(); }
  // One term, no constant: the expression is coefficient * node.
  bool is_scaled_node() const { return terms.size() == 1 && constant == 0.0; }
};

// Results of double arithmetic that are exact, none when rounding would
// change the value: a rounded constant would make the model differ from the
// problem, so such constants stay separate nodes instead.
std::optional<double> exact_sum(double a, double b);
std::optional<double> exact_product(double a, double b);
std::optional<double> exact_quotient(double a, double b);

// Arithmetic on affine forms over one model, and their conversion to nodes.
class affine_algebra {
 public:
  // A poll, when given, counts each term merged or copied: one sum over a
  // whole file's terms takes tenths of a second.
  explicit affine_algebra(model& m, load_poll* poll = nullptr) : model_(m), poll_(poll) {}

  model& target() { return model_; }

  affine constant(double v) const { return affine{v, {}}; }
  affine node(model::walker w) const { return affine{0.0, {{1.0, w}}}; }
  // The problem's variable whose node is v: the node plus its anchor.
  affine variable(model::walker v) const { return affine{model_.anchor(v->params.nn()), {{1.0, v}}}; }

  affine add(affine a, const affine& b) { return sum({std::move(a), b}); }
  // All forms added up; terms over the same node merge, and terms over
  // constant nodes join the constant, where that is exact.
  affine sum(std::vector<affine> parts);
  // k * a; for k = 0 the terms whose nodes have a restricted domain stay
  // with coefficient 0.
  affine scale(const affine& a, double k);
  affine negate(const affine& a) { return scale(a, -1.0); }

  // Whether the node or a node below it is not defined everywhere (the
  // kind list is in the definition).
  bool has_restricted_domain(const expression_node& n);

  // The form as one node: a constant node, the node itself, or a sum node.
  model::walker materialize(const affine& a);
  // The form as coefficient * node, with the constant folded into a node
  // when there is one.
  std::pair<double, model::walker> scaled_node(const affine& a);

  // The form as c * x + offset, the operand shape of the kinds with an
  // offset parameter.
  struct offset_operand {
    double c;
    model::walker x;
    double offset;
  };
  offset_operand split_offset(const affine& a);
  // kind(c * x + offset) for the one-argument kinds that take an offset.
  affine offset_unary(int kind, const affine& arg);
  // kind over the given operands as c_i * x_i (whole operands for the
  // kinds that ignore coefficients), with the given parameters.
  affine apply(int kind, const std::vector<affine>& operands, const basic_alltype& params = {});

 private:
  void tick() {
    if (poll_ != nullptr) poll_->tick();
  }

  model& model_;
  load_poll* poll_;
  std::unordered_map<const expression_node*, bool> restricted_;
};

}  // namespace zeph::gams
