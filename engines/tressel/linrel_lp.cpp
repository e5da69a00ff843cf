#include "engines/tressel/linrel_lp.hpp"

#include <ClpSimplex.hpp>
#include <CoinPackedMatrix.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <utility>

#include "engines/tressel/dense_simplex.hpp"

namespace zeph_im {

using zeph::interval;

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// Bounds beyond this magnitude only upset the solvers' numerics: they see
// them as missing (the rigorous bound still uses the true ones).
constexpr double largest_solver_bound = 1e15;

// A row's bound as a solver sees it: beyond the largest, missing, which
// the outside solver writes COIN_DBL_MAX and the dense simplex infinity.
double solver_bound(double b, double missing) {
  return std::fabs(b) > largest_solver_bound ? (b < 0 ? -missing : missing) : b;
}

// The solver sees every column bounded by this: an unbounded LP can trip
// its internal checks. The rigorous bound uses the true box, so a bound that
// rests on such a column comes out infinite and proves nothing.
constexpr double largest_solver_column = 1e10;

double solver_column_bound(double b) {
  return std::clamp(b, -largest_solver_column, largest_solver_column);
}

// Coefficients within this range of magnitudes (and ratio) keep the solver
// out of numerical trouble; other rows are left out, which only weakens the
// relaxation.
constexpr double largest_coefficient = 1e9;
constexpr double largest_coefficient_ratio = 1e12;

bool solver_friendly(relaxation_row const& row) {
  if (row.second.is_empty()) return false;
  if (std::fabs(row.second.lo) > largest_solver_bound && std::fabs(row.second.hi) > largest_solver_bound)
    return false;
  double lo = inf, hi = 0.0;
  for (double a : row.first.values()) {
    if (a == 0.0) continue;
    if (!std::isfinite(a)) return false;
    lo = std::min(lo, std::fabs(a));
    hi = std::max(hi, std::fabs(a));
  }
  return hi <= largest_coefficient && (hi == 0.0 || hi <= largest_coefficient_ratio * lo);
}

// Sum over x in the box of the residual r_j x_j, with r_j = c_j - (A^T y)_j
// enclosed; and the row part y.s over the row bounds. Both in interval
// arithmetic, so the sum encloses y.(A x) + r.x for every feasible x.
interval residual_sum(std::vector<relaxation_row> const& rows, std::vector<interval> const& box,
                      linalg::sparse_vector<double> const* c, std::vector<double> const& y) {
  // Each LP bound and each proof of infeasibility sums once: the scratch
  // keeps its room from call to call.
  thread_local std::vector<interval> r;
  r.assign(box.size(), interval(0.0));
  if (c)
    for (std::size_t e = 0; e < c->indices().size(); ++e)
      r.at(static_cast<std::size_t>(c->indices()[e])) += interval(c->values()[e]);
  for (std::size_t k = 0; k < rows.size(); ++k) {
    if (y[k] == 0.0) continue;
    auto const& a = rows[k].first;
    for (std::size_t e = 0; e < a.indices().size(); ++e)
      r.at(static_cast<std::size_t>(a.indices()[e])) -= interval(a.values()[e]) * y[k];
  }
  interval sum(0.0);
  for (std::size_t j = 0; j < box.size(); ++j) {
    if (r[j].lo == 0.0 && r[j].hi == 0.0) continue;
    sum += r[j] * box[j];
  }
  return sum;
}

// A solver with no problem and no output, which every LP's solver copies:
// making one from nothing builds the solver's whole message table, some ten
// times the instructions of the copy, and a small model makes a new LP for
// every round of every box (on ex5_4_2 the making was a twentieth of the
// search).
ClpSimplex const& blank_solver() {
  static ClpSimplex const blank = [] {
    ClpSimplex s;
    s.setLogLevel(0);
    return s;
  }();
  return blank;
}

bool usable(std::vector<double> const& y, std::size_t n) {
  if (y.size() != n) return false;
  for (double v : y)
    if (!std::isfinite(v)) return false;
  return true;
}

}  // namespace

