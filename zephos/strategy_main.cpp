// The search: passes of the toolkit's steps in a fixed order over the boxes
// the box choice takes.

#include <cmath>
#include <iostream>
#include <limits>
#include <optional>
#include <vector>

#include "api/work_node.hpp"
#include "platform/core/model.hpp"
#include "platform/core/same_bounds.hpp"
#include "platform/services/hcs_interrupt.hpp"
#include "platform/services/hcs_step_support.hpp"
#include "platform/services/management_modules.hpp"
#include "platform/services/paid_engine.hpp"
#include "platform/services/problem_session.hpp"
#include "platform/strategy/comparison_hooks.hpp"
#include "platform/strategy/failure_backoff.hpp"
#include "platform/strategy/heap_settings.hpp"
#include "zephos/diameter_hook.hpp"
#include "zephos/gap_check_schedule.hpp"
#include "zephos/gap_witnesses.hpp"
#include "zephos/inference_engine_hook.hpp"
#include "zephos/lopt_schedule.hpp"
#include "zephos/simple_strategy.hpp"
#include "zephos/step_backoff.hpp"
#include "zephos/toolkit_calls.hpp"

namespace {

void register_hook(ptr<zeph::search_graph>& graph, zeph::wnc_hook_base const& hook) {
  graph->register_hook(zeph::work_node_comp_hook(hook));
}

void register_hooks(ptr<zeph::search_graph>& graph, ptr<zeph::work_node>& node) {
  zeph::control_data improve;
  improve.service("improve bounds");
  // The hook propagates every stored box once, forward and backward: its
  // narrowed variables and objective bound are what the stored box keeps,
  // and the box's own propagation, when it is worked on, starts again from
  // them and runs until the ranges settle: further sweeps at storing time
  // would repeat that work on every child.
  auto* engine = new zeph_im::paid_engine(node);
  engine->sweep_limit = 1;
  counted_ptr<zeph::inference_engine> paid(engine);
  register_hook(graph, zeph::inference_engine_comp_hook("inference engine", paid, improve, {},
                                                        -std::numeric_limits<double>::infinity()));
  register_hook(graph, zeph::objbounds_comp_hook("objbounds", true, true));
  register_hook(graph, zeph::diameter_comp_hook());
  register_hook(graph, zeph::logvol_comp_hook("logvol"));
  register_hook(graph, zeph::pending_status_comp_hook("pending_status"));
}

// Whether a limit (time, memory, interrupt) ends the search now.
bool must_stop(strategy_parameters& params) { return zeph_hcs::honour_limits(params) != zeph_hcs::stop_cause::none; }

// The objective value of the best point the pre-phase found (verified or
// not); infinity when it found none.
double best_candidate_value(zeph::work_node const& node) {
  zeph_hcs::step_memory const& mem = zeph_hcs::session_of(node).steps;
  return mem.candidate.empty() ? std::numeric_limits<double>::infinity() : mem.candidate_value;
}

// One pass over the box under work; the box decisions end it early.
class search_pass {
 public:
  search_pass(strategy_parameters& params, ptr<zeph::work_node>& node, ptr<zeph::search_graph>& graph,
              ptr<kelp::database>& db, zeph::search_graph_walker& walker)
      : p_(params),
        node_(node),
        graph_(graph),
        db_(db),
        walker_(walker),
        tk_(toolkit()),
        lopt_(params, best_candidate_value(*node)) {}

  bool choose = true;
  bool reduce_pending = false;

