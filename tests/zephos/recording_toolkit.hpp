#pragma once
// A toolkit that only records the steps called, in order, and answers the
// steps with results from scripts; a script run dry answers false. The
// steps that may narrow a box (exclusion, relaxation, LP) apply a delta that
// leaves its ranges as they are unless steps_change_box is false: the search
// repeats a propagation only over a changed box.

#include <algorithm>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "api/work_node.hpp"
#include "platform/services/hcs_step_support.hpp"
#include "platform/services/problem_session.hpp"
#include "zephos/toolkit_calls.hpp"

namespace zeph_test {

class recording_toolkit : public toolkit_calls {
 public:
  recording_toolkit() { use_toolkit(this); }
  ~recording_toolkit() override { use_toolkit(nullptr); }
  recording_toolkit(recording_toolkit const&) = delete;
  recording_toolkit& operator=(recording_toolkit const&) = delete;

  std::vector<std::string> calls;
  std::deque<bool> choose, decisions, lopt, contraction, reduction;
  // Called with the number of the good_contraction call (from 1).
  std::function<void(strategy_parameters&, int)> on_contraction;
  std::vector<int> lopt_modes;  // hcs_mode_b at each local optimization
  // The value of the feasible point each local optimization ends at; none
  // (no feasible end) once the script runs dry.
  std::deque<std::optional<double>> lopt_ends;
  std::vector<bool> decision_graphs;  // whether each decision had a graph
  bool steps_change_box = true;

  bool choose_box(strategy_parameters&, node_handle&, db_handle&, graph_handle&, zeph::search_graph_walker&) override {
    return note("choose_box", choose);
  }
  bool check_box_dm(strategy_parameters&, node_handle&, db_handle&, graph_handle* g,
                    zeph::search_graph_walker&) override {
    decision_graphs.push_back(g != nullptr);
    return note("check_box_dm", decisions);
  }
  void heuristic_glopt(strategy_parameters&, node_handle&) override { calls.push_back("heuristic_glopt"); }
  bool local_optimization(strategy_parameters& p, node_handle& n) override {
    lopt_modes.push_back(p.hcs_mode_b);
    std::optional<double>& end = zeph_hcs::session_of(*n).steps.last_lopt_end;
    end.reset();
    if (!lopt_ends.empty()) {
      end = lopt_ends.front();
      lopt_ends.pop_front();
    }
    return note("local_optimization", lopt);
  }
  void best_point_update(strategy_parameters&, node_handle&, graph_handle* g, db_handle&) override {
    calls.push_back(g != nullptr ? "best_point_update" : "best_point_update(no graph)");
  }
  void kj_generation(strategy_parameters&, node_handle&) override { calls.push_back("kj_generation"); }
  void trace_points(strategy_parameters&, node_handle&) override { calls.push_back("trace_points"); }
  void constraint_propagation(strategy_parameters&, node_handle&) override {
    calls.push_back("constraint_propagation");
  }
  void exclusion_box(strategy_parameters&, node_handle& n) override { change("exclusion_box", n); }
  void linear_relaxation(strategy_parameters&, node_handle& n) override { change("linear_relaxation", n); }
  void linear_unrelaxation(strategy_parameters&, node_handle&) override { calls.push_back("linear_unrelaxation"); }
  void hardvars(strategy_parameters&, node_handle&, int, std::vector<unsigned>&) override {
    calls.push_back("hardvars");
  }
  void linear_solve(strategy_parameters&, node_handle& n, std::vector<unsigned> const&) override {
    change("linear_solve", n);
  }
  bool good_contraction(strategy_parameters& p, node_handle&) override {
    bool const answer = note("good_contraction", contraction);
    if (on_contraction) on_contraction(p, ++contraction_calls_);
    return answer;
  }
  bool search_box_reduction(strategy_parameters&, node_handle&) override {
    return note("search_box_reduction", reduction);
  }
  void delta_compress(strategy_parameters&, node_handle&, db_handle&) override { calls.push_back("delta_compress"); }
  void splitter(strategy_parameters&, node_handle&, std::vector<unsigned>*, bool) override {
    calls.push_back("splitter");
  }
  void perform_split(strategy_parameters&, node_handle&, zeph::search_graph_walker&, graph_handle&,
                     db_handle&) override {
    calls.push_back("perform_split");
  }
  void search_points(strategy_parameters&, node_handle&) override { calls.push_back("search_points"); }

  long count(std::string const& name) const { return std::count(calls.begin(), calls.end(), name); }

 private:
  void change(char const* name, node_handle& n) {
    calls.push_back(name);
    if (steps_change_box) zeph_hcs::narrow_to(*n, n->ranges);
  }

  bool note(char const* name, std::deque<bool>& script) {
    calls.push_back(name);
    if (script.empty()) return false;
    bool const answer = script.front();
    script.pop_front();
    return answer;
  }

  int contraction_calls_ = 0;
};

}  // namespace zeph_test