double dual_lower_bound(std::vector<relaxation_row> const& rows, std::vector<interval> const& box,
                        linalg::sparse_vector<double> const& c, std::vector<double> const& y) {
  if (!usable(y, rows.size())) return -inf;
  interval total = residual_sum(rows, box, &c, y);
  for (std::size_t k = 0; k < rows.size(); ++k) {
    if (y[k] == 0.0) continue;
    // y_k (a_k.x) >= y_k l_k for y_k > 0 and >= y_k u_k for y_k < 0.
    const double b = y[k] > 0.0 ? rows[k].second.lo : rows[k].second.hi;
    if (!std::isfinite(b)) return -inf;
    total += interval(b) * y[k];
  }
  return total.is_empty() ? -inf : total.lo;
}

bool certifies_infeasible(std::vector<relaxation_row> const& rows, std::vector<interval> const& box,
                          std::vector<double> const& y) {
  if (!usable(y, rows.size())) return false;
  // y.(A x) = y.s for s = A x within the row bounds; its range over the box
  // is the residual sum of -A^T y (with c = 0) negated.
  const interval ax = -residual_sum(rows, box, nullptr, y);
  interval s(0.0);
  for (std::size_t k = 0; k < rows.size(); ++k)
    if (y[k] != 0.0) s += rows[k].second * y[k];
  if (ax.is_empty() || s.is_empty()) return false;
  return ax.lo > s.hi || ax.hi < s.lo;
}

lp_rows solver_rows(std::vector<relaxation_row> rows) {
  std::erase_if(rows, [](relaxation_row const& row) { return !solver_friendly(row); });
  return std::make_shared<const std::vector<relaxation_row>>(std::move(rows));
}

relaxation_lp::relaxation_lp(std::vector<relaxation_row> rows, std::vector<interval> box, lp_basis start)
    : relaxation_lp(solver_rows(std::move(rows)), std::move(box), std::move(start)) {}

relaxation_lp::relaxation_lp(lp_rows rows, std::vector<interval> box, lp_basis start)
    : rows_(std::move(rows)), box_(std::move(box)), start_(std::move(start)), at_lower_(box_.size(), false),
      at_upper_(box_.size(), false) {}

relaxation_lp::~relaxation_lp() = default;

lp_bound relaxation_lp::maximize(linalg::sparse_vector<double> const& c) const {
  linalg::scale_into(negated_, -1.0, c);
  lp_bound b = minimize(negated_);
  b.value = -b.value;
  return b;
}

ClpSimplex& relaxation_lp::solver() const {
  if (lp_) return *lp_;
  const int n = static_cast<int>(box_.size());
  // The rows laid out once, row by row: appending them one at a time grew
  // the matrix again for every row.
  std::vector<CoinBigIndex> start;
  std::vector<int> length, index;
  std::vector<double> value, rlo, rhi;
  for (auto const& row : *rows_) {
    start.push_back(static_cast<CoinBigIndex>(index.size()));
    length.push_back(static_cast<int>(row.first.indices().size()));
    index.insert(index.end(), row.first.indices().begin(), row.first.indices().end());
    value.insert(value.end(), row.first.values().begin(), row.first.values().end());
    rlo.push_back(solver_bound(row.second.lo, COIN_DBL_MAX));
    rhi.push_back(solver_bound(row.second.hi, COIN_DBL_MAX));
  }
  const CoinPackedMatrix a(false, n, static_cast<int>(rows_->size()), static_cast<CoinBigIndex>(index.size()),
                           value.data(), index.data(), start.data(), length.data());
  std::vector<double> clo, chi, obj(static_cast<std::size_t>(n), 0.0);
  for (auto const& x : box_) {
    clo.push_back(solver_column_bound(x.lo));
    chi.push_back(solver_column_bound(x.hi));
  }
  lp_ = std::make_unique<ClpSimplex>(blank_solver());
  lp_->loadProblem(a, clo.data(), chi.data(), obj.data(), rlo.data(), rhi.data());
  // A basis of the right shape is a valid start whatever the rows' values
  // (the solver repairs a singular or infeasible one); it is used once.
  const lp_basis first = dense_ ? dense_->basis() : start_;
  if (first.size() == box_.size() + rows_->size()) lp_->copyinStatus(first.data());
  start_ = lp_basis();
  return *lp_;
}

