// The main loop of quistor: best-first interval branch and bound over the
// boxes of the search graph with the built-in engine.

#include <cstddef>
#include <iostream>
#include <memory>
#include <optional>

#include "api/exceptions.hpp"
#include "api/work_node.hpp"
#include "platform/core/kelp_database.hpp"
#include "platform/core/model.hpp"
#include "platform/core/problem_tables.hpp"
#include "platform/services/box_quantities.hpp"
#include "platform/services/hcs_interrupt.hpp"
#include "platform/services/hcs_toolkit.hpp"
#include "platform/services/management_modules.hpp"
#include "platform/services/problem_session.hpp"
#include "platform/strategy/comparison_hooks.hpp"
#include "platform/strategy/heap_settings.hpp"
#include "quistor/derivative_support.hpp"
#include "quistor/gap_stop.hpp"
#include "quistor/leaves_cache.hpp"
#include "quistor/quistor_strategy.hpp"
#include "quistor/strategy_help.hpp"

namespace {

void print_parameters(strategy_parameters const& p) {
  // Flushed: the line says the search of the file has begun.
  std::cout << "Strategy parameters: \n"
            << " eval.geval_mode: " << p.eval.geval_mode << " eval.grad_hev_prod: " << p.eval.grad_hev_prod
            << " eval.heval_mode: " << p.eval.heval_mode << " eval.ho_cf: " << p.eval.ho_cf << "\n"
            << " strat.cp: " << p.strat.cp << " strat.locopt: " << p.strat.locopt << "\n"
            << std::flush;
}

// The rows of the point table, told apart by their number and the last
// row's id: rows are only added, each with an id above every earlier one, or
// removed, so an equal mark means the same rows.
struct table_mark {
  std::size_t rows = 0;
  unsigned long long last = 0;
  bool operator==(table_mark const&) const = default;
};

table_mark point_table_mark(kelp::database const& db) {
  kelp::standard_table const* t = db.table(zeph::point_table_name);
  return t == nullptr ? table_mark{} : table_mark{t->row_count(), t->prev_row(0)};
}

void register_hooks(ptr<zeph::search_graph>& graph) {
  graph->register_hook(zeph::work_node_comp_hook(zeph::logvol_comp_hook("logvol")));
  graph->register_hook(zeph::work_node_comp_hook(zeph::objbounds_comp_hook("objbounds", false, false)));
  graph->register_hook(zeph::work_node_comp_hook(zeph::pending_status_comp_hook("pending_status")));
  graph->leave_unstored(zeph::constraint_enclosures_entry);
}

std::size_t original_variables(zeph::model const& m) {
  std::size_t n = 0;
  for (unsigned j = 0; j < m.number_of_variables(); ++j) n += m.var(j)->is(zeph::ex_original);
  return n;
}

zeph::tristate_e initial_feasibility(search_context& s) {
  zeph::control_data cd;
  zeph::ie_return_type ans;
  cd.service(zeph_im::qix_service::cstr_feval);
  cd.set("with_feas_check", zeph::basic_alltype(true));
  do_infer(s.node, s.engine, cd, ans, s.stats);
  return feasibility_of(ans.code);
}

// One pass of the main loop over the boxes it works on.
class main_pass {
 public:
  main_pass(search_context& s, zeph::leaves_cache& cache, zeph::tristate_e feas0)
      : s_(s), cache_(cache), feas0_(feas0) {}

  // Answers whether another pass is due.
  bool run() {
    ++s_.stats.it;
    std::vector<unsigned> children;
    if (first_) {
      children.push_back(s_.node->node_id);
    } else {
      split_chosen_box(s_, children);
    }
    killed_ = false;
    // A box costs seconds on a large model: once a limit is reached the
    // children not yet worked on stay unexplored, at the ranges of the split.
    for (unsigned const c : children) {
      if (zeph_hcs::limit_reached(s_.params)) break;
      work_on(c);
    }
    // A purge of the rows the last one left changes nothing, and the best
    // value it would give is already known: most passes find no point.
    if (point_table_mark(*s_.db) != purged_) {
      purge_point_table(s_.node, &s_.graph, s_.db);
      purged_ = point_table_mark(*s_.db);
    }
    s_.params.kill_current = killed_;
    cache_.cutoff(s_.fbest);
    return cache_.choose_box(s_.params, s_.node, s_.db, s_.graph, s_.walker) == 1;
  }

 private:
  void focus_on(unsigned id) {
    move_focus2(s_.node, s_.walker, &s_.graph, s_.db, id, killed_);
    s_.engine.update_engine(s_.node);
  }

  void keep() {
    cache_.insert(s_.node->node_id, zeph::objective_range(**s_.node->model_handle, s_.node->ranges).inf());
    killed_ = false;
  }

  // ProcessBox, then the box is kept in the cache or finished.
  void process() {
    if (ProcessBox(s_, feas0_, feas_, first_) == box_kept)
      keep();
    else
      killed_ = true;
  }

  void work_on(unsigned id) {
    if (!s_.graph->holds(id)) return;
    focus_on(id);
    if (ProcessBox(s_, feas0_, feas_, first_) != box_kept) {
      killed_ = true;
      return;
    }
    if (feas_ != zeph::certainly_feasible || !s_.params.eval.hessian || zeph_hcs::limit_reached(s_.params) ||
        !interior()) {
      keep();
      return;
    }
    second_order();
  }

  bool interior() {
    zeph::control_data cd;
    cd.service(zeph_im::qix_service::interior_start);
    zeph::ie_return_type ans;
    do_infer(s_.node, s_.engine, cd, ans, s_.stats);
    return ans.code == 1;
  }

