#pragma once
// A forward walk laid out once: the nodes below a start node, each once and
// every child before its parents, with the places of each node's children's
// results. Walking the list computes every node from its children's results
// as the recursive walk does, without recursion, evaluator copies or memo
// look-ups, and with the checks of each node's kind, arity and parameters
// made here, once, instead of at every visit.
//
// An order is usable only for graphs where walking every node once in this
// order does exactly what the recursive walk does: no node whose evaluator
// might stop walking its children early (the truth kinds), call out to user
// code, or refuse the node. Otherwise it is marked unusable and the
// recursive walk runs as before, so that results, refusals and every side
// effect stay those of the recursive walk.

#include <cstddef>
#include <utility>
#include <vector>

#include "platform/core/model.hpp"

namespace zeph {

struct flat_order {
  enum class step_kind : unsigned char {
    combine,   // the node combines its children's results, one at a time
    leaf,      // a variable or constant: its only child is the graph's exit
    in_place,  // a linear form, read from its row; its children are not walked
  };
  struct step {
    expression_node const* node;
    unsigned first_input;  // the children's result places: inputs[first_input + k]
    step_kind kind;
  };

  expression_node const* start = nullptr;
  std::vector<step> steps;
  std::vector<unsigned> inputs;
  // The place of the walk's result: the start node's, or the last top-level
  // child's for a start without parents (the graph's entry).
  unsigned result = 0;
  // An order below several starts (each with parents) holds every node
  // below any of them once; here is the place of each start's result.
  std::vector<unsigned> root_results;
  // A box must hold at least this many variable ranges.
  std::size_t variables_read = 0;
  bool usable = false;
};

// Whether an evaluator computes a node's kind from its children's results
// exactly as its recursive walk would (see above).
using flat_node_test = bool (*)(expression_node const&);

// Makes the orders of one model's graph as it stands. Its marks are kept
// from order to order, so that each order costs the size of its own part of
// the graph, not the whole graph: a large model has an order per constraint.
class flat_order_builder {
public:
  explicit flat_order_builder(model const& m);
  // The order below start; nodes that `computes` refuses make it unusable.
  flat_order build(expression_node const& start, flat_node_test computes);
  // One order below all of starts, which must all have parents; a node
  // below several of them is computed once.
  flat_order build(std::vector<expression_node const*> const& starts, flat_node_test computes);

private:
  void begin_order();
  bool add(expression_node const& n, flat_order& order, flat_node_test computes);
  bool enter(expression_node const& n);
  bool finish(expression_node const& n, flat_order& order, flat_node_test computes);
  bool note_linear_form(expression_node const& n, flat_order& order);
  bool seen(expression_node const& n) const { return stamp_[n.node_num] == current_; }
  bool finished(expression_node const& n) const { return seen(n) && place_[n.node_num] != 0; }
  unsigned place(expression_node const& n) const { return place_[n.node_num] - 1; }

  model const& m_;
  // A node is seen in the current order when its stamp is current_; its
  // place is then 1 + its step, or 0 while it is still open.
  std::vector<unsigned> stamp_, place_;
  unsigned current_ = 0;
  std::vector<std::pair<expression_node const*, std::size_t>> stack_;
};

// One order, with marks made for it alone.
flat_order build_flat_order(model const& m, expression_node const& start, flat_node_test computes);

}  // namespace zeph
