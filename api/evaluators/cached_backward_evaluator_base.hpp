#pragma once
// Backward evaluators push information from a node down to its children: the
// node decides before its children are walked whether to descend, and the
// children's results only signal completion.

#include "api/evaluators/evaluator_base.hpp"

namespace zeph {

template <class State, class Node, class Ret, class Walker>
class cached_backward_evaluator_base
    : public cached_evaluator_base<State, Node, Ret, Walker> {
  using base = cached_evaluator_base<State, Node, Ret, Walker>;

public:
  static constexpr bool walks_forward = false;

  Ret vvalue() override { return calculate_value(true); }
  Ret value() override { return calculate_value(false); }
  int vcollect(Ret const& r) override { return update(r); }
  int collect(Node const& n, Ret const& r) override { return update(n, r); }
  void postorder(Node const& n) override { cleanup(n); }
  int preorder(Node const& n) override {
    if (is_cached(n)) {
      retrieve_from_cache(n);
      return 0;
    }
    return calculate(n);
  }
  virtual bool is_cached(Node const& n) { return this->variable_test(n); }
  virtual void initialize() {}
  virtual int calculate(Node const&) { return 1; }
  virtual void cleanup(Node const&) {}
  virtual void retrieve_from_cache(Node const&) {}
  virtual int update(Ret const&) { return 0; }
  virtual int update(Node const&, Ret const&) { return 0; }
  virtual Ret calculate_value(bool) { return Ret(); }

protected:
  using base::base;
};

}  // namespace zeph