dense_simplex& relaxation_lp::dense() const {
  if (dense_) return *dense_;
  const std::size_t n = box_.size();
  std::vector<double> a(rows_->size() * n, 0.0), rlo, rhi, clo, chi;
  rlo.reserve(rows_->size());
  rhi.reserve(rows_->size());
  clo.reserve(n);
  chi.reserve(n);
  for (std::size_t k = 0; k < rows_->size(); ++k) {
    auto const& row = (*rows_)[k].first;
    for (std::size_t e = 0; e < row.indices().size(); ++e)
      a[k * n + static_cast<std::size_t>(row.indices()[e])] += row.values()[e];
    rlo.push_back(solver_bound((*rows_)[k].second.lo, inf));
    rhi.push_back(solver_bound((*rows_)[k].second.hi, inf));
  }
  for (auto const& x : box_) {
    clo.push_back(solver_column_bound(x.lo));
    chi.push_back(solver_column_bound(x.hi));
  }
  dense_ = std::make_unique<dense_simplex>(static_cast<int>(n), std::move(a), rlo, rhi, std::move(clo),
                                           std::move(chi));
  if (start_.size() == n + rows_->size()) dense_->start_from(start_);
  start_ = lp_basis();
  return *dense_;
}

void relaxation_lp::note_ends(double const* x) const {
  for (std::size_t j = 0; j < box_.size(); ++j) {
    // Only true ends the solver saw unchanged count.
    if (std::fabs(box_[j].lo) <= largest_solver_column && x[j] == box_[j].lo) at_lower_[j] = true;
    if (std::fabs(box_[j].hi) <= largest_solver_column && x[j] == box_[j].hi) at_upper_[j] = true;
  }
}

bool relaxation_lp::narrow_to(std::vector<interval> const& box) {
  if (box.size() != box_.size()) return false;
  for (std::size_t j = 0; j < box.size(); ++j)
    if (!(box_[j].lo <= box[j].lo && box[j].hi <= box_[j].hi)) return false;
  for (std::size_t j = 0; j < box.size(); ++j) {
    if (box[j].lo == box_[j].lo && box[j].hi == box_[j].hi) continue;
    box_[j] = box[j];
    // An end the variable reached before is no longer its end.
    at_lower_[j] = at_upper_[j] = false;
    const double lo = solver_column_bound(box[j].lo), hi = solver_column_bound(box[j].hi);
    if (lp_) lp_->setColumnBounds(static_cast<int>(j), lo, hi);
    if (dense_) dense_->set_column_bounds(static_cast<int>(j), lo, hi);
  }
  return true;
}

lp_basis relaxation_lp::basis() const {
  if (solves_ == 0) return {};
  if (last_dense_) return dense_->basis();
  if (!lp_ || lp_->statusArray() == nullptr) return {};
  const unsigned char* s = lp_->statusArray();
  return lp_basis(s, s + box_.size() + rows_->size());
}

bool relaxation_lp::known_end(linalg::sparse_vector<double> const& c, double& bound) const {
  if (c.indices().size() != 1) return false;
  const auto j = static_cast<std::size_t>(c.indices()[0]);
  const double cj = c.values()[0];
  if (j >= box_.size() || cj == 0.0 || !(cj > 0.0 ? at_lower_[j] : at_upper_[j])) return false;
  // min cj x_j over the box alone: no relaxation can go below it, and a
  // solution of the relaxation reaches it.
  bound = (interval(cj) * box_[j]).lo;
  return std::isfinite(bound);
}

