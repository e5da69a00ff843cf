#pragma once
// The slope relaxation as an engine "Slope Relaxation" that the toolkit's
// linear relaxation steps ask for by title. The engine holds the rows of
// the last relaxation it built and answers rigorous LP bounds over them.
//
// Service "relax": "ranges" (interval vector, one per node of the bound
// node's model, the objective already capped) and "center" (double vector,
// one per variable). Code 0 with information "rows" (unsigned, the number of
// rows held), or state "INFEASIBLE", code 1, when the rows prove that the
// box holds no feasible point, or state "STOPPED", code 2, when the stop the
// engine was made with answered true while the rows were built (no rows are
// held then). A node kind without a slope rule or linear copy leaves the
// generator's exception to the caller.
// Information "objective" (bool) tells whether the engine holds lines that
// enclose the objective over the box (finite slopes there).
//
// Service "bound": "box" (interval vector, one per variable), "indices"
// (unsigned vector) and "coefficients" (double vector) of c. Code 0 with
// "lower" and "upper" (double) for whichever side of c.x the LP bounds
// rigorously over the box and the held rows (an entry is missing when that
// side has no proved bound), or state "INFEASIBLE", code 1, when the LP
// proves that no point of the box meets the rows. An optional "basis"
// (unsigned vector, a status per column then per row, as service "basis"
// gave it) is the start of the first LP over a new box; one of another
// shape is ignored. A box within the box of the LP before (the same box,
// or one a step narrowed by the bounds before) goes on from that LP's
// basis.
//
// Service "objective bound": "box" and the optional "basis" as for
// "bound". Code 0 with "lower" and "upper" (double) for whichever side of
// the objective's value the LPs bound rigorously over the box and the held
// rows, through the objective's lines (none when the engine holds no
// lines), or code 1 as for "bound".
//
// Service "basis": code 0 with "basis" (unsigned vector) the basis of the
// last LP solved over the held rows; the information is missing before any
// solve.

#include <optional>
#include <vector>

#include "api/inference_engine.hpp"
#include "engines/tressel/linrel_lp.hpp"

namespace zeph_im {

class slope_relaxation_engine : public zeph::inference_engine {
public:
  // stop, when given, is asked while a relaxation is built.
  explicit slope_relaxation_engine(gptr<zeph::work_node> const& node, bool (*stop)() = nullptr);

  zeph::ie_return_type infer(zeph::control_data const& data) override;

private:
  zeph::ie_return_type relax(zeph::control_data const& data);
  zeph::ie_return_type bound(zeph::control_data const& data);
  zeph::ie_return_type objective_bound(zeph::control_data const& data);
  // The LP over the held rows and the request's "box".
  relaxation_lp& lp_over(zeph::control_data const& data);
  zeph::ie_return_type basis() const;

  bool (*stop_)();
  lp_rows rows_ = solver_rows({});
  std::optional<slope_lines> objective_;
  // The LP over rows_ and the box of the last "bound", kept while later
  // boxes lie within it.
  std::optional<relaxation_lp> lp_;
  // The direction of the last "bound", refilled in its own storage: a box
  // bounds tens of variables, one LP pair each.
  linalg::sparse_vector<double> direction_;
};

}  // namespace zeph_im
