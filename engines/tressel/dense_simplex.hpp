#pragma once
// The simplex method on a small LP held densely:
//   min c.x  over  row_lo <= A x <= row_hi,  col_lo <= x <= col_hi,
// with finite column bounds. The outside LP solver spends some 100,000
// instructions on every solve whatever its size (setting up its work areas,
// refactorizing, checking its solution four ways), while the LPs of a small
// model take a few pivots on a basis of a few dozen rows.
//
// Each row i has a variable s_i = a_i.x within the row's bounds; a basis is
// m of the n + m variables, the others at one of their (finite) bounds, and
// its inverse is kept densely and updated at each pivot. The first solve
// starts from the rows' variables, a basis for which every column can be put
// at the bound its cost favours, and reaches a feasible point with the dual
// simplex method; later solves (another objective, narrower columns) start
// from the last basis, with the primal method when it is still feasible and
// the dual one when the columns' new costs allow. Nothing here is rigorous:
// the caller rebuilds its bounds from the multipliers.

#include <vector>

namespace zeph_im {

class dense_simplex {
public:
  // a holds the rows one after the other, columns entries each. A missing
  // row bound is infinite.
  dense_simplex(int columns, std::vector<double> a, std::vector<double> const& row_lo,
                std::vector<double> const& row_hi, std::vector<double> col_lo, std::vector<double> col_hi);

  void set_column_bounds(int j, double lo, double hi);

  // Starts the next solve from a basis: a status per column, then per row,
  // in the codes of the outside solver (basic 1, at the upper bound 2, at
  // the lower bound 3, fixed 5). False, with the current basis kept, when it
  // is not one (a count of basic variables other than the rows', a variable
  // at a missing bound, a singular basis matrix).
  bool start_from(std::vector<unsigned char> const& basis);
  std::vector<unsigned char> basis() const;

  enum class outcome { optimal, infeasible, failed };
  // failed: a solve that did not finish within its iteration budget, or on
  // a basis that lost its accuracy.
  outcome minimize(std::vector<double> const& c);

  // After an optimal solve: the point and the multipliers of the rows.
  std::vector<double> const& solution() const { return x_; }
  std::vector<double> const& duals() const { return y_; }
  // After an infeasible one: multipliers y of the rows with y.(A x) outside
  // the range of y.s over the rows' bounds for every x in the box.
  std::vector<double> const& infeasibility_ray() const { return y_; }

  int iterations() const { return iterations_; }

private:
  enum status : unsigned char { basic = 1, at_upper = 2, at_lower = 3 };

  double coefficient(int row, int variable) const;
  bool refactor();
  void start_cold();
  void compute_values();
  void compute_duals();
  void column_image(int variable, std::vector<double>& alpha) const;
  void pivot(int position, int entering, std::vector<double> const& alpha);
  bool primal_feasible() const;
  double infeasibility(int variable) const;
  bool make_dual_feasible();
  outcome primal();
  outcome dual();

  int n_, m_;
  std::vector<double> a_;          // rows scaled by row_factor_
  std::vector<double> row_factor_;  // powers of two
  std::vector<double> lower_, upper_, value_, cost_, reduced_;  // per variable: columns, then rows
  std::vector<unsigned char> status_;
  std::vector<int> head_;          // the basic variable of each position
  std::vector<double> inverse_;    // of the basis matrix, m x m
  std::vector<double> multipliers_;  // of the scaled rows
  std::vector<int> priced_;          // the rows of the non-zero ones
  std::vector<double> x_, y_;
  bool factored_ = false;
  // value_ holds the basic variables of the current basis and bounds.
  bool values_current_ = false;
  int pivots_since_refactor_ = 0;
  int iterations_ = 0;
};

}  // namespace zeph_im
