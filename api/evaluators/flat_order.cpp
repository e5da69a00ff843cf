#include "api/evaluators/flat_order.hpp"

#include <algorithm>
#include <utility>

#include "api/evaluators/linear_form.hpp"
#include "api/exceptions.hpp"

namespace zeph {
namespace {

bool childless(expression_node const& n) { return n.child_nodes().empty(); }

class order_builder {
public:
  order_builder(model const& m, flat_node_test computes)
      : m_(m), computes_(computes), place_(m.number_of_nodes(), 0), open_(m.number_of_nodes(), 0) {}

  // Appends the steps below n (n included); false when the order cannot be
  // walked flat.
  bool add(expression_node const& n, flat_order& order) {
    if (place_of(n) != 0) return true;  // below an earlier start
    if (!enter(n)) return false;
    while (!stack_.empty()) {
      auto& [node, next] = stack_.back();
      if (stays_leaf(*node) || next == node->child_nodes().size()) {
        if (!finish(*node, order)) return false;
        stack_.pop_back();
        continue;
      }
      expression_node const& child = *node->child_nodes()[next++];
      if (place_of(child) != 0) continue;  // finished on an earlier path
      // A childless node answers a recursive walk with whatever its parent
      // holds at that moment: no fixed order gives that.
      if (childless(child) || !enter(child)) return false;
    }
    return true;
  }

  unsigned place(expression_node const& n) const { return place_[n.node_num] - 1; }

private:
  static bool stays_leaf(expression_node const& n) {
    return n.function_type == EXPRINFO_VARIABLE || n.function_type == EXPRINFO_CONSTANT ||
           n.function_type == EXPRINFO_LIN;
  }

  unsigned place_of(expression_node const& n) const {
    return n.node_num < place_.size() ? place_[n.node_num] : 0;
  }

  bool enter(expression_node const& n) {
    // A node of another model, or one already open below itself (a cycle).
    if (n.node_num >= place_.size() || &m_.node(n.node_num) != &n || open_[n.node_num]) return false;
    open_[n.node_num] = 1;
    stack_.emplace_back(&n, 0);
    return true;
  }

  bool finish(expression_node const& n, flat_order& order) {
    flat_order::step s{&n, static_cast<unsigned>(order.inputs.size()), flat_order::step_kind::combine};
    if (n.function_type == EXPRINFO_LIN) {
      if (!note_linear_form(n, order)) return false;
      s.kind = flat_order::step_kind::in_place;
    } else if (!computes_(n)) {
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
    open_[n.node_num] = 0;
    return true;
  }

  // A linear form reads the ranges of its row's variables.
  bool note_linear_form(expression_node const& n, flat_order& order) {
    try {
      for_each_linear_entry(m_, n.params.nn(), [&order](int j, double) {
        order.variables_read = std::max(order.variables_read, static_cast<std::size_t>(j) + 1);
      });
    } catch (api_exception const&) {
      return false;  // no such row: the recursive walk reports it
    }
    return true;
  }

  model const& m_;
  flat_node_test computes_;
  std::vector<unsigned> place_;  // 1 + the step of a finished node, else 0
  std::vector<char> open_;
  std::vector<std::pair<expression_node const*, std::size_t>> stack_;
};

}  // namespace

flat_order build_flat_order(model const& m, expression_node const& start, flat_node_test computes) {
  flat_order order;
  order.start = &start;
  if (childless(start)) return order;
  order_builder b(m, computes);
  if (!start.parent_nodes().empty()) {
    if (!b.add(start, order)) return order;
    order.result = b.place(start);
  } else {
    // The entry: every top-level child in turn, the last one's result.
    for (expression_node const* c : start.child_nodes())
      if (childless(*c) || !b.add(*c, order)) return order;
    order.result = b.place(*start.child_nodes().back());
  }
  order.usable = true;
  return order;
}

}  // namespace zeph
