/*
 * Lets Ipopt solve an ipopt_problem through callbacks that ask for sizes, bounds, a start point,
 * sparsity patterns and then values at each iterate. Evaluations go through guarded, which turns
 * an exception or a passed deadline into the false that Ipopt takes as a failed evaluation.
 * start_evaluates belongs before the solve, since it moves the start point that get_starting_point
 * later hands out. The final point stays in solution_.
 */
#include "platform/services/ipopt_nlp.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/services/hcs_interrupt.hpp"

namespace zeph {

namespace {

// Ipopt's default for "no bound".
constexpr double no_bound = 1e19;

// Twice the solver's default bound push and bound fraction: a start point
// this far inside its bounds is one the solver keeps as it is.
constexpr double start_push = 0.02;

// An infinite end becomes 1e19 in size, which Ipopt reads as absent: [0, inf) gives 0 and 1e19.
double lower(const interval& b) { return std::isfinite(b.inf()) ? b.inf() : -no_bound; }
double upper(const interval& b) { return std::isfinite(b.sup()) ? b.sup() : no_bound; }

}  // namespace

// start needs one value per variable; start_evaluates indexes it without checking its length.
ipopt_nlp::ipopt_nlp(std::shared_ptr<ipopt_problem> problem, std::vector<double> start)
    : problem_(std::move(problem)), start_(std::move(start)) {}

// Runs f unless an earlier evaluation raised or time is up. A plain false from f is passed on
// without being recorded, so Ipopt may try again at another point, such as a shorter step.
template <class F>
bool ipopt_nlp::guarded(F&& f) {
  if (failure_ || !in_time()) return false;
  try {
    return f();
  } catch (...) {
    // Kept here rather than thrown through Ipopt's own code; once set, every later evaluation is
    // refused.
    failure_ = std::current_exception();
    return false;
  }
}

bool ipopt_nlp::start_evaluates() {
  const unsigned n = problem_->n();
  for (unsigned i = 0; i < n; ++i) {
    const double lo = problem_->variable_bounds()[i].inf(), hi = problem_->variable_bounds()[i].sup();
    // The share of the width caps both pushes, so they cannot cross in a narrow box: for [100,
    // 101] the push is min(2, 0.02), keeping the start within [100.02, 100.98]. A fixed variable
    // has span 0 and starts at its value. With one end infinite, the cap is too large to matter.
    const double span = std::isfinite(lo) && std::isfinite(hi) ? start_push * (hi - lo) : no_bound;
    if (std::isfinite(lo)) start_[i] = std::max(start_[i], lo + std::min(start_push * std::max(1.0, std::fabs(lo)), span));
    if (std::isfinite(hi)) start_[i] = std::min(start_[i], hi - std::min(start_push * std::max(1.0, std::fabs(hi)), span));
  }
  auto finite = [](const std::vector<double>& v) {
    return std::all_of(v.begin(), v.end(), [](double e) { return std::isfinite(e); });
  };
  std::vector<double> grad(n), g(problem_->m()), jac(problem_->jac_rows().size());
  double f = 0.0;
  const double* x = start_.data();
  // The chain stops at the first failure. The result is also false when time has run out, so it
  // does not by itself prove a bad start point.
  return guarded([&] {
    return problem_->objective(x, f) && problem_->objective_gradient(x, grad.data()) && finite(grad) &&
           problem_->constraints(x, g.data()) && problem_->jacobian(x, jac.data()) && finite(jac);
  });
}

bool ipopt_nlp::get_nlp_info(Ipopt::Index& n, Ipopt::Index& m, Ipopt::Index& nnz_jac_g, Ipopt::Index& nnz_h_lag,
                             IndexStyleEnum& index_style) {
  n = static_cast<Ipopt::Index>(problem_->n());
  m = static_cast<Ipopt::Index>(problem_->m());
  nnz_jac_g = static_cast<Ipopt::Index>(problem_->jac_rows().size());
  nnz_h_lag = static_cast<Ipopt::Index>(problem_->hess_rows().size());
  // Row and column indices count from zero, as in the problem's patterns.
  index_style = C_STYLE;
  return true;
}

bool ipopt_nlp::get_bounds_info(Ipopt::Index n, Ipopt::Number* x_l, Ipopt::Number* x_u, Ipopt::Index m,
                                Ipopt::Number* g_l, Ipopt::Number* g_u) {
  for (Ipopt::Index i = 0; i < n; ++i) {
    x_l[i] = lower(problem_->variable_bounds()[i]);
    x_u[i] = upper(problem_->variable_bounds()[i]);
  }
  for (Ipopt::Index j = 0; j < m; ++j) {
    // Equal ends, as in [3, 3], make the constraint an equality for Ipopt.
    g_l[j] = lower(problem_->constraint_bounds()[j]);
    g_u[j] = upper(problem_->constraint_bounds()[j]);
  }
  return true;
}

// Only the variables' values are supplied; the flags are ignored and no multipliers are written,
// so a warm start would find none.
bool ipopt_nlp::get_starting_point(Ipopt::Index n, bool, Ipopt::Number* x, bool, Ipopt::Number*, Ipopt::Number*,
                                   Ipopt::Index, bool, Ipopt::Number*) {
  std::copy(start_.begin(), start_.begin() + n, x);
  return true;
}

bool ipopt_nlp::eval_f(Ipopt::Index, const Ipopt::Number* x, bool, Ipopt::Number& obj_value) {
  return guarded([&] { return problem_->objective(x, obj_value); });
}

bool ipopt_nlp::eval_grad_f(Ipopt::Index, const Ipopt::Number* x, bool, Ipopt::Number* grad_f) {
  return guarded([&] { return problem_->objective_gradient(x, grad_f); });
}

bool ipopt_nlp::eval_g(Ipopt::Index, const Ipopt::Number* x, bool, Ipopt::Index, Ipopt::Number* g) {
  return guarded([&] { return problem_->constraints(x, g); });
}

bool ipopt_nlp::eval_jac_g(Ipopt::Index, const Ipopt::Number* x, bool, Ipopt::Index, Ipopt::Index nele_jac,
                           Ipopt::Index* iRow, Ipopt::Index* jCol, Ipopt::Number* values) {
  // Ipopt passes null values when it wants the pattern. Later calls fill values alone, so entry t
  // must belong to the row and column given here for t.
  if (!values) {
    for (Ipopt::Index t = 0; t < nele_jac; ++t) {
      iRow[t] = static_cast<Ipopt::Index>(problem_->jac_rows()[t]);
      jCol[t] = static_cast<Ipopt::Index>(problem_->jac_cols()[t]);
    }
    return true;
  }
  return guarded([&] { return problem_->jacobian(x, values); });
}

bool ipopt_nlp::eval_h(Ipopt::Index, const Ipopt::Number* x, bool, Ipopt::Number obj_factor, Ipopt::Index,
                       const Ipopt::Number* lambda, bool, Ipopt::Index nele_hess, Ipopt::Index* iRow,
                       Ipopt::Index* jCol, Ipopt::Number* values) {
  if (!values) {
    for (Ipopt::Index t = 0; t < nele_hess; ++t) {
      iRow[t] = static_cast<Ipopt::Index>(problem_->hess_rows()[t]);
      jCol[t] = static_cast<Ipopt::Index>(problem_->hess_cols()[t]);
    }
    return true;
  }
  // A Hessian costs far more than an iteration's other evaluations on a
  // large model: none is begun past the deadline (the solve then ends).
  if (!in_time()) return false;
  return guarded([&] { return problem_->lagrangian_hessian(x, obj_factor, lambda, values); });
}

bool ipopt_nlp::intermediate_callback(Ipopt::AlgorithmMode mode, Ipopt::Index, Ipopt::Number obj_value,
                                      Ipopt::Number inf_pr, Ipopt::Number inf_du, Ipopt::Number mu, Ipopt::Number,
                                      Ipopt::Number, Ipopt::Number, Ipopt::Number, Ipopt::Index,
                                      const Ipopt::IpoptData*, Ipopt::IpoptCalculatedQuantities*) {
  // False makes Ipopt stop. The deadline is tested first, so progress_ sees no iteration after it.
  // Restoration is told apart because its figures describe another problem.
  return in_time() && progress_.goes_on(mode == Ipopt::RestorationPhaseMode, obj_value, inf_pr, inf_du, mu);
}

bool ipopt_nlp::in_time() const {
  // An interrupt, or the alarm of the time limit, ends the solve at once:
  // its deadline may be many seconds away.
  if (zeph_hcs::interrupt_noted()) return false;
  // Without a deadline only an interrupt ends the solve. The steady clock keeps the limit
  // unaffected by changes to the system time.
  return !deadline_ || std::chrono::steady_clock::now() < *deadline_;
}

void ipopt_nlp::finalize_solution(Ipopt::SolverReturn, Ipopt::Index n, const Ipopt::Number* x, const Ipopt::Number*,
                                  const Ipopt::Number*, Ipopt::Index, const Ipopt::Number*, const Ipopt::Number*,
                                  Ipopt::Number, const Ipopt::IpoptData*, Ipopt::IpoptCalculatedQuantities*) {
  // The point is copied whatever the solver's return, so a filled solution_ does not mean success.
  // x belongs to Ipopt, hence the copy.
  solution_.assign(x, x + n);
}

}  // namespace zeph
