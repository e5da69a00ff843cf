#include "engines/tressel/dense_simplex.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace zeph_im {

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// Rows are scaled so that their largest coefficient lies in [1, 2): the
// tolerances below are then on one scale for every row.
constexpr double feasibility_tolerance = 1e-9;
constexpr double optimality_tolerance = 1e-9;
constexpr double pivot_tolerance = 1e-9;
// Below this a pivot of the basis matrix's inversion counts as zero.
constexpr double singular_pivot = 1e-12;
// The basis inverse is recomputed from the matrix after this many updates,
// which would otherwise gather rounding error.
constexpr int refactor_every = 50;

// How far a variable may lie outside its bound b and count as within it.
double tolerance(double b) { return feasibility_tolerance * (1.0 + std::fabs(b)); }

// The codes of a basis passed in and out, those of the outside LP solver.
constexpr unsigned char code_basic = 1, code_at_upper = 2, code_at_lower = 3, code_fixed = 5;

}  // namespace

dense_simplex::dense_simplex(int columns, std::vector<double> a, std::vector<double> const& row_lo,
                             std::vector<double> const& row_hi, std::vector<double> col_lo,
                             std::vector<double> col_hi)
    : n_(columns),
      m_(static_cast<int>(row_lo.size())),
      a_(std::move(a)),
      row_factor_(row_lo.size(), 1.0),
      lower_(std::move(col_lo)),
      upper_(std::move(col_hi)) {
  const auto total = static_cast<std::size_t>(n_ + m_);
  lower_.resize(total);
  upper_.resize(total);
  for (int i = 0; i < m_; ++i) {
    double* row = a_.data() + static_cast<std::ptrdiff_t>(i) * n_;
    double largest = 0.0;
    for (int j = 0; j < n_; ++j) largest = std::max(largest, std::fabs(row[j]));
    const double factor = largest > 0.0 ? std::ldexp(1.0, -std::ilogb(largest)) : 1.0;
    for (int j = 0; j < n_; ++j) row[j] *= factor;
    row_factor_[i] = factor;
    lower_[n_ + i] = row_lo[i] * factor;
    upper_[n_ + i] = row_hi[i] * factor;
  }
  value_.assign(total, 0.0);
  cost_.assign(total, 0.0);
  reduced_.assign(total, 0.0);
  status_.assign(total, at_lower);
  head_.assign(static_cast<std::size_t>(m_), 0);
  inverse_.assign(static_cast<std::size_t>(m_) * m_, 0.0);
  multipliers_.assign(static_cast<std::size_t>(m_), 0.0);
}

double dense_simplex::coefficient(int row, int variable) const {
  if (variable < n_) return a_[static_cast<std::size_t>(row) * n_ + variable];
  return variable - n_ == row ? -1.0 : 0.0;
}

void dense_simplex::set_column_bounds(int j, double lo, double hi) {
  lower_[j] = lo;
  upper_[j] = hi;
  if (status_[j] != basic) value_[j] = status_[j] == at_upper ? hi : lo;
  values_current_ = false;
}

// The rows' variables make the basis, whose matrix is -I; every column sits
// at the bound its cost favours, which makes the basis dual feasible.
void dense_simplex::start_cold() {
  std::fill(inverse_.begin(), inverse_.end(), 0.0);
  for (int p = 0; p < m_; ++p) {
    head_[p] = n_ + p;
    status_[n_ + p] = basic;
    inverse_[static_cast<std::size_t>(p) * m_ + p] = -1.0;
  }
  for (int j = 0; j < n_; ++j) {
    status_[j] = cost_[j] < 0.0 ? at_upper : at_lower;
    value_[j] = status_[j] == at_upper ? upper_[j] : lower_[j];
  }
  factored_ = true;
  values_current_ = false;
  pivots_since_refactor_ = 0;
}

