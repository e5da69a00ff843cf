#include "api/evaluators/flat_order.hpp"

#include <algorithm>

#include "api/evaluators/linear_form.hpp"
#include "api/exceptions.hpp"

namespace zeph {
namespace {

bool childless(expression_node const& n) { return n.child_nodes().empty(); }

bool stays_leaf(expression_node const& n) {
  return n.function_type == EXPRINFO_VARIABLE || n.function_type == EXPRINFO_CONSTANT ||
         n.function_type == EXPRINFO_LIN;
}

}  // namespace

flat_order_builder::flat_order_builder(model const& m)
    : m_(m), stamp_(m.number_of_nodes(), 0), place_(m.number_of_nodes(), 0) {}

void flat_order_builder::begin_order() {
  if (++current_ == 0) {  // the stamps wrapped: forget every mark explicitly
    std::fill(stamp_.begin(), stamp_.end(), 0u);
    current_ = 1;
  }
  stack_.clear();
}

flat_order flat_order_builder::build(expression_node const& start, flat_node_test computes) {
  begin_order();
  flat_order order;
  order.start = &start;
  if (childless(start)) return order;
  if (!start.parent_nodes().empty()) {
    if (!add(start, order, computes)) return order;
    order.result = place(start);
  } else {
    // The entry: every top-level child in turn, the last one's result.
    for (expression_node const* c : start.child_nodes())
      if (!add(*c, order, computes)) return order;
    order.result = place(*start.child_nodes().back());
  }
  order.usable = true;
  return order;
}

flat_order flat_order_builder::build(std::vector<expression_node const*> const& starts,
                                     flat_node_test computes) {
  begin_order();
  flat_order order;
  if (starts.empty()) return order;
  order.start = starts.front();
  for (expression_node const* s : starts) {
    // The entry's result is its last child's: a start of its own, if wanted.
    if (childless(*s) || s->parent_nodes().empty()) return order;
    if (!add(*s, order, computes)) return order;
    order.root_results.push_back(place(*s));
  }
  order.usable = true;
  return order;
}

// Appends the steps below n (n included); false when the order cannot be
// walked flat.
bool flat_order_builder::add(expression_node const& n, flat_order& order, flat_node_test computes) {
  if (!enter(n)) return false;
  if (finished(n)) return true;  // below an earlier top-level child
  while (!stack_.empty()) {
    auto& [node, next] = stack_.back();
    if (stays_leaf(*node) || next == node->child_nodes().size()) {
      if (!finish(*node, order, computes)) return false;
      stack_.pop_back();
      continue;
    }
    expression_node const& child = *node->child_nodes()[next++];
    if (!enter(child)) return false;
  }
  return true;
}

// Opens n unless it was seen before; false for a node of another model, a
// node open below itself (a cycle), and a childless node, which answers a
// recursive walk with whatever its parent holds at that moment.
bool flat_order_builder::enter(expression_node const& n) {
  if (n.node_num >= stamp_.size() || &m_.node(n.node_num) != &n) return false;
  if (seen(n)) return finished(n);
  if (childless(n)) return false;
  stamp_[n.node_num] = current_;
  place_[n.node_num] = 0;
  stack_.emplace_back(&n, 0);
  return true;
}

bool flat_order_builder::finish(expression_node const& n, flat_order& order, flat_node_test computes) {
  flat_order::step s{&n, static_cast<unsigned>(order.inputs.size()), flat_order::step_kind::combine};
  if (n.function_type == EXPRINFO_LIN) {
    if (!note_linear_form(n, order)) return false;
    s.kind = flat_order::step_kind::in_place;
  } else if (!computes(n)) {
    return false;
  } else if (n.function_type == EXPRINFO_VARIABLE || n.function_type == EXPRINFO_CONSTANT) {
    if (n.child_nodes().size() != 1 || !childless(*n.child_nodes()[0])) return false;
    if (n.function_type == EXPRINFO_VARIABLE)
      order.variables_read = std::max(order.variables_read, static_cast<std::size_t>(n.params.nn()) + 1);
    s.kind = flat_order::step_kind::leaf;
  } else {
    for (expression_node const* c : n.child_nodes()) order.inputs.push_back(place(*c));
  }
  order.steps.push_back(s);
  place_[n.node_num] = static_cast<unsigned>(order.steps.size());
  return true;
}

// A linear form reads the ranges of its row's variables.
bool flat_order_builder::note_linear_form(expression_node const& n, flat_order& order) {
  try {
    for_each_linear_entry(m_, n.params.nn(), [&order](int j, double) {
      order.variables_read = std::max(order.variables_read, static_cast<std::size_t>(j) + 1);
    });
  } catch (api_exception const&) {
    return false;  // no such row: the recursive walk reports it
  }
  return true;
}

flat_order build_flat_order(model const& m, expression_node const& start, flat_node_test computes) {
  return flat_order_builder(m).build(start, computes);
}

}  // namespace zeph
