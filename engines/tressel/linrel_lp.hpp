#pragma once
// Bounds of a linear function over a relaxation (the box and linear rows),
// by linear programming. An LP solver's answer is floating point and proves
// nothing by itself, so every bound taken from it is recomputed from its
// dual vector with outward-rounded interval arithmetic: for any multipliers
// y, c.x = y.(A x) + (c - A^T y).x, and over the box and the row bounds the
// right side has a rigorous lower bound. Infeasibility is only claimed when
// a multiplier vector (the solver's dual ray) is checked to prove it.

#include <memory>
#include <vector>

#include "engines/tressel/linrel_slope.hpp"

class ClpSimplex;

namespace zeph_im {

class dense_simplex;

struct lp_bound {
  enum class outcome { bounded, infeasible, unknown };
  outcome status = outcome::unknown;
  double value = 0.0;  // a rigorous bound when status is bounded
};

// A valid lower bound of c.x over {x in box : every row holds}, from any
// multipliers y (one per row); -infinity when the box is unbounded where the
// residual is not zero, or a multiplier needs a missing row bound.
double dual_lower_bound(std::vector<relaxation_row> const& rows, std::vector<zeph::interval> const& box,
                        linalg::sparse_vector<double> const& c, std::vector<double> const& y);

// True when the multipliers y prove that no point of the box meets all rows:
// the range of y.(A x) over the box misses every value y.s with s within the
// row bounds.
bool certifies_infeasible(std::vector<relaxation_row> const& rows,
                          std::vector<zeph::interval> const& box, std::vector<double> const& y);

// The rows of a relaxation that the LP solvers take, shared by every LP over
// the relaxation: solver_rows keeps those without empty or huge bounds and
// without coefficients too large or too far apart, which could drive a
// solver into numerical trouble; leaving a row out only weakens the bounds.
using lp_rows = std::shared_ptr<const std::vector<relaxation_row>>;
lp_rows solver_rows(std::vector<relaxation_row> rows);

// The status of every column, then of every row, in an LP's basis: what
// the LP of a later relaxation of the same shape (the same box in a later
// round, or a child box) starts from.
using lp_basis = std::vector<unsigned char>;

// The LP over the rows and the box, solved once per objective. The rows and
// the box stay the same for every objective, so the solver keeps its last
// optimal basis and starts the next solve from it (a new objective leaves
// that basis primal feasible): the bounds of a box's variables cost a few
// pivots each instead of a solve from scratch. The first solve starts from
// the given basis when it has one status per column and row (rows of another
// count start cold). Warm or cold, the bound is rebuilt from the dual vector
// alone, so it is as rigorous either way.
class relaxation_lp {
public:
  relaxation_lp(std::vector<relaxation_row> rows, std::vector<zeph::interval> box, lp_basis start = {});
  relaxation_lp(lp_rows rows, std::vector<zeph::interval> box, lp_basis start = {});
  ~relaxation_lp();

  // A rigorous lower bound of c.x (minimize) or upper bound (maximize). The
  // bound of a single variable that an earlier solution already put at the
  // same end of its range is that end, with no solve.
  lp_bound minimize(linalg::sparse_vector<double> const& c) const;
  lp_bound maximize(linalg::sparse_vector<double> const& c) const;

  // Takes box in place of the LP's box when every range of box lies within
  // the LP's (the rows, valid over the larger box, hold over it): later
  // solves keep the basis and factorization and see only the changed column
  // bounds. False, with nothing changed, for any other box.
  bool narrow_to(std::vector<zeph::interval> const& box);

  // Solves made so far (the skipped ones not counted), and the simplex
  // iterations they took.
  unsigned solves() const { return solves_; }
  unsigned iterations() const { return iterations_; }
  // The basis the last solve ended on; empty before the first solve.
  lp_basis basis() const;

private:
  // An LP of at most this many rows, and entries in all, is solved by the
  // dense simplex (dense_simplex.hpp), the others by the outside solver,
  // which is also what a dense solve that gives up falls back on. A pivot
  // of the dense one costs some rows times columns operations.
  static constexpr std::size_t dense_rows = 40, dense_entries = 4000;
  bool small() const { return rows_->size() <= dense_rows && rows_->size() * box_.size() <= dense_entries; }

  // The solvers with the rows and the box loaded, each made on its first
  // solve from the starting basis (the outside one, when the dense one came
  // first, from the dense one's).
  ClpSimplex& solver() const;
  dense_simplex& dense() const;
  // A solve by each: the dense one false when it gave up.
  bool solve_dense(linalg::sparse_vector<double> const& c, lp_bound& result) const;
  lp_bound solve_outside(linalg::sparse_vector<double> const& c) const;
  // The bound from an optimal solution x and its multipliers y.
  lp_bound optimal(linalg::sparse_vector<double> const& c, double const* x, std::vector<double> const& y) const;
  // Infeasible when the multipliers y, or -y, prove it.
  lp_bound checked_infeasible(std::vector<double> y) const;
  // Records which variables a solution x puts at an end of their range.
  void note_ends(double const* x) const;
  // The bound of c.x when c is one variable's multiple and an earlier
  // solution reached that variable's end in c's direction.
  bool known_end(linalg::sparse_vector<double> const& c, double& bound) const;

  lp_rows rows_;
  std::vector<zeph::interval> box_;
  mutable lp_basis start_;  // used by the first solve, then dropped
  mutable std::unique_ptr<ClpSimplex> lp_;
  mutable std::unique_ptr<dense_simplex> dense_;
  mutable bool last_dense_ = false;  // which solver made the last solve
  // The columns whose objective coefficient the last solve set non-zero.
  mutable std::vector<int> objective_columns_;
  // Per variable: an optimal solution seen so far lies at its lower (upper)
  // end, so no LP can move that bound.
  mutable std::vector<bool> at_lower_, at_upper_;
  mutable unsigned solves_ = 0;
  mutable unsigned iterations_ = 0;
  // Scratch of the solves (a box runs tens of LPs): maximize's negated
  // objective and the dense solver's cost row.
  mutable linalg::sparse_vector<double> negated_;
  mutable std::vector<double> cost_;
};

}  // namespace zeph_im