bool dense_simplex::refactor() {
  const auto m = static_cast<std::size_t>(m_);
  std::vector<double> b(m * m);
  for (std::size_t i = 0; i < m; ++i)
    for (std::size_t p = 0; p < m; ++p) b[i * m + p] = coefficient(static_cast<int>(i), head_[p]);
  std::fill(inverse_.begin(), inverse_.end(), 0.0);
  for (std::size_t i = 0; i < m; ++i) inverse_[i * m + i] = 1.0;
  // Gauss-Jordan on [B | I] with row exchanges: the right half ends as B^-1.
  for (std::size_t c = 0; c < m; ++c) {
    std::size_t r = c;
    for (std::size_t i = c + 1; i < m; ++i)
      if (std::fabs(b[i * m + c]) > std::fabs(b[r * m + c])) r = i;
    if (std::fabs(b[r * m + c]) < singular_pivot) return false;
    if (r != c)
      for (std::size_t k = 0; k < m; ++k) {
        std::swap(b[r * m + k], b[c * m + k]);
        std::swap(inverse_[r * m + k], inverse_[c * m + k]);
      }
    const double d = b[c * m + c];
    for (std::size_t k = 0; k < m; ++k) {
      b[c * m + k] /= d;
      inverse_[c * m + k] /= d;
    }
    for (std::size_t i = 0; i < m; ++i) {
      const double f = b[i * m + c];
      if (i == c || f == 0.0) continue;
      for (std::size_t k = 0; k < m; ++k) {
        b[i * m + k] -= f * b[c * m + k];
        inverse_[i * m + k] -= f * inverse_[c * m + k];
      }
    }
  }
  pivots_since_refactor_ = 0;
  return true;
}

bool dense_simplex::start_from(std::vector<unsigned char> const& basis) {
  if (basis.size() != static_cast<std::size_t>(n_ + m_)) return false;
  std::vector<unsigned char> status(basis.size());
  std::vector<int> head;
  for (std::size_t k = 0; k < basis.size(); ++k) {
    const unsigned char code = basis[k] & 7;
    if (code == code_basic) {
      status[k] = basic;
      head.push_back(static_cast<int>(k));
    } else if (code == code_at_upper && std::isfinite(upper_[k])) {
      status[k] = at_upper;
    } else if ((code == code_at_lower || code == code_fixed) && std::isfinite(lower_[k])) {
      status[k] = at_lower;
    } else {
      return false;
    }
  }
  if (head.size() != static_cast<std::size_t>(m_)) return false;
  const auto kept_status = status_;
  const auto kept_head = head_;
  const auto kept_inverse = inverse_;
  status_ = status;
  head_ = head;
  if (!refactor()) {
    status_ = kept_status;
    head_ = kept_head;
    inverse_ = kept_inverse;
    return false;
  }
  for (std::size_t k = 0; k < status_.size(); ++k)
    if (status_[k] != basic) value_[k] = status_[k] == at_upper ? upper_[k] : lower_[k];
  factored_ = true;
  values_current_ = false;
  return true;
}

std::vector<unsigned char> dense_simplex::basis() const {
  std::vector<unsigned char> codes(status_.size());
  for (std::size_t k = 0; k < status_.size(); ++k)
    codes[k] = status_[k] == basic ? code_basic : status_[k] == at_upper ? code_at_upper : code_at_lower;
  return codes;
}

// The basic variables from the others: B x_B = -N x_N.
void dense_simplex::compute_values() {
  std::vector<double> rhs(static_cast<std::size_t>(m_), 0.0);
  for (int k = 0; k < n_ + m_; ++k) {
    if (status_[k] == basic || value_[k] == 0.0) continue;
    if (k < n_) {
      for (int i = 0; i < m_; ++i) rhs[i] -= a_[static_cast<std::size_t>(i) * n_ + k] * value_[k];
    } else {
      rhs[k - n_] += value_[k];
    }
  }
  for (int p = 0; p < m_; ++p) {
    const double* row = inverse_.data() + static_cast<std::ptrdiff_t>(p) * m_;
    double v = 0.0;
    for (int i = 0; i < m_; ++i) v += row[i] * rhs[i];
    value_[head_[p]] = v;
  }
  values_current_ = true;
}

