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
class ipopt_problem {
 public:
  // box: one range per original variable.
  // Thrown by the constructor when an interrupt or the alarm of the time
  // limit comes while the problem is set up.
  struct stopped {};
  ipopt_problem(const model& m, const std::vector<interval>& box);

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
  bool at(const double* x);

  const model& model_;
  unsigned n_;
  int factor_;
  std::vector<interval> box_;
  std::vector<interval> constraint_bounds_;
  std::vector<unsigned> jac_rows_, jac_cols_, hess_rows_, hess_cols_;
  double_evaluator eval_;  // roots: objective (when there is one), then the constraints
  hessian_groups hess_groups_;
  std::size_t first_constraint_;
  std::vector<double> point_;
  std::optional<std::chrono::steady_clock::time_point> deadline_;
};

}  // namespace zeph