lp_bound relaxation_lp::minimize(linalg::sparse_vector<double> const& c) const {
  lp_bound result;
  if (known_end(c, result.value)) {
    result.status = lp_bound::outcome::bounded;
    return result;
  }
  for (std::size_t e = 0; e < c.indices().size(); ++e)
    if (c.indices()[e] < 0 || static_cast<std::size_t>(c.indices()[e]) >= box_.size())
      throw std::out_of_range("relaxation_lp: an objective coefficient beyond the box");
  if (small() && solve_dense(c, result)) return result;
  return solve_outside(c);
}

bool relaxation_lp::solve_dense(linalg::sparse_vector<double> const& c, lp_bound& result) const {
  dense_simplex& lp = dense();
  std::vector<double>& cost = cost_;
  cost.assign(box_.size(), 0.0);
  for (std::size_t e = 0; e < c.indices().size(); ++e) cost[static_cast<std::size_t>(c.indices()[e])] += c.values()[e];
  const int before = lp.iterations();
  const dense_simplex::outcome o = lp.minimize(cost);
  iterations_ += static_cast<unsigned>(lp.iterations() - before);
  if (o == dense_simplex::outcome::failed) return false;
  const lp_bound answer = o == dense_simplex::outcome::optimal ? optimal(c, lp.solution().data(), lp.duals())
                                                               : checked_infeasible(lp.infeasibility_ray());
  // An infeasibility the ray does not prove goes to the outside solver.
  if (o == dense_simplex::outcome::infeasible && answer.status != lp_bound::outcome::infeasible) return false;
  ++solves_;
  last_dense_ = true;
  result = answer;
  return true;
}

lp_bound relaxation_lp::solve_outside(linalg::sparse_vector<double> const& c) const {
  ClpSimplex& lp = solver();
  // Only the columns of the last objective and of c change.
  for (int j : objective_columns_) lp.setObjectiveCoefficient(j, 0.0);
  objective_columns_.clear();
  for (std::size_t e = 0; e < c.indices().size(); ++e) {
    lp.setObjectiveCoefficient(c.indices()[e], c.values()[e]);
    objective_columns_.push_back(c.indices()[e]);
  }
  // Only the objective changes between the solves of one LP: the solver
  // keeps its work areas and factorization from solve to solve instead of
  // making them again from the whole matrix each time.
  constexpr int keep_work_areas = 1, reuse_factorization = 2;
  lp.primal(0, keep_work_areas | reuse_factorization);
  ++solves_;
  last_dense_ = false;
  iterations_ += static_cast<unsigned>(std::max(0, lp.numberIterations()));
  if (lp.isProvenOptimal()) {
    const double* d = lp.dualRowSolution();
    return optimal(c, lp.primalColumnSolution(), std::vector<double>(d, d + rows_->size()));
  }
  if (lp.isProvenPrimalInfeasible()) {
    std::unique_ptr<double[]> ray(lp.infeasibilityRay());
    if (ray) return checked_infeasible(std::vector<double>(ray.get(), ray.get() + rows_->size()));
  }
  return {};
}

lp_bound relaxation_lp::optimal(linalg::sparse_vector<double> const& c, double const* x,
                                std::vector<double> const& y) const {
  note_ends(x);
  lp_bound result;
  result.value = dual_lower_bound(*rows_, box_, c, y);
  if (std::isfinite(result.value)) result.status = lp_bound::outcome::bounded;
  return result;
}

lp_bound relaxation_lp::checked_infeasible(std::vector<double> y) const {
  lp_bound result;
  if (certifies_infeasible(*rows_, box_, y)) {
    result.status = lp_bound::outcome::infeasible;
    return result;
  }
  for (double& v : y) v = -v;
  if (certifies_infeasible(*rows_, box_, y)) result.status = lp_bound::outcome::infeasible;
  return result;
}

}  // namespace zeph_im