// y = c_B B^-1 and the reduced costs c - M^T y.
void dense_simplex::compute_duals() {
  std::fill(multipliers_.begin(), multipliers_.end(), 0.0);
  for (int p = 0; p < m_; ++p) {
    const double c = cost_[head_[p]];
    if (c == 0.0) continue;
    const double* row = inverse_.data() + static_cast<std::ptrdiff_t>(p) * m_;
    for (int i = 0; i < m_; ++i) multipliers_[i] += c * row[i];
  }
  // Rows whose multiplier is zero add nothing to a reduced cost (at most
  // the sign of a zero one, which no test reads).
  priced_.clear();
  for (int i = 0; i < m_; ++i)
    if (multipliers_[i] != 0.0) priced_.push_back(i);
  for (int k = 0; k < n_ + m_; ++k) {
    if (status_[k] == basic) {
      reduced_[k] = 0.0;
    } else if (k < n_) {
      double d = cost_[k];
      for (int i : priced_) d -= a_[static_cast<std::size_t>(i) * n_ + k] * multipliers_[i];
      reduced_[k] = d;
    } else {
      reduced_[k] = multipliers_[k - n_];
    }
  }
}

// B^-1 times the variable's column.
void dense_simplex::column_image(int variable, std::vector<double>& alpha) const {
  alpha.assign(static_cast<std::size_t>(m_), 0.0);
  for (int p = 0; p < m_; ++p) {
    const double* row = inverse_.data() + static_cast<std::ptrdiff_t>(p) * m_;
    if (variable >= n_) {
      alpha[p] = -row[variable - n_];
      continue;
    }
    double v = 0.0;
    for (int i = 0; i < m_; ++i) v += row[i] * a_[static_cast<std::size_t>(i) * n_ + variable];
    alpha[p] = v;
  }
}

void dense_simplex::pivot(int position, int entering, std::vector<double> const& alpha) {
  const auto m = static_cast<std::size_t>(m_);
  double* pivot_row = inverse_.data() + position * m;
  const double d = alpha[position];
  for (std::size_t i = 0; i < m; ++i) pivot_row[i] /= d;
  for (std::size_t p = 0; p < m; ++p) {
    const double f = alpha[p];
    if (static_cast<int>(p) == position || f == 0.0) continue;
    double* row = inverse_.data() + p * m;
    for (std::size_t i = 0; i < m; ++i) row[i] -= f * pivot_row[i];
  }
  head_[position] = entering;
  status_[entering] = basic;
  ++pivots_since_refactor_;
  ++iterations_;
}

double dense_simplex::infeasibility(int variable) const {
  const double v = value_[variable], lo = lower_[variable], hi = upper_[variable];
  if (v < lo - tolerance(lo)) return lo - v;
  if (v > hi + tolerance(hi)) return v - hi;
  return 0.0;
}

bool dense_simplex::primal_feasible() const {
  for (int p = 0; p < m_; ++p)
    if (infeasibility(head_[p]) > 0.0) return false;
  return true;
}

// Puts every non-basic variable at the bound its reduced cost favours;
// false when one would need a missing bound.
bool dense_simplex::make_dual_feasible() {
  compute_duals();
  for (int k = 0; k < n_ + m_; ++k) {
    if (status_[k] == basic || lower_[k] == upper_[k]) continue;
    if (status_[k] == at_lower && reduced_[k] < -optimality_tolerance) {
      if (!std::isfinite(upper_[k])) return false;
      status_[k] = at_upper;
      value_[k] = upper_[k];
    } else if (status_[k] == at_upper && reduced_[k] > optimality_tolerance) {
      if (!std::isfinite(lower_[k])) return false;
      status_[k] = at_lower;
      value_[k] = lower_[k];
    }
  }
  return true;
}

