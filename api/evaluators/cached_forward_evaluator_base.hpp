/*
 * Routes the coarse walk operations to finer hooks that a concrete evaluator overrides. Before a
 * node's children, preorder either restores the node from the cache or initializes it; collect
 * then hands each child's result to update, and postorder runs calculate before cleanup. The value
 * is read last, through calculate_value, whose flag tells vvalue from value.
 */
#pragma once
// Forward evaluators compute a node's result from its children's results:
// the children are walked first and each child's result is handed up.

#include "api/evaluators/evaluator_base.hpp"

namespace zeph {

template <class State, class Node, class Ret, class Walker>
class cached_forward_evaluator_base
    : public cached_evaluator_base<State, Node, Ret, Walker> {
  using base = cached_evaluator_base<State, Node, Ret, Walker>;

public:
  static constexpr bool walks_forward = true;

  Ret vvalue() override { return calculate_value(true); }
  Ret value() override { return calculate_value(false); }
  int vcollect(Ret const& r) override { return update(r); }
  int collect(Node const& n, Ret const& r) override { return update(n, r); }
  void postorder(Node const& n) override {
    calculate(n);
    cleanup(n);
  }
  int preorder(Node const& n) override {
    if (is_cached(n)) {
      retrieve_from_cache(n);
      return 0;
    }
    return initialize(n);
  }
  // The default looks only at whether a variable below the node is marked as changed, not at
  // whether a result was ever stored.
  virtual bool is_cached(Node const& n) { return this->variable_test(n); }
  virtual void initialize() {}
  virtual int initialize(Node const&) { return 1; }
  virtual void calculate(Node const&) {}
  virtual void retrieve_from_cache(Node const&) {}
  virtual void cleanup(Node const&) {}
  virtual int update(Node const&, Ret const&) { return 0; }
  virtual int update(Ret const&) { return 0; }
  virtual Ret calculate_value(bool) { return Ret(); }

protected:
  using base::base;
};

}  // namespace zeph
