#pragma once
// The search strategy of quistor: settle the start, run the best-first
// interval branch and bound, report the best point and bound.

#include <string>
#include <vector>

#include "api/handles.hpp"
#include "api/sparse_matrix.hpp"
#include "platform/core/interval.hpp"
#include "quistor/strategy_parameters.hpp"

namespace kelp {
class database;
}

namespace zeph {
class work_node;
class search_graph;
}  // namespace zeph

// The working record of the box under work, filled from the engine's results.
class Boxinfo {
 public:
  // n original variables: every interval [0, 0], the Hessian n x n (sparse:
  // an entry it does not store is [0, 0]).
  explicit Boxinfo(std::size_t n)
      : gradient(n, zeph::interval(0.0)),
        hessian(static_cast<int>(n), static_cast<int>(n)),
        center(n, zeph::interval(0.0)) {}

  zeph::interval f{0.0};
  std::vector<zeph::interval> gradient;
  linalg::matrix<zeph::interval> hessian;
  // The point analysed last: the centre of the centered forms.
  std::vector<zeph::interval> center;
  // The objective's range at center.
  zeph::interval fv_center{0.0};
};

// The run's counters: passes of the main loop and evaluations.
struct strategy_stats {
  int it = 0;
  int nfev = 0;
  int ngev = 0;
  int nhev = 0;
  int ncev = 0;
  int ncgev = 0;
};

// 1 when the problem is settled before the search (an infeasible or already
// small box), else 0.
int strategy_pre(strategy_parameters& params, ptr<zeph::work_node>& node, ptr<kelp::database>& db);

// 0 after a search, -1 when the work node stands on no node of the graph.
int strategy_main(strategy_parameters& params, ptr<zeph::work_node>& node,
                  ptr<zeph::search_graph>& graph, ptr<kelp::database>& db);

// Prints the best point's code, the best upper bound and the solution report;
// always 0.
int strategy_post(strategy_parameters& params, ptr<zeph::work_node>& node, ptr<kelp::database>& db,
                  std::string const& results_name);