// The primal method from a feasible basis: the entering variable is the
// one whose reduced cost gains most.
dense_simplex::outcome dense_simplex::primal() {
  const int budget = 10 * (n_ + m_) + 50;
  std::vector<double> alpha;
  // A variable that only moves to its other bound leaves the basis, and so
  // the multipliers and reduced costs, as they were.
  bool duals_current = false;
  for (int step = 0; step < budget; ++step) {
    if (!duals_current) compute_duals();
    duals_current = true;
    int entering = -1;
    double gain = optimality_tolerance;
    for (int k = 0; k < n_ + m_; ++k) {
      if (status_[k] == basic || lower_[k] == upper_[k]) continue;
      const double g = status_[k] == at_lower ? -reduced_[k] : reduced_[k];
      if (g > gain) {
        gain = g;
        entering = k;
      }
    }
    if (entering < 0) return outcome::optimal;
    const double dir = status_[entering] == at_lower ? 1.0 : -1.0;
    column_image(entering, alpha);
    // Harris's ratio test: the longest step that leaves every basic variable
    // within its bounds widened by the tolerance, then among the variables
    // that block within it the one of the largest pivot, which keeps the
    // basis matrix well conditioned on nearly parallel rows.
    auto blocking = [&](int p, bool widened) {
      const int v = head_[p];
      const double change = -dir * alpha[p];  // of the basic variable per unit step
      if (change < 0.0 && std::isfinite(lower_[v])) {
        const double room = value_[v] - lower_[v] + (widened ? tolerance(lower_[v]) : 0.0);
        return std::max(room, 0.0) / -change;
      }
      if (change > 0.0 && std::isfinite(upper_[v])) {
        const double room = upper_[v] - value_[v] + (widened ? tolerance(upper_[v]) : 0.0);
        return std::max(room, 0.0) / change;
      }
      return inf;
    };
    double longest = inf;
    for (int p = 0; p < m_; ++p)
      if (std::fabs(alpha[p]) > pivot_tolerance) longest = std::min(longest, blocking(p, true));
    double step_length = upper_[entering] - lower_[entering];
    int leaving = -1;
    if (!(step_length <= longest)) {
      for (int p = 0; p < m_; ++p)
        if (std::fabs(alpha[p]) > pivot_tolerance && blocking(p, false) <= longest &&
            (leaving < 0 || std::fabs(alpha[p]) > std::fabs(alpha[leaving])))
          leaving = p;
      step_length = leaving >= 0 ? blocking(leaving, false) : inf;
    }
    if (!std::isfinite(step_length)) return outcome::failed;  // unbounded: not from a box
    // The step moves the basic variables along the column's image; they are
    // computed afresh from the others only with a new inverse.
    for (int p = 0; p < m_; ++p) value_[head_[p]] -= dir * alpha[p] * step_length;
    value_[entering] += dir * step_length;
    if (leaving < 0) {
      // The entering variable reaches its other bound first.
      status_[entering] = dir > 0 ? at_upper : at_lower;
      value_[entering] = dir > 0 ? upper_[entering] : lower_[entering];
      ++iterations_;
    } else {
      const int v = head_[leaving];
      const bool to_lower = -dir * alpha[leaving] < 0.0;
      status_[v] = to_lower ? at_lower : at_upper;
      value_[v] = to_lower ? lower_[v] : upper_[v];
      pivot(leaving, entering, alpha);
      duals_current = false;
      if (pivots_since_refactor_ >= refactor_every) {
        if (!refactor()) return outcome::failed;
        compute_values();
      }
    }
  }
  return outcome::failed;
}