  // An interior, certainly feasible box: interval Hessian, the optional
  // second pass and the interval Newton test.
  void second_order() {
    strategy_parameters::eval_settings const& eval = s_.params.eval;
    zeph::control_data cd;
    zeph::ie_return_type ans;
    cd.service(zeph_im::qix_service::obj_heval);
    cd.set("grad_hev_prod", zeph::basic_alltype(eval.grad_hev_prod));
    if (eval.grad_hev_prod) cd.set("gradfx", zeph::basic_alltype(s_.box.gradient));
    cd.set("hess_eval_mode", zeph::basic_alltype(eval.heval_mode));
    do_infer(s_.node, s_.engine, cd, ans, s_.stats);
    s_.box.hessian = s_.engine.hessian;
    if (eval.grad_hev_prod) s_.box.gradient = s_.engine.gradient;
    if ((eval.ho_cf > 1 || eval.grad_hev_prod) && ProcessBox2(s_, feas_) != box_kept) {
      killed_ = true;
      return;
    }
    cd.service(zeph_im::qix_service::Newton_test);
    cd.set("hessfx", zeph::basic_alltype(s_.box.hessian));
    do_infer(s_.node, s_.engine, cd, ans, s_.stats);
    switch (ans.code) {
      case 0: killed_ = true; break;
      case 1:
        s_.engine.update_engine(s_.node);
        process();
        break;
      case 2: newton_split(); break;
      default:
        throw zeph::api_exception(zeph::api_strategy_error, "Unknown return code from qix_engine, service Newton_test");
    }
  }

  void newton_split() {
    zeph_hcs::perform_split(s_.params, s_.node, s_.walker, s_.graph, s_.db);
    std::vector<unsigned> parts;
    get_children_vector(s_.walker, parts);
    killed_ = false;
    for (unsigned const g : parts) {
      if (!s_.graph->holds(g)) continue;
      focus_on(g);
      killed_ = true;
      process();
    }
  }

  search_context& s_;
  zeph::leaves_cache& cache_;
  zeph::tristate_e const feas0_;
  zeph::tristate_e feas_ = zeph::undetermined;
  bool first_ = true;
  bool killed_ = false;
  // The point table as the last purge left it; no purge has run yet.
  std::optional<table_mark> purged_;
};

void print_statistics(strategy_stats const& st) {
  std::cout << "***** End of Strategy Process" << std::endl;
  std::cout << "***** Strategy runtime statistics: it=" << st.it << ", nfev=" << st.nfev << ", ngev=" << st.ngev
            << ", nhev=" << st.nhev << ", ncev=" << st.ncev << ", ncgev=" << st.ncgev << std::endl;
}

}  // namespace

int strategy_main(strategy_parameters& params, ptr<zeph::work_node>& node, ptr<zeph::search_graph>& graph,
                  ptr<kelp::database>& db) {
  print_parameters(params);
  strategy_stats stats;
  if (params.use_hooks) register_hooks(graph);
  params.focus_relaxation_kills() = false;
  params.focus_just_this() = false;
  zeph::search_graph_walker walker;
  {
    zeph::focus_management focus(&node, &walker, &db, &graph);
    zeph::control_data cd;
    cd.service("focus");
    if (focus.manage(cd) != 0) return -1;
  }
  Boxinfo box(original_variables(**node->model_handle));
  double fbest = std::numeric_limits<double>::infinity();
  objgrad_map objgrads;
  zeph::leaves_cache cache(fbest);
  // A limit reached during the set-up leaves the whole box unexplored.
  std::unique_ptr<zeph_im::qix_engine> made;
  try {
    made = std::make_unique<zeph_im::qix_engine>(
        node, zeph::load_poll([&params] { zeph_hcs::stop_before_search_if_limited(params); },
                              zeph_hcs::problem_session::memory_left_to_exit()));
  } catch (zeph_hcs::stopped_before_search const&) {
    print_statistics(stats);
    return 0;
  }
  zeph_im::qix_engine& engine = *made;
  // Its tables cost as much to free as the model's graph (see
  // problem_session::set_last_of_run).
  struct leave_to_exit {
    std::unique_ptr<zeph_im::qix_engine>& engine;
    ~leave_to_exit() {
      if (zeph_hcs::problem_session::memory_left_to_exit()) static_cast<void>(engine.release());
    }
  } leave{made};
  // The record outlives this file: the next file starts from the options
  // as given, whatever this one could use.
  struct restore_settings {
    strategy_parameters& params;
    strategy_parameters::eval_settings const requested;
    ~restore_settings() { params.eval = requested; }
  } restore{params, params.eval};
  params.eval = supported_settings(engine, params.eval, std::cerr);
  bool const flat = objective_is_flat(params, **node->model_handle);
  search_context s{params, node, graph, db, walker, engine, fbest, stats, objgrads, box, flat};
  zeph_hcs::problem_session::of(db.get_local_copy()).requested_gap = params.strat.gap;
  main_pass pass(s, cache, initial_feasibility(s));
  gap_stop gap(s, cache);
  // No pass starts once a limit (time, memory, interrupt) is reached: a
  // pass over a large problem may take a good part of a second. The stop
  // spends the toolkit's budget, so its own checks agree: the box under work
  // was chosen but not worked on, and stays.
  for (bool more = true; more; more = pass.run()) {
    advise_heap_growth();
    if (zeph_hcs::limit_reached(params)) break;
    if (gap.reached()) {
      zeph_hcs::problem_session::of(db.get_local_copy()).ended_within_gap = true;
      break;
    }
  }
  print_statistics(stats);
  return 0;
}
