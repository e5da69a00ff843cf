/*
 * Answers the "info" service with five vectors of counts read from the work node's model. The
 * request handler classifies every node once, then passes that table to the objective and
 * constraint counters, which look classes up by node number. The other counters need only the
 * model itself. Nothing here changes the model, and each call counts afresh.
 */
#include "platform/services/structure_info.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "api/exceptions.hpp"
#include "platform/core/sparsity.hpp"
#include "platform/services/expression_classes.hpp"

namespace zeph_im {

using zeph::algebraic_class;

const zeph::expression_node* objective_node(const zeph::model& m) {
  // A factor of 0 means no objective even if a node is set, so callers need test only for null.
  if (m.objective_factor() == 0 || m.objective().empty()) return nullptr;
  return &*m.objective();
}

const zeph::model& engine_model(const zeph::inference_engine& engine) {
  // Two dereferences: the engine holds a pointer to the handle of its work node. The reference
  // returned below is into the node's own copy of the model, not a new one.
  const zeph::work_node& node = **engine.wnode;
  if (!node.model_handle || !node.model_handle->get_local_copy())
    throw zeph::inference_engine_exception(engine.name + ": the work node has no model!");
  return *node.model_handle->get_local_copy();
}

namespace {

// The node's variables among the first nvars, read from its own set: the
// cost follows the node's variables, not the model's.
std::vector<unsigned> variables_of(const zeph::expression_node& n, unsigned nvars) {
  std::vector<unsigned> v = n.var_indicator.variables();
  // The search needs the numbers in ascending order; it cuts the tail from nvars on, so {0, 2, 7}
  // with nvars 5 gives {0, 2}.
  v.erase(std::lower_bound(v.begin(), v.end(), nvars), v.end());
  return v;
}

// Offset of the class among the five per-class positions.
unsigned class_slot(algebraic_class c) {
  switch (c) {
    // Constants share the linear slot, so a constraint without variables is counted as linear as
    // well as in its own position 9.
    case algebraic_class::constant: case algebraic_class::linear: return 0;
    case algebraic_class::quadratic: return 1;
    case algebraic_class::polynomial: return 2;
    case algebraic_class::rational: return 3;
    default: return 4;
  }
}

std::vector<unsigned> node_counts(const zeph::model& m) {
  std::vector<unsigned> v{m.number_of_nodes(), 0, 0, 0};
  for (unsigned k = 0; k < m.number_of_nodes(); ++k) {
    const int t = m.node(k).function_type;
    if (t == zeph::EXPRINFO_VARIABLE) ++v[1];
    else if (t == zeph::EXPRINFO_CONSTANT) ++v[2];
    else if (t != zeph::EXPRINFO_GHOST) ++v[3];
  }
  return v;
}

std::vector<unsigned> variable_counts(const zeph::model& m) {
  std::vector<unsigned> v{m.number_of_variables(), 0, 0, 0};
  for (unsigned i = 0; i < m.number_of_variables(); ++i) {
    const zeph::expression_node& x = *m.var(i);
    const bool lo = std::isfinite(x.bounds.inf()), hi = std::isfinite(x.bounds.sup());
    if (x.is(zeph::ex_integer)) ++v[1];
    // A variable with exactly one finite bound is in neither count.
    if (lo && hi) ++v[2];
    if (!lo && !hi) ++v[3];
  }
  return v;
}

std::vector<unsigned> objective_counts(const zeph::model& m, const std::vector<algebraic_class>& classes) {
  std::vector<unsigned> v(16, 0);
  const zeph::expression_node* o = objective_node(m);
  if (!o) return v;
  v[0] = 1;
  for (unsigned i : variables_of(*o, m.number_of_variables())) {
    ++v[1];
    const zeph::interval b = m.var(i)->bounds;
    if (b.inf() == b.sup()) ++v[2];
  }
  const algebraic_class c = classes[o->node_num];
  v[3] = c == algebraic_class::constant ? 1 : 0;
  // Slot 4 (other) has no position in this vector: such an objective leaves 12 to 15 all zero. A
  // quadratic one, slot 1, sets position 13.
  if (class_slot(c) < 4) v[12 + class_slot(c)] = 1;
  return v;
}

std::vector<unsigned> constraint_counts(const zeph::model& m, const std::vector<algebraic_class>& classes) {
  std::vector<unsigned> v(19, 0);
  for (const auto& w : m.constraints()) {
    const zeph::expression_node& n = *w;
    const zeph::interval r = n.bounds;
    const bool equality = r.inf() == r.sup();
    const bool bound = zeph::is_variable_bound(n);
    ++v[0];
    ++v[equality ? 1 : 2];
    if (bound) ++v[equality ? 3 : 13];
    // Adds the class slot to the start of the equality or inequality group. A two-sided quadratic
    // inequality in two variables raises positions 0, 2, 15 and 12.
    v[(equality ? 4 : 14) + class_slot(classes[n.node_num])] += 1;
    if (classes[n.node_num] == algebraic_class::constant) ++v[9];
    if (n.is(zeph::ex_linear)) ++v[10];
    if (!equality) ++v[std::isfinite(r.inf()) && std::isfinite(r.sup()) ? 12 : 11];
  }
  return v;
}

std::vector<unsigned> derivative_counts(const zeph::model& m) {
  const unsigned nvars = m.number_of_variables();
  unsigned gradient = 0;
  // One gradient entry per variable and function: an objective in 3 variables and a non-bound
  // constraint in 2 give 5, even where they share variables.
  if (const zeph::expression_node* o = objective_node(m)) gradient += static_cast<unsigned>(variables_of(*o, nvars).size());
  for (const auto& w : m.constraints())
    if (!zeph::is_variable_bound(*w)) gradient += static_cast<unsigned>(variables_of(*w, nvars).size());
  std::vector<unsigned> rows, cols;
  zeph::sparsity(m, rows, cols, objective_node(m) != nullptr, false, 0, true);
  // The pattern comes as parallel row and column lists, so the length of either is the number of
  // non-zeros.
  return {gradient, static_cast<unsigned>(rows.size())};
}

}  // namespace

structure_info::structure_info(gptr<zeph::work_node> const& node) : inference_engine(node, "Structure Info") {}

zeph::ie_return_type structure_info::infer(zeph::control_data const& data) {
  if (!data.check_service("info")) throw zeph::inference_engine_exception(name + ": unknown service!");
  const zeph::model& m = engine_model(*this);
  const std::vector<algebraic_class> classes = zeph::algebraic_classes(m);
  zeph::ie_return_type answer("SUCCESS", 0);
  answer.set_information("nodes", node_counts(m), false);
  answer.set_information("variables", variable_counts(m), false);
  answer.set_information("objectives", objective_counts(m, classes), false);
  answer.set_information("constraints", constraint_counts(m, classes), false);
  answer.set_information("derivatives", derivative_counts(m), false);
  return answer;
}

}  // namespace zeph_im
