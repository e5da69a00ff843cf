#pragma once

// Only the engine's implementation includes this header: it needs Ipopt's.

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "IpTNLP.hpp"
#include "platform/services/ipopt_problem.hpp"
#include "platform/services/local_solve_progress.hpp"

namespace zeph {

// Hands the problem of a model over a box to Ipopt and keeps the solution.
// The solver may hold on to this object after a solve, so it shares the
// problem (which the next solve on the model uses again) and owns the rest.
class ipopt_nlp : public Ipopt::TNLP {
 public:
  // problem: set up on the box of this solve.
  ipopt_nlp(std::shared_ptr<ipopt_problem> problem, std::vector<double> start);

  bool get_nlp_info(Ipopt::Index& n, Ipopt::Index& m, Ipopt::Index& nnz_jac_g, Ipopt::Index& nnz_h_lag,
                    IndexStyleEnum& index_style) override;
  bool get_bounds_info(Ipopt::Index n, Ipopt::Number* x_l, Ipopt::Number* x_u, Ipopt::Index m,
                       Ipopt::Number* g_l, Ipopt::Number* g_u) override;
  bool get_starting_point(Ipopt::Index n, bool init_x, Ipopt::Number* x, bool init_z, Ipopt::Number* z_L,
                          Ipopt::Number* z_U, Ipopt::Index m, bool init_lambda, Ipopt::Number* lambda) override;
  bool eval_f(Ipopt::Index n, const Ipopt::Number* x, bool new_x, Ipopt::Number& obj_value) override;
  bool eval_grad_f(Ipopt::Index n, const Ipopt::Number* x, bool new_x, Ipopt::Number* grad_f) override;
  bool eval_g(Ipopt::Index n, const Ipopt::Number* x, bool new_x, Ipopt::Index m, Ipopt::Number* g) override;
  bool eval_jac_g(Ipopt::Index n, const Ipopt::Number* x, bool new_x, Ipopt::Index m, Ipopt::Index nele_jac,
                  Ipopt::Index* iRow, Ipopt::Index* jCol, Ipopt::Number* values) override;
  bool eval_h(Ipopt::Index n, const Ipopt::Number* x, bool new_x, Ipopt::Number obj_factor, Ipopt::Index m,
              const Ipopt::Number* lambda, bool new_lambda, Ipopt::Index nele_hess, Ipopt::Index* iRow,
              Ipopt::Index* jCol, Ipopt::Number* values) override;
  void finalize_solution(Ipopt::SolverReturn status, Ipopt::Index n, const Ipopt::Number* x,
                         const Ipopt::Number* z_L, const Ipopt::Number* z_U, Ipopt::Index m,
                         const Ipopt::Number* g, const Ipopt::Number* lambda, Ipopt::Number obj_value,
                         const Ipopt::IpoptData* ip_data, Ipopt::IpoptCalculatedQuantities* ip_cq) override;

  // Ipopt counts processor time and looks at it once per iteration; a
  // deadline on the wall clock ends the solve at the next iteration past it,
  // and so does an iteration that ends a window without progress.
  bool intermediate_callback(Ipopt::AlgorithmMode mode, Ipopt::Index iter, Ipopt::Number obj_value,
                             Ipopt::Number inf_pr, Ipopt::Number inf_du, Ipopt::Number mu, Ipopt::Number d_norm,
                             Ipopt::Number regularization_size, Ipopt::Number alpha_du, Ipopt::Number alpha_pr,
                             Ipopt::Index ls_trials, const Ipopt::IpoptData* ip_data,
                             Ipopt::IpoptCalculatedQuantities* ip_cq) override;
  void set_deadline(std::chrono::steady_clock::time_point when) {
    deadline_ = when;
    problem_->set_deadline(when);
  }

  const std::vector<double>& solution() const { return solution_; }
  // An exception raised while evaluating, kept because it must not cross
  // the solver.
  std::exception_ptr failure() const { return failure_; }
  // Before the deadline, or no deadline set, and no interrupt or alarm
  // noted for the problem. Past it every evaluation fails, so that the
  // solve ends at once even where Ipopt asks no callback (its set-up on a
  // large model takes seconds).
  bool in_time() const;

  // Moves the start point away from the bounds, further than the solver's own
  // push, and tells whether every value the solver needs before its first
  // iteration is finite there. The solver must not be started otherwise: it
  // does not survive a failed evaluation at its start.
  bool start_evaluates();

 private:
  template <class F>
  bool guarded(F&& f);

  std::shared_ptr<ipopt_problem> problem_;
  std::vector<double> start_;
  std::vector<double> solution_;
  std::exception_ptr failure_;
  local_solve_progress progress_;

  std::optional<std::chrono::steady_clock::time_point> deadline_;
};

}  // namespace zeph
