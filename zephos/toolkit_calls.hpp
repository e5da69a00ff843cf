/*
 * Declares the steps as virtual methods that share one calling pattern: the parameters and the
 * node come by reference, with the database, graph or walker added where a step takes them.
 * Because the handles are non-const references, a step may change the caller's handle as well as
 * what it points to. The caller passes the same objects from step to step, which is how one step's
 * work reaches the next. The bool results steer the caller's branches, as in strategy_pre.
 */
#pragma once
// The strategy's way to the toolkit's steps. The search calls every step
// through toolkit(), which is the real toolkit unless a test has put a
// recording one in its place.

#include <vector>

#include "api/handles.hpp"
#include "platform/services/search_graph.hpp"
#include "zephos/strategy_parameters.hpp"

namespace kelp {
class database;
}

// Serves as both interface and default: a substitute overrides just the steps it cares about, and
// the others still run the real ones.
class toolkit_calls {
 public:
  using node_handle = ptr<zeph::work_node>;
  using db_handle = ptr<kelp::database>;
  using graph_handle = ptr<zeph::search_graph>;

  virtual ~toolkit_calls() = default;
  virtual bool choose_box(strategy_parameters& p, node_handle& n, db_handle& db, graph_handle& g,
                          zeph::search_graph_walker& w);
  // The graph is a pointer here because strategy_pre calls this with null. True makes strategy_pre
  // certify the box centre and return 1 without a model update.
  virtual bool check_box_dm(strategy_parameters& p, node_handle& n, db_handle& db, graph_handle* g,
                            zeph::search_graph_walker& w);
  virtual void heuristic_glopt(strategy_parameters& p, node_handle& n);
  // After true, strategy_pre calls best_point_update at once; after false it may try again, up to
  // its retry limit.
  virtual bool local_optimization(strategy_parameters& p, node_handle& n);
  virtual void best_point_update(strategy_parameters& p, node_handle& n, graph_handle* g, db_handle& db);
  virtual void kj_generation(strategy_parameters& p, node_handle& n);
  virtual void trace_points(strategy_parameters& p, node_handle& n);
  virtual void constraint_propagation(strategy_parameters& p, node_handle& n);
  virtual void exclusion_box(strategy_parameters& p, node_handle& n);
  virtual void linear_relaxation(strategy_parameters& p, node_handle& n);
  virtual void linear_unrelaxation(strategy_parameters& p, node_handle& n);
  // hard is writable here but const in linear_solve, so a list filled by this step can be handed
  // on to that one.
  virtual void hardvars(strategy_parameters& p, node_handle& n, int mode, std::vector<unsigned>& hard);
  virtual void linear_solve(strategy_parameters& p, node_handle& n, std::vector<unsigned> const& hard);
  virtual bool good_contraction(strategy_parameters& p, node_handle& n);
  virtual bool search_box_reduction(strategy_parameters& p, node_handle& n);
  virtual void delta_compress(strategy_parameters& p, node_handle& n, db_handle& db);
  virtual void splitter(strategy_parameters& p, node_handle& n, std::vector<unsigned>* hard, bool flag);
  virtual void perform_split(strategy_parameters& p, node_handle& n, zeph::search_graph_walker& w, graph_handle& g,
                             db_handle& db);
  virtual void search_points(strategy_parameters& p, node_handle& n);
};

toolkit_calls& toolkit();
// Puts t in the real toolkit's place (null: the real toolkit again).
void use_toolkit(toolkit_calls* t);
