/*
 * Forwards each step of the strategy to the zeph_hcs function of the same name and keeps the
 * pointer that decides which object receives the calls. A caller such as strategy_pre asks
 * toolkit() for the current object and calls a step on it; virtual dispatch then lands in a
 * forwarder here or in an override. The forwarders keep no state: all results travel in the
 * arguments and the return value. The one shared state is the pointer, which use_toolkit changes
 * for the whole program.
 */
#include "zephos/toolkit_calls.hpp"

#include "platform/services/hcs_toolkit.hpp"

namespace {

// Stays alive for the whole run, so there is an object to go back to after a substitute is
// removed.
toolkit_calls real_toolkit;
// Starts as the address of a static object, which is set before dynamic initialization, and
// use_toolkit keeps it from becoming null. That is why toolkit() can dereference it without a
// test.
toolkit_calls* active = &real_toolkit;

}  // namespace

toolkit_calls& toolkit() { return *active; }
// Stores the pointer without taking ownership, so the caller keeps t alive until another call
// replaces it. A reference fetched earlier, like the one strategy_pre holds during its run, still
// names the former object.
void use_toolkit(toolkit_calls* t) { active = t != nullptr ? t : &real_toolkit; }

// The zeph_hcs qualifier is needed here and in the forwarders below: inside the class the bare
// name finds the member itself, which would call itself without end.
bool toolkit_calls::choose_box(strategy_parameters& p, node_handle& n, db_handle& db, graph_handle& g,
                               zeph::search_graph_walker& w) {
  return zeph_hcs::choose_box(p, n, db, g, w);
}
bool toolkit_calls::check_box_dm(strategy_parameters& p, node_handle& n, db_handle& db, graph_handle* g,
                                 zeph::search_graph_walker& w) {
  return zeph_hcs::check_box_dm(p, n, db, g, w);
}
void toolkit_calls::heuristic_glopt(strategy_parameters& p, node_handle& n) { zeph_hcs::heuristic_glopt(p, n); }
bool toolkit_calls::local_optimization(strategy_parameters& p, node_handle& n) {
  return zeph_hcs::local_optimization(p, n);
}
void toolkit_calls::best_point_update(strategy_parameters& p, node_handle& n, graph_handle* g, db_handle& db) {
  zeph_hcs::best_point_update(p, n, g, db);
}
void toolkit_calls::kj_generation(strategy_parameters& p, node_handle& n) { zeph_hcs::kj_generation(p, n); }
void toolkit_calls::trace_points(strategy_parameters& p, node_handle& n) { zeph_hcs::trace_points(p, n); }
void toolkit_calls::constraint_propagation(strategy_parameters& p, node_handle& n) {
  zeph_hcs::constraint_propagation(p, n);
}
void toolkit_calls::exclusion_box(strategy_parameters& p, node_handle& n) { zeph_hcs::exclusion_box(p, n); }
void toolkit_calls::linear_relaxation(strategy_parameters& p, node_handle& n) { zeph_hcs::linear_relaxation(p, n); }
void toolkit_calls::linear_unrelaxation(strategy_parameters& p, node_handle& n) {
  zeph_hcs::linear_unrelaxation(p, n);
}
void toolkit_calls::hardvars(strategy_parameters& p, node_handle& n, int mode, std::vector<unsigned>& hard) {
  zeph_hcs::hardvars(p, n, mode, hard);
}
void toolkit_calls::linear_solve(strategy_parameters& p, node_handle& n, std::vector<unsigned> const& hard) {
  zeph_hcs::linear_solve(p, n, hard);
}
bool toolkit_calls::good_contraction(strategy_parameters& p, node_handle& n) {
  return zeph_hcs::good_contraction(p, n);
}
bool toolkit_calls::search_box_reduction(strategy_parameters& p, node_handle& n) {
  return zeph_hcs::search_box_reduction(p, n);
}
void toolkit_calls::delta_compress(strategy_parameters& p, node_handle& n, db_handle& db) {
  zeph_hcs::delta_compress(p, n, db);
}
void toolkit_calls::splitter(strategy_parameters& p, node_handle& n, std::vector<unsigned>* hard, bool flag) {
  zeph_hcs::splitter(p, n, hard, flag);
}
void toolkit_calls::perform_split(strategy_parameters& p, node_handle& n, zeph::search_graph_walker& w,
                                  graph_handle& g, db_handle& db) {
  zeph_hcs::perform_split(p, n, w, g, db);
}
void toolkit_calls::search_points(strategy_parameters& p, node_handle& n) { zeph_hcs::search_points(p, n); }