  // The steps after the box choice, for pass number pass.
  void run(unsigned pass) {
    pass_ = pass;
    hard_box_.clear();
    if (p_.trace) tk_.trace_points(p_, node_);
    if (p_.cp1) propagate();
    if (finished()) return;
    if (p_.hopt2) tk_.heuristic_glopt(p_, node_);
    if (p_.lopt && lopt_.due(pass, *node_)) {
      double const certified = zeph_hcs::best_verified_value(*node_);
      bool const found = tk_.local_optimization(p_, node_);
      if (found) tk_.best_point_update(p_, node_, &graph_, db_);
      double const now_certified = zeph_hcs::best_verified_value(*node_);
      lopt_outcome outcome{now_certified < certified, std::nullopt, std::isfinite(now_certified)};
      zeph_hcs::step_memory const& steps = zeph_hcs::session_of(*node_).steps;
      if (found) outcome.end_value = steps.candidate_value;
      outcome.ended_no_better = !found && steps.last_lopt_end.has_value();
      lopt_.ran(pass, outcome);
    }
    if (p_.exclbox && exclusion_.due()) {
      box_mark const before = mark();
      tk_.exclusion_box(p_, node_);
      exclusion_.ran(!(mark() == before));
      if (finished()) return;
    }
    if (!contract()) return;
    if (reduce_pending) {
      bool const reduced = tk_.search_box_reduction(p_, node_);
      p_.sbox_used = true;
      choose = !reduced;
      if (reduced) {
        reduce_pending = false;
        return;
      }
    }
    // Splitting a large model's box takes seconds (each child's hooks walk
    // the graph): once a limit is reached the box stays as it is.
    if (must_stop(p_)) return;
    split();
  }

 private:
  // A box decision; a finished box sends the next pass to a new box.
  bool finished() {
    if (!tk_.check_box_dm(p_, node_, db_, &graph_, walker_)) return false;
    choose = true;
    return true;
  }

  // The contraction block; false when a box decision finished the box.
  bool contract() {
    for (;;) {
      node_->second_factor = 1.0;
      if (p_.cp2) {
        propagate();
        if (finished()) return false;
      }
      bool const relax = p_.linrel && relaxation_due();
      // The relaxation's rows may prove the box empty as they are built.
      bool paid = false;
      if (relax) {
        tk_.linear_relaxation(p_, node_);
        paid = node_->infeasible;
      }
      if (p_.cp3) {
        propagate();
        if (finished()) {
          if (paid) relaxation_lps_.succeeded();
          return false;
        }
      }
      if (relax) {
        box_mark const before = mark();
        if (p_.lp) tk_.linear_solve(p_, node_, hard_variables());
        tk_.linear_unrelaxation(p_, node_);
        if (paid || node_->infeasible || !(mark() == before))
          relaxation_lps_.succeeded();
        else
          relaxation_lps_.failed();
      }
      if (finished()) return false;
      if (must_stop(p_) || !tk_.good_contraction(p_, node_)) return true;
    }
  }

  // The box under work as a step left it, and the best certified value
  // that caps the objective. Every change to a box is an applied delta, so
  // the last delta and their count tell whether the box changed. The steps
  // between two propagations often change neither (building the relaxation
  // never narrows the box; an exclusion or local optimization may find
  // nothing): another propagation then repeats the last one, and it is
  // skipped.
  struct box_mark {
    unsigned box = 0;
    std::size_t deltas = 0;
    unsigned long long last_delta = 0;
    double best = 0.0;
    bool operator==(box_mark const&) const = default;
  };

  box_mark mark() const {
    zeph::work_node const& wn = *node_;
    return {wn.node_id, wn.applied.size(), wn.applied.empty() ? 0 : wn.applied.back(),
            zeph_hcs::best_verified_value(wn)};
  }

  // Whether this round builds the box's linear relaxation and runs its LPs.
  // On every box of the first passes, whose boxes and first certified
  // points decide much of what the search drops later; after them the LPs
  // back off where they narrowed nothing, round after round. On the
  // 100-variable generated models they never narrow a range and building
  // their relaxation was nearly a quarter of a pass; on ex6_2_14 they stop
  // paying after some two hundred rounds of nine thousand; on ex8_5_5 the
  // first thirty rounds pay nothing and most later ones pay, and on
  // ex14_1_5 one round in three pays, in runs of up to fourteen failures,
  // which the sixteen free failures leave as they were.
  bool relaxation_due() { return pass_ <= every_box_passes || relaxation_lps_.due(); }

  void propagate() {
    if (last_propagation_ && *last_propagation_ == mark()) return;
    tk_.constraint_propagation(p_, node_);
    last_propagation_ = mark();
  }

