#pragma once
// Root of every evaluator: the operations a generic graph walk may call.
// Concrete evaluators are always driven through the short-cut walks, which
// call the finer operations of the cached bases directly; the coarse ones
// here (value, collect, preorder, postorder) serve generic walks.

#include "api/evaluators/variable_test.hpp"

namespace zeph {

template <class State, class Node, class Ret, class Walker>
class _evaluator_base {
public:
  using return_value = Ret;
  using state_type = State;
  using node_type = Node;
  using walker_type = Walker;

  virtual ~_evaluator_base() = default;

  virtual Ret vvalue() { return Ret(); }
  virtual Ret value() { return Ret(); }
  virtual int vcollect(Ret const&) { return 0; }
  virtual int collect(Node const&, Ret const&) { return 0; }
  virtual void postorder(Node const&) {}
  virtual Walker short_cut_to(Node const&) = 0;

protected:
  _evaluator_base() = default;
  _evaluator_base(_evaluator_base const&) = default;
  _evaluator_base& operator=(_evaluator_base const&) = default;
};

template <class State, class Node, class Ret, class Walker>
class cached_evaluator_base : public _evaluator_base<State, Node, Ret, Walker> {
public:
  Walker short_cut_to(Node const&) override { return Walker(); }
  virtual int preorder(Node const&) { return 1; }

  State eval_data{};
  // Variables whose ranges changed since the caches were filled; null means
  // "nothing is known to have changed".
  variable_indicator const* changed_vars = nullptr;

protected:
  cached_evaluator_base() = default;
  cached_evaluator_base(State const& s, variable_indicator const* changed)
      : eval_data(s), changed_vars(changed) {}

  // True when no variable below `n` is marked in `changed_vars`.
  bool variable_test(Node const& n) const {
    return no_changed_variable(n.var_indicator, changed_vars);
  }
};

}  // namespace zeph
