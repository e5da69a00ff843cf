/*
 * Finds derivative settings that a model's expression graph supports, starting from the requested
 * ones. A walk over the graph applies a per-node check and turns the first refusal into text; the
 * mode tests run that walk from the objective, the Karush-John rows or both. Gradients are settled
 * first, then Hessians: a refused mode gives way to another that passes, or the feature is
 * switched off, and the change is noted with its reason. The caller gets the settled copy, and the
 * changes go out as one warning line.
 */
#include "quistor/derivative_support.hpp"

#include <optional>
#include <string>
#include <vector>

#include "api/evaluators/iderf_refusals.hpp"
#include "api/evaluators/ihess_forward_refusals.hpp"
#include "api/evaluators/kind_checks.hpp"
#include "api/exceptions.hpp"
#include "quistor/quistor_eval.hpp"

namespace {

using walker = zeph::model::walker;
using kind_check = void (*)(zeph::expression_node const&);

// The value-and-partials walk, the backward gradient and the interval
// evaluator refuse the same kinds.
void refuse_for_value_walks(zeph::expression_node const& n) {
  std::string const prefix = "func_id_evaluator: ";
  if (n.function_type > 0) throw zeph::nyi_exception(prefix + "user function");
  zeph::reject_unsupported_kind(prefix, n.function_type);
  zeph::check_arity(prefix, n);
}

void refuse_for_hessian_quietly(zeph::expression_node const& n) { zeph::refuse_for_hessian(n, false); }

// The message of the first refusal of check on a node below the roots, or
// nothing when every node passes.
std::optional<std::string> refusal(std::vector<walker> const& roots, zeph::model const& m, kind_check check) {
  std::vector<bool> seen(m.number_of_nodes(), false);
  // An explicit stack: expressions can nest deeper than the call stack allows.
  std::vector<zeph::expression_node const*> stack;
  for (walker const& r : roots)
    if (!r.empty()) stack.push_back(r.get());
  while (!stack.empty()) {
    zeph::expression_node const& node = *stack.back();
    stack.pop_back();
    // A shared subexpression can be pushed once per parent before its first visit, so duplicates
    // are dropped here, when taken off the stack; a node is checked at most once.
    if (seen[node.node_num]) continue;
    seen[node.node_num] = true;
    // Leaves: below them lies only the graph's exit node.
    if (node.function_type == zeph::EXPRINFO_VARIABLE || node.function_type == zeph::EXPRINFO_CONSTANT) continue;
    try {
      check(node);
    } catch (zeph::api_exception const& e) {
      return std::string(e.what());
    }
    for (zeph::expression_node const* child : node.child_nodes()) stack.push_back(child);
  }
  return std::nullopt;
}

// Indexed by geval_mode, so the order of the names must match the cases of gradient_refusal.
char const* const gradient_names[] = {"forward", "backward", "Karush-John"};
char const* const hessian_names[] = {"Hessian-vector products", "Karush-John gradients"};

class settlement {
 public:
  // With a zero objective factor the root list is empty; the walks then find nothing to refuse and
  // the requested settings stand.
  settlement(zeph_im::qix_engine const& e, strategy_parameters::eval_settings requested)
      : e_(e), s_(requested), objective_(e.model->objective_factor() != 0 ? std::vector<walker>{e.model->objective()}
                                                                            : std::vector<walker>{}) {}

  strategy_parameters::eval_settings settle() {
    settle_gradient();
    settle_hessian();
    return s_;
  }
  std::string const& changes() const { return changes_; }

 private:
  std::optional<std::string> gradient_refusal(int mode) const {
    switch (mode) {
      case 0: return refusal(objective_, *e_.model, zeph::refuse_for_forward_gradient);
      case 1: return refusal(objective_, *e_.model, refuse_for_value_walks);
      case 2: return refusal(kj_roots(), *e_.model, refuse_for_value_walks);
      // A mode the engine does not have is the engine's to refuse.
      default: return std::nullopt;
    }
  }

  std::optional<std::string> hessian_refusal(int mode) const {
    if (auto r = refusal(objective_, *e_.model, refuse_for_hessian_quietly)) return r;
    return mode == 1 ? refusal(kj_roots(), *e_.model, refuse_for_value_walks) : std::nullopt;
  }

  std::vector<walker> kj_roots() const { return objective_.empty() ? objective_ : e_.kj_derivs; }

  void settle_gradient() {
    auto const why = gradient_refusal(s_.geval_mode);
    if (!why) return;
    // With mode 0 refused, mode 1 is taken if it passes, else mode 2; the refused mode just fails
    // again on its turn.
    for (int mode : {1, 0, 2}) {
      if (gradient_refusal(mode)) continue;
      s_.geval_mode = mode;
      note(*why, std::string("gradients by the ") + gradient_names[mode] + " mode");
      return;
    }
    s_.gradient = false;
    note(*why, "boxes processed without gradients");
  }

  void settle_hessian() {
    auto const why = hessian_refusal(s_.heval_mode);
    if (!why) {
      // Orders above 2 also need the Karush-John rows to pass the Hessian check; when they fail,
      // the Hessian itself stays on and only the order drops, say from 3 to 2.
      if (s_.ho_cf > 2 && refusal(kj_roots(), *e_.model, refuse_for_hessian_quietly)) {
        s_.ho_cf = 2;
        note("the third derivatives cannot be enclosed", "centered forms of order 2");
      }
      return;
    }
    // Mode 1 asks all that mode 0 asks and more, so a refused mode 0 ends in the switch-off below,
    // while a mode 1 refused only for the Karush-John rows falls back to 0.
    for (int mode : {0, 1}) {
      if (hessian_refusal(mode)) continue;
      s_.heval_mode = mode;
      note(*why, std::string("Hessians by ") + hessian_names[mode]);
      return;
    }
    s_.hessian = false;
    s_.ho_cf = 1;
    s_.grad_hev_prod = false;
    note(*why, "no interval Hessian, hence no Newton test, centered forms of order 1 and no local optimization");
  }

  void note(std::string const& why, std::string const& what) {
    // The separator goes in only before a second change, so an empty string still means that
    // nothing was changed.
    changes_ += (changes_.empty() ? "" : "; ") + what + " (" + why + ")";
  }

  zeph_im::qix_engine const& e_;
  strategy_parameters::eval_settings s_;
  std::vector<walker> const objective_;
  std::string changes_;
};

}  // namespace

strategy_parameters::eval_settings supported_settings(zeph_im::qix_engine const& engine,
                                                      strategy_parameters::eval_settings requested,
                                                      std::ostream& warnings) {
  settlement s(engine, requested);
  strategy_parameters::eval_settings const settled = s.settle();
  if (!s.changes().empty()) warnings << "Warning: the objective cannot be differentiated as asked: " << s.changes() << "." << std::endl;
  return settled;
}