  void split() {
    tk_.delta_compress(p_, node_, db_);
    std::vector<unsigned> hard = hard_variables();
    tk_.splitter(p_, node_, &hard, true);
    tk_.perform_split(p_, node_, walker_, graph_, db_);
    // The children's boxes are taken out once, as the toolkit expects of a
    // split, and dropped.
    if (!walker_.empty())
      for (zeph::search_graph_node const* child : walker_->child_nodes()) graph_->extract(graph_->find(child->node_id));
    choose = true;
    reduce_pending = false;
  }

  // The variables the hard-variables step flags on the box under work. They
  // depend on the box's ranges alone, and the LP step and the splitter of a
  // pass often ask on the same box (the LPs narrowed nothing): the flags
  // are then those of the last asking in this pass.
  std::vector<unsigned> const& hard_variables() {
    std::vector<zeph::interval> const& ranges = node_->ranges;
    if (!hard_box_.empty() && zeph::same_bounds(hard_box_, ranges)) return hard_;
    hard_.assign((**node_->model_handle).number_of_variables(), 0);
    tk_.hardvars(p_, node_, 2, hard_);
    hard_box_ = ranges;
    return hard_;
  }

  strategy_parameters& p_;
  ptr<zeph::work_node>& node_;
  ptr<zeph::search_graph>& graph_;
  ptr<kelp::database>& db_;
  zeph::search_graph_walker& walker_;
  toolkit_calls& tk_;
  lopt_schedule lopt_;
  step_backoff exclusion_;
  static constexpr unsigned every_box_passes = 64;
  zeph_im::failure_backoff relaxation_lps_{16, 5};
  unsigned pass_ = 0;  // the number of the pass under way
  std::optional<box_mark> last_propagation_;
  std::vector<unsigned> hard_;
  std::vector<zeph::interval> hard_box_;  // the box hard_ was flagged on, this pass
};

}  // namespace

int strategy_main(strategy_parameters& params, ptr<zeph::work_node>& node, ptr<zeph::search_graph>& graph,
                  ptr<kelp::database>& db) {
  if (params.use_hooks) register_hooks(graph, node);
  params.just_this = false;
  params.relaxation_kills = false;
  zeph::search_graph_walker walker;
  {
    zeph::focus_management focus(&node, &walker, &db, &graph);
    zeph::control_data cd;
    cd.service("focus");
    if (focus.manage(cd) != 0) return -1;
  }
  zeph_hcs::problem_session::of(db.get_local_copy()).requested_gap = params.gap;
  toolkit_calls& tk = toolkit();
  search_pass pass(params, node, graph, db, walker);
  pass.reduce_pending = params.sbox;
  gap_check_schedule gap_check;
  gap_witnesses open_gap;
  for (;;) {
    advise_heap_growth();
    if (must_stop(params)) break;
    if (pass.choose) {
      if (!tk.choose_box(params, node, db, graph, walker)) break;
      // The box just chosen stays unexplored when the enclosure is narrow
      // enough.
      zeph_hcs::problem_session& session = zeph_hcs::problem_session::of(db.get_local_copy());
      if (gap_check.due(params.passes)) {
        if (!open_gap.show_gap_open(session, *node, params.gap)) {
          if (zeph_hcs::enclosure_within_gap(session, *node, params.gap)) {
            session.ended_within_gap = true;
            break;
          }
          open_gap.renew(session, *node, params.gap);
        }
        gap_check.not_within(params.passes, graph->leaves().size());
      }
    }
    if (params.max_passes != 0 && params.passes >= params.max_passes) {
      // The box just chosen stays, unexplored.
      zeph_hcs::problem_session::of(db.get_local_copy()).stopped_by = zeph_hcs::stop_cause::pass_limit;
      std::cout << "strategy_main(): maximal number of allowed iteration loops (" << params.max_passes
                << ") exceeded. Returning." << std::endl;
      return 0;
    }
    pass.run(++params.passes);
  }
  std::cout << "***** End of Strategy Process" << std::endl;
  return 0;
}