// The dual method from a dual feasible basis: the leaving variable is the
// basic one furthest outside its bounds; the entering one keeps every
// reduced cost's sign. No entering variable: the leaving one's row of the
// inverse proves the rows cannot all hold.
dense_simplex::outcome dense_simplex::dual() {
  const int budget = 10 * (n_ + m_) + 50;
  std::vector<double> alpha, row_alpha;
  compute_values();
  for (int step = 0; step < budget; ++step) {
    compute_duals();
    int leaving = -1;
    double worst = 0.0;
    for (int p = 0; p < m_; ++p) {
      const double f = infeasibility(head_[p]);
      if (f > worst) {
        worst = f;
        leaving = p;
      }
    }
    if (leaving < 0) return outcome::optimal;
    const int v = head_[leaving];
    const bool increase = value_[v] < lower_[v];
    const double* rho = inverse_.data() + static_cast<std::ptrdiff_t>(leaving) * m_;
    // Harris's ratio test on the reduced costs, as in the primal method.
    row_alpha.assign(static_cast<std::size_t>(n_ + m_), 0.0);
    double largest_ratio = inf;
    for (int k = 0; k < n_ + m_; ++k) {
      if (status_[k] == basic || lower_[k] == upper_[k]) continue;
      double a = 0.0;
      if (k < n_) {
        for (int i = 0; i < m_; ++i) a += rho[i] * a_[static_cast<std::size_t>(i) * n_ + k];
      } else {
        a = -rho[k - n_];
      }
      // x_v changes by -a per unit of x_k: it must move toward its bounds.
      const double toward = increase ? -a : a;
      if (status_[k] == at_lower ? toward > pivot_tolerance : toward < -pivot_tolerance) {
        row_alpha[k] = a;
        largest_ratio = std::min(largest_ratio, (std::fabs(reduced_[k]) + optimality_tolerance) / std::fabs(a));
      }
    }
    int entering = -1;
    for (int k = 0; k < n_ + m_; ++k)
      if (row_alpha[k] != 0.0 && std::fabs(reduced_[k]) / std::fabs(row_alpha[k]) <= largest_ratio &&
          (entering < 0 || std::fabs(row_alpha[k]) > std::fabs(row_alpha[entering])))
        entering = k;
    if (entering < 0) {
      std::copy(rho, rho + m_, multipliers_.begin());
      return outcome::infeasible;
    }
    column_image(entering, alpha);
    if (std::fabs(alpha[leaving]) <= pivot_tolerance) return outcome::failed;
    // The entering variable moves until the leaving one sits at the bound
    // it left by; the other basic variables move with it.
    const double bound = increase ? lower_[v] : upper_[v];
    const double move = (value_[v] - bound) / alpha[leaving];
    for (int p = 0; p < m_; ++p) value_[head_[p]] -= alpha[p] * move;
    value_[entering] += move;
    status_[v] = increase ? at_lower : at_upper;
    value_[v] = bound;
    pivot(leaving, entering, alpha);
    if (pivots_since_refactor_ >= refactor_every) {
      if (!refactor()) return outcome::failed;
      compute_values();
    }
  }
  return outcome::failed;
}

dense_simplex::outcome dense_simplex::minimize(std::vector<double> const& c) {
  std::copy(c.begin(), c.begin() + std::min<std::ptrdiff_t>(n_, static_cast<std::ptrdiff_t>(c.size())),
            cost_.begin());
  if (!factored_) start_cold();
  // A new objective alone leaves the point where the last solve left it.
  if (!values_current_) compute_values();
  outcome o;
  if (primal_feasible()) {
    o = primal();
  } else {
    if (!make_dual_feasible()) start_cold();
    o = dual();
    // The dual method ends feasible; the primal one removes what rounding
    // left of dual infeasibility.
    if (o == outcome::optimal) o = primal();
  }
  if (o == outcome::failed) {
    factored_ = false;
    return o;
  }
  // An optimum is the primal method's, whose multipliers are current.
  x_.assign(value_.begin(), value_.begin() + n_);
  y_.resize(static_cast<std::size_t>(m_));
  double largest = 0.0;
  for (double y : multipliers_) largest = std::max(largest, std::fabs(y));
  for (int i = 0; i < m_; ++i) {
    double y = multipliers_[i];
    // A multiplier of an optimum that would need a row's missing bound is
    // rounding error of a row at its other bound or inside both; in a ray,
    // one far below the others is. Either would leave the caller's bound
    // infinite or its proof void.
    if (o == outcome::optimal ? (y > 0.0 && !std::isfinite(lower_[n_ + i])) ||
                                    (y < 0.0 && !std::isfinite(upper_[n_ + i]))
                              : std::fabs(y) <= 1e-9 * largest)
      y = 0.0;
    y_[i] = y * row_factor_[i];
  }
  return o;
}

}  // namespace zeph_im
