#pragma once

#include <chrono>
#include <optional>
#include <vector>

#include "platform/core/interval.hpp"
#include "platform/core/model.hpp"
#include "platform/services/double_eval.hpp"
#include "platform/services/hessian_groups.hpp"

namespace zeph {

// A model's problem as a local solver sees it: the original variables within
// given bounds, the objective (times its factor) and the problem constraints
// (not the derivative rows of the Karush-John system), with sparse Jacobian
// and Lagrangian Hessian structures and exact values in double arithmetic.
// The structures and the evaluator depend on the model only: one problem
// serves every box of a search (set_box), so that each local optimization
// does not walk the whole model to set them up again.
class ipopt_problem {
 public:
  // box: one range per original variable.
  // Thrown by the constructor when an interrupt or the alarm of the time
  // limit comes while the problem is set up.
  struct stopped {};
  ipopt_problem(const model& m, const std::vector<interval>& box);

  // The variables' box of the next solve (one range per original variable,
  // as many as at construction), without a deadline; the constraints'
  // bounds are read afresh from the model.
  void set_box(const std::vector<interval>& box);
  // Whether the problem was set up on m as it is now: a model that gained
  // nodes or constraints since needs a new one.
  bool made_for(const model& m) const;

  unsigned n() const { return n_; }
  unsigned m() const { return static_cast<unsigned>(constraint_bounds_.size()); }
  const std::vector<interval>& variable_bounds() const { return box_; }
  const std::vector<interval>& constraint_bounds() const { return constraint_bounds_; }
  // Jacobian entries (constraint, variable) and lower-triangle Hessian
  // entries (row >= col).
  const std::vector<unsigned>& jac_rows() const { return jac_rows_; }
  const std::vector<unsigned>& jac_cols() const { return jac_cols_; }
  const std::vector<unsigned>& hess_rows() const { return hess_rows_; }
  const std::vector<unsigned>& hess_cols() const { return hess_cols_; }

  // Each returns false when a value at x is not finite.
  bool objective(const double* x, double& f);
  bool objective_gradient(const double* x, double* g);
  bool constraints(const double* x, double* g);
  bool jacobian(const double* x, double* values);
  // Lower triangle of sigma * objective Hessian + sum_j lambda_j * Hessian of g_j.
  // False also when the deadline passes while it is built: on a large model
  // one Hessian can outlast the whole time limit.
  bool lagrangian_hessian(const double* x, double sigma, const double* lambda, double* values);
  void set_deadline(std::chrono::steady_clock::time_point when) { deadline_ = when; }

 private:
  // Evaluates the model at x unless the last evaluation was at x already:
  // the solver asks for the values, gradient, constraints and Jacobian at
  // each point in separate calls, and one evaluation serves them all.
  bool at(const double* x);
  // Copies x into the point; true when it differs from the point there.
  bool load(const double* x);

  const model& model_;
  unsigned nodes_;
  unsigned n_;
  int factor_;
  std::vector<interval> box_;
  std::vector<model::walker> constraints_;
  std::vector<interval> constraint_bounds_;
  std::vector<unsigned> jac_rows_, jac_cols_, hess_rows_, hess_cols_;
  // Every variable of each constraint (also those past the originals): the
  // entries of a gradient row that a Jacobian row leaves to be cleared.
  std::vector<std::vector<unsigned>> row_variables_;
  double_evaluator eval_;  // roots: objective (when there is one), then the constraints
  hessian_groups hess_groups_;
  std::vector<std::vector<std::size_t>> entries_of_group_;
  std::size_t first_constraint_;
  std::vector<double> point_;
  // Work vectors of one entry per model variable, kept zero between calls.
  std::vector<double> gradient_, direction_;
  std::vector<double> product_;
  std::optional<std::chrono::steady_clock::time_point> deadline_;
  // Whether the evaluator holds the values at point_, and whether they
  // were finite.
  bool evaluated_ = false;
  bool finite_ = false;
};

}  // namespace zeph
