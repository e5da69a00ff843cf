#pragma once
// The chooser's decision from features: the category of a problem, the
// scaling of its features, its nearest reference rows and the solver with
// the best estimated score. Pure functions over the reference tables.

#include <bitset>
#include <utility>
#include <vector>

#include "engines/parvane/locopt_chooser_tables.hpp"

namespace zeph_im {

// Category 0 to 6 from the class codes (objective type, constraint type,
// convexity objective, problem class, differentiability classes); an
// inference_engine_exception when the codes fit no category.
int categorize(std::vector<int> const& classes);

// Scales the 8 features in place for the category: logs over the
// category's divisors for features 0 to 4 and 7 (a divisor 0 gives 1;
// values are clamped into [0, 1]), square roots of the densities 5 and 6.
void scale_num_feat(std::vector<double>& features, int category);

// Orders (distance, row) pairs by distance alone.
bool __docompare_pairs(std::pair<double, int> const& a, std::pair<double, int> const& b);

// The five rows of the category nearest to the scaled features, nearest
// first; a later row replaces a kept one only when strictly nearer.
std::vector<std::pair<double, int>> nearest_rows(std::vector<double> const& features, int category);

// The neighbours' weights: each distance raised to at least 0.001, over
// their sum. The weight grows with the distance.
std::vector<double> neighbour_weights(std::vector<std::pair<double, int>> const& near);

// A solver's score from its three estimates (success, speed, objective).
double solver_score(double const (&est)[locopt_tables::scores_per_solver], double weight_sc, double weight_fmin);

// The index of the greatest score among the applicable ones, scanning
// upward and replacing only on a strictly greater score; -1 when none is
// applicable.
int pick_best(std::vector<double> const& scores, std::bitset<locopt_tables::solver_count> applicable);

// The applicable solver with the greatest score estimated from the
// category's five nearest rows; -1 when none is applicable.
int best_solver(std::vector<double> const& features, int category, std::bitset<locopt_tables::solver_count> applicable,
                double weight_sc, double weight_fmin);

}  // namespace zeph_im
