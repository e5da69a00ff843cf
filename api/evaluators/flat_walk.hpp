#pragma once
// Drives a forward evaluator through a flat order (flat_order.hpp) instead of
// the recursive walk. The orders are kept per thread and evaluator for the
// models walked last, one per start node, and made again when the model's
// graph has changed since.
//
// The evaluator computes each node with the same operations the recursive
// walk calls, in the same sequence for that node: `start_node` (its
// `initialize` without the checks the order has made), one `update` per
// child result (or one for a leaf, whose only child is the exit), then
// `calculate`, `cleanup` and `calculate_value` (or `store_result`, which
// stores the same result in a slot kept from the last walk); a linear form is
// read by `retrieve_from_cache` instead. Each node is computed once, from its
// children's results, which the order keeps by place.

#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "api/evaluators/flat_order.hpp"
#include "api/evaluators/per_model_store.hpp"

namespace zeph {

template <class Result>
struct flat_plan {
  flat_order order;
  std::vector<Result> results;  // one per step, kept from walk to walk
  bool busy = false;            // a walk over this plan is running
};

namespace detail {

template <class Result>
class flat_plan_store {
public:
  flat_plan<Result>& plan(model const& m, expression_node const& start, flat_node_test computes) {
    model_plans& e = models_.of(m);
    auto& p = e.by_start[start.node_num];
    if (!p || p->order.start != &start) {
      p = std::make_unique<flat_plan<Result>>();
      p->order = e.builder->build(start, computes);
    }
    return *p;
  }

  flat_plan<Result>& plan(model const& m, std::vector<expression_node const*> const& starts,
                          flat_node_test computes) {
    model_plans& e = models_.of(m);
    auto& p = e.by_starts[starts];
    if (!p) {
      p = std::make_unique<flat_plan<Result>>();
      p->order = e.builder->build(starts, computes);
    }
    return *p;
  }

private:
  struct model_plans {
    explicit model_plans(model const& m) : builder(std::make_unique<flat_order_builder>(m)) {}
    std::unique_ptr<flat_order_builder> builder;
    std::unordered_map<unsigned, std::unique_ptr<flat_plan<Result>>> by_start;
    std::map<std::vector<expression_node const*>, std::unique_ptr<flat_plan<Result>>> by_starts;
  };

  per_model_store<model_plans> models_;
};

}  // namespace detail

namespace detail {

// One store of plans per thread and evaluator.
template <class Evaluator>
flat_plan_store<typename Evaluator::return_value>& store_of() {
  thread_local flat_plan_store<typename Evaluator::return_value> store;
  return store;
}

// Computes the steps of p's order that next() names, each result into its
// place; the other steps keep the result of the last walk. next() gives step
// numbers in ascending order, then one past the last step. A caller that
// keeps a plan of its own may pass over the steps whose inputs (and, for a
// leaf or linear form, whose variables) are those of its last walk: a step's
// result depends on nothing else.
template <class Evaluator, class Result, class Next>
void walk_listed_steps(Evaluator& f, flat_plan<Result>& p, Next next) {
  flat_order const& order = p.order;
  struct release {
    bool& busy;
    ~release() { busy = false; }
  };
  p.busy = true;
  release const guard{p.busy};
  p.results.resize(order.steps.size());
  for (std::size_t i = next(); i < order.steps.size(); i = next()) {
    flat_order::step const& s = order.steps[i];
    expression_node const& n = *s.node;
    if (s.kind == flat_order::step_kind::in_place) {
      f.retrieve_from_cache(n);
    } else {
      f.start_node(n);
      if (s.kind == flat_order::step_kind::leaf) {
        f.update(n, Result());
      } else {
        unsigned const* const in = order.inputs.data() + s.first_input;
        bool all = false;
        if constexpr (requires { f.update_all(n, p.results.data(), in); }) all = f.update_all(n, p.results.data(), in);
        if (!all)
          for (unsigned k = 0; k < n.n_children; ++k) f.update(n, p.results[in[k]]);
      }
    }
    f.calculate(n);
    f.cleanup(n);
    if constexpr (requires { f.store_result(p.results[i]); })
      f.store_result(p.results[i]);
    else
      p.results[i] = f.calculate_value(false);
  }
}

// Computes every step of p's order, each result into its place.
template <class Evaluator, class Result>
void walk_steps(Evaluator& f, flat_plan<Result>& p) {
  std::size_t i = 0;
  walk_listed_steps(f, p, [&i] { return i++; });
}

// The evaluator's plan of start (a node, or a list of them) in m.
template <class Evaluator, class Start>
flat_plan<typename Evaluator::return_value>& plan_of(model const& m, Start const& start) {
  return store_of<Evaluator>().plan(m, start, &Evaluator::computes_flat);
}

template <class Result>
bool walkable(flat_plan<Result> const& p, std::size_t box_size) {
  return p.order.usable && !p.busy && box_size >= p.order.variables_read;
}

}  // namespace detail

// The walk from w over a flat order, or nothing when the order does not
// apply (the graph below w holds a node the order refuses, the box is
// shorter than the variables read, or the same order is being walked
// already); the caller then walks recursively.
template <class Evaluator>
std::optional<typename Evaluator::return_value> walk_flat(Evaluator& f, model const& m,
                                                          model::walker const& w,
                                                          std::size_t box_size) {
  if (w.empty()) return std::nullopt;
  auto& p = detail::plan_of<Evaluator>(m, *w);
  if (!detail::walkable(p, box_size)) return std::nullopt;
  detail::walk_steps(f, p);
  return p.results[p.order.result];
}

// The results of the walks from each of roots, over one flat order below
// them all, so that a node below several roots is computed once; or nothing
// when such an order does not apply (as above, or a root is the graph's
// entry or childless), and the caller walks each root on its own. A node's
// result depends only on its children's, so each root's result is the one
// its own walk gives.
template <class Evaluator>
std::optional<std::vector<typename Evaluator::return_value>> walk_flat_roots(
    Evaluator& f, model const& m, std::vector<model::walker> const& roots, std::size_t box_size) {
  std::vector<expression_node const*> starts;
  starts.reserve(roots.size());
  for (model::walker const& w : roots) {
    if (w.empty()) return std::nullopt;
    starts.push_back(&*w);
  }
  auto& p = detail::plan_of<Evaluator>(m, starts);
  if (!detail::walkable(p, box_size)) return std::nullopt;
  detail::walk_steps(f, p);
  std::vector<typename Evaluator::return_value> out;
  out.reserve(roots.size());
  for (unsigned place : p.order.root_results) out.push_back(p.results[place]);
  return out;
}

}  // namespace zeph
