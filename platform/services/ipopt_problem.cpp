#include "platform/services/ipopt_problem.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "api/exceptions.hpp"
#include "platform/core/sparsity.hpp"
#include "platform/services/hcs_interrupt.hpp"

namespace zeph {

namespace {

std::vector<model::walker> problem_constraints(const model& m) {
  std::vector<model::walker> result;
  for (const auto& c : m.constraints())
    if (c->is(ex_evaluated_constraint) && !c->is(ex_kj_derivative)) result.push_back(c);
  return result;
}

std::vector<model::walker> roots_of(const model& m) {
  std::vector<model::walker> roots;
  if (m.objective_factor() != 0) roots.push_back(m.objective());
  for (const auto& c : problem_constraints(m)) roots.push_back(c);
  return roots;
}

}  // namespace

ipopt_problem::ipopt_problem(const model& m, const std::vector<interval>& box)
    : model_(m),
      nodes_(m.number_of_nodes()),
      n_(static_cast<unsigned>(box.size())),
      factor_(m.objective_factor()),
      constraints_(problem_constraints(m)),
      eval_(m, roots_of(m)),
      first_constraint_(m.objective_factor() != 0 ? 1 : 0),
      point_(m.number_of_variables(), 0.0),
      gradient_(m.number_of_variables(), 0.0),
      direction_(m.number_of_variables(), 0.0) {
  if (n_ > m.number_of_variables())
    throw api_exception(api_data_error, "Ipopt: more variable bounds than the model has variables");
  // Each step walks the whole model (seconds at 10^5 variables): an
  // interrupt or the alarm of the time limit ends the set-up between them.
  auto const step = [] {
    if (zeph_hcs::interrupt_noted()) throw stopped();
  };
  step();
  set_box(box);
  for (unsigned j = 0; j < constraints_.size(); ++j) {
    row_variables_.push_back(constraints_[j]->var_indicator.variables());
    for (unsigned v : row_variables_.back())
      if (v < n_) {
        jac_rows_.push_back(j);
        jac_cols_.push_back(v);
      }
  }
  step();
  std::vector<unsigned> rows, cols;
  hessian_pattern(m, roots_of(m), rows, cols);
  step();
  for (std::size_t t = 0; t < rows.size(); ++t)
    if (rows[t] < n_) {
      hess_rows_.push_back(rows[t]);
      hess_cols_.push_back(cols[t]);
    }
  step();
  hess_groups_ = hessian_groups(n_, hess_rows_, hess_cols_);
  entries_of_group_.resize(hess_groups_.groups().size());
  for (std::size_t t = 0; t < hess_rows_.size(); ++t) entries_of_group_[hess_groups_.group_of(t)].push_back(t);
  // The solves of a large problem run in copies of the process; made here,
  // the gradients' orders serve every copy.
  step();
  eval_.prepare_gradients();
}

void ipopt_problem::set_box(const std::vector<interval>& box) {
  if (box.size() != n_) throw api_exception(api_data_error, "Ipopt: the box has not one range per original variable");
  box_ = box;
  deadline_.reset();
  constraint_bounds_.clear();
  for (const auto& c : constraints_) constraint_bounds_.push_back(c->bounds);
}

bool ipopt_problem::made_for(const model& m) const {
  return &m == &model_ && m.number_of_nodes() == nodes_ && problem_constraints(m).size() == constraints_.size();
}

bool ipopt_problem::load(const double* x) {
  std::size_t const bytes = n_ * sizeof(double);
  if (std::memcmp(point_.data(), x, bytes) == 0) return false;
  std::memcpy(point_.data(), x, bytes);
  evaluated_ = false;
  return true;
}

bool ipopt_problem::at(const double* x) {
  load(x);
  if (!evaluated_) {
    finite_ = eval_.evaluate(point_);
    evaluated_ = true;
  }
  return finite_;
}

bool ipopt_problem::objective(const double* x, double& f) {
  if (!at(x)) return false;
  f = factor_ == 0 ? 0.0 : factor_ * eval_.value(0);
  return true;
}

bool ipopt_problem::objective_gradient(const double* x, double* g) {
  if (!at(x)) return false;
  if (factor_ != 0) eval_.add_gradient(0, factor_, gradient_);
  for (unsigned i = 0; i < n_; ++i) g[i] = gradient_[i];
  std::fill(gradient_.begin(), gradient_.end(), 0.0);
  return true;
}

bool ipopt_problem::constraints(const double* x, double* g) {
  if (!at(x)) return false;
  for (unsigned j = 0; j < m(); ++j) g[j] = eval_.value(first_constraint_ + j);
  return true;
}

bool ipopt_problem::jacobian(const double* x, double* values) {
  if (!at(x)) return false;
  // A row's gradient touches only its constraint's variables: those are
  // read and cleared, so that a row costs its part of the model, not n.
  std::size_t t = 0;
  for (unsigned j = 0; j < m(); ++j) {
    eval_.add_gradient(first_constraint_ + j, 1.0, gradient_);
    for (; t < jac_rows_.size() && jac_rows_[t] == j; ++t) values[t] = gradient_[jac_cols_[t]];
    for (unsigned v : row_variables_[j]) gradient_[v] = 0.0;
  }
  return true;
}

bool ipopt_problem::lagrangian_hessian(const double* x, double sigma, const double* lambda, double* values) {
  load(x);
  std::vector<double> weights(eval_.number_of_roots());
  if (factor_ != 0) weights[0] = sigma * factor_;
  for (unsigned j = 0; j < m(); ++j) weights[first_constraint_ + j] = lambda[j];
  // One product per colour group; each is read as soon as it is made, so
  // that only one is ever held. Past the solve's deadline, or at an
  // interrupt or the alarm, the Hessian is given up (a problem of many
  // groups may outlast the budget; one product walks the whole graph, so a
  // look at the clock before each costs nothing).
  for (std::size_t g = 0; g < entries_of_group_.size(); ++g) {
    if (entries_of_group_[g].empty()) continue;
    if (zeph_hcs::interrupt_noted() || (deadline_ && std::chrono::steady_clock::now() >= *deadline_)) return false;
    for (unsigned v : hess_groups_.groups()[g]) direction_[v] = 1.0;
    eval_.hessian_vector(point_, weights, direction_, product_);
    for (unsigned v : hess_groups_.groups()[g]) direction_[v] = 0.0;
    for (std::size_t t : entries_of_group_[g]) {
      values[t] = product_[hess_groups_.read_row(t)];
      if (!std::isfinite(values[t])) return false;
    }
  }
  return true;
}

}  // namespace zeph
