#pragma once
// Slope-based linear relaxation: for the objective and every nonlinear
// constraint of a source model, interval slopes at a centre over a box give
// at most two linear rows that every point of the box satisfying the
// function's bounds also satisfies; the rows are merged and appended to a
// target model as linear constraints over its variables.
//
// Rows are sound under rounding: the value at the centre is the slope walk's
// rigorous centre enclosure, and every row bound is formed with the
// outward-rounded interval operations (the rounding mode stays
// round-to-nearest throughout, as the interval arithmetic assumes).

#include <optional>
#include <utility>
#include <vector>

#include "api/sparse_vector.hpp"
#include "platform/core/model.hpp"

namespace zeph_im {

// Coefficients by variable number, and the interval the row's sum lies in.
using relaxation_row = std::pair<linalg::sparse_vector<double>, zeph::interval>;

// Two lines that enclose a function over a box: at every point x of the
// box, lower.x + lower_constant <= f(x) <= upper.x + upper_constant. The
// constants are rounded outward, so the lines hold whatever the rounding.
struct slope_lines {
  linalg::sparse_vector<double> lower, upper;
  double lower_constant = 0.0, upper_constant = 0.0;
};

// Equal coefficients read as dense vectors (a missing entry is 0); a NaN
// equals nothing.
bool same_coefficients(linalg::sparse_vector<double> const& a,
                       linalg::sparse_vector<double> const& b);

class linear_relax_slope {
public:
  using walker = zeph::model::walker;

  // Lexicographic order of the dense coefficient vectors; bounds take no part.
  struct sort_constraints {
    bool operator()(relaxation_row const& a, relaxation_row const& b) const;
  };

  zeph::model* source_model = nullptr;
  zeph::model* target_model = nullptr;
  std::vector<zeph::interval> const* ranges = nullptr;  // by source node number
  bool copy_linear = false;
  // Asked between rows when set: once it answers true the relaxation is
  // given up (a large model's rows take seconds, past a time limit).
  bool (*stop)() = nullptr;
  // Target variable nodes by variable number; an entry equal to the target's
  // entry walker is not created yet.
  std::vector<walker> target_variables;
  // The lines of the objective over the box, set by lr_rows when the
  // objective has finite slopes there; they hold whatever bounds the
  // objective's range has, so they bound the objective over the rows.
  std::optional<slope_lines> objective_lines;

  // Builds the relaxation of the source model over `ranges` at `center` and
  // adds it to the target model. Returns 1 when the rows prove that the box
  // holds no feasible point, 2 when stop gave it up (nothing is added then),
  // 0 otherwise. A centre with fewer coordinates than variables is refused
  // (api_exception type 1); a coordinate outside the box (or NaN) is clamped
  // into it.
  int lr_gen(bool include_kj, std::vector<double> const& center);
  // The rows lr_gen adds, in the order the target lists them, without
  // writing them into a target: building a model only to read its rows back
  // cost more than the slopes. Returns 1 when the rows prove that the box
  // holds no feasible point, 2 when stop gave it up (rows is empty in both
  // cases), 0 otherwise; the same centre checks as lr_gen. The target model
  // may be null; a target that is set still has its variables narrowed by
  // bare-variable constraints.
  int lr_rows(bool include_kj, std::vector<double> const& center, std::vector<relaxation_row>& rows);

  // The lines of a function with centre enclosure F and slopes S at centre
  // over the box, where every slope is zero but those of variables
  // (increasing numbers below the model's variable count); none when a
  // range, slope, coordinate or F is not finite, or no variable with a slope
  // has a range of positive width.
  std::optional<slope_lines> lines(zeph::interval const& F, std::vector<zeph::interval> const& slopes,
                                   std::vector<unsigned> const& variables,
                                   std::vector<double> const& center) const;
  // Appends the rows of one function with centre enclosure F and slopes S.
  void compute_constraint(walker const& node, zeph::interval const& F,
                          std::vector<zeph::interval> const& slopes,
                          std::vector<double> const& center, std::vector<relaxation_row>& rows);
  // The same when every slope is zero but those of variables (increasing
  // numbers below the model's variable count).
  void compute_constraint(walker const& node, zeph::interval const& F,
                          std::vector<zeph::interval> const& slopes, std::vector<unsigned> const& variables,
                          std::vector<double> const& center, std::vector<relaxation_row>& rows);
  // Appends the source model's linear constraints as rows (bare variables
  // narrow the target variable's bounds instead, when there is a target).
  void copy_linear_constraints(std::vector<relaxation_row>& rows);
  // Sorts and merges rows with equal coefficients; true when a merge is empty.
  bool simplify_constraints(std::vector<relaxation_row>& rows);
  // A new weighted-sum node of the target model over its variables.
  walker make_lin(linalg::sparse_vector<double> const& coefficients);

private:
  struct slope_work;
  walker target_variable(unsigned k);
  void register_constraint(walker node, zeph::interval const& bounds);
  // The slopes of the function at node and its rows; answers its lines.
  std::optional<slope_lines> relax(walker const& node, std::vector<double> const& center, slope_work& work,
                                   std::vector<relaxation_row>& rows);
  // Appends the rows that the function at node's range and its lines give.
  void add_rows(walker const& node, slope_lines const& l, std::vector<relaxation_row>& rows) const;
  std::vector<double> clamped_center(std::vector<double> const& center) const;
};

}  // namespace zeph_im
