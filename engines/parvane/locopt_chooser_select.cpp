/*
 * Estimates solver scores from the reference rows most similar to a problem and picks the best
 * applicable solver. The class codes first give a category, which selects the divisors, rows and
 * solver results used from then on. The features must be scaled for that same category before
 * best_solver compares them with the rows. That function then chains nearest_rows,
 * neighbour_weights, solver_score and pick_best. No state is kept between calls; only
 * scale_num_feat changes its argument.
 */
#include "engines/parvane/locopt_chooser_select.hpp"

#include <algorithm>
#include <cmath>

#include "api/exceptions.hpp"

namespace zeph_im {

namespace t = locopt_tables;

namespace {

[[noreturn]] void uncategorized() {
  throw zeph::inference_engine_exception(
      "Locopt Chooser: categorize(): internal error; problem cannot be categorized!");
}

bool one_of(int p, std::initializer_list<int> set) { return std::find(set.begin(), set.end(), p) != set.end(); }

// Weights of the features in the distance; category 3 has no inequality
// counts and no first-derivative density to compare.
double const feature_weights[t::feature_count] = {1.0 / 6, 1.0 / 6, 1.0 / 9, 1.0 / 9, 1.0 / 9, 1.0 / 6, 1.0 / 6, 0};
// Both weight rows sum to 1. Here feature 2 takes over the shares of 3 and 4, and feature 6 that
// of 5, which keeps distances on the same scale as in the other categories.
double const category3_weights[t::feature_count] = {1.0 / 6, 1.0 / 6, 1.0 / 3, 0, 0, 0, 1.0 / 3, 0};

// Feature index of each log-scaled position.
int const scaled_feature[t::scaled_count] = {0, 1, 2, 3, 4, 7};

constexpr std::size_t neighbour_count = 5;
constexpr double smallest_distance = 0.001;

}  // namespace

// The problem class p leads, and the objective type o and constraint type k settle the rest. For p
// = 0, o = 2 with k = 2 gives 0, o = 3 gives 1 and o = 0 gives 5. Within a branch the order
// matters: for p = 2 a quadratic objective gives 6 even when k > 2, which alone would give 4.
int categorize(std::vector<int> const& classes) {
  int const o = classes.at(0), k = classes.at(1), p = classes.at(3);
  if (one_of(p, {5, 10})) return 2;
  if (p == 7) return 5;
  if (one_of(p, {0, 8, 11, 12})) return o == 0 ? 5 : (o <= 2 && k == 2) ? 0 : 1;
  if (one_of(p, {3, 9})) return 2;
  if (one_of(p, {19, 20})) return 3;
  if (one_of(p, {15, 16})) {
    if (o > 2) return 3;
    if (o == 2) return 6;
    uncategorized();
  }
  if (p == 4) {
    if (o > 2 || k >= 2) return 4;
    uncategorized();
  }
  if (p == 2) {
    if (o == 2) return 6;
    if (o > 2 || k > 2) return 4;
    uncategorized();
  }
  if (one_of(p, {14, 18})) {
    if (o == 2) return 6;
    if (o > 2 || k > 2) return 3;
    uncategorized();
  }
  if (one_of(p, {1, 6, 13, 17, 21})) return 6;
  uncategorized();
}

void scale_num_feat(std::vector<double>& features, int category) {
  // This check also protects the table lookups in nearest_rows and best_solver, which index by
  // category without one.
  if (category < 0 || category >= t::category_count)
    throw zeph::inference_engine_exception("Locopt Chooser: categorize(): internal error; unknown category!");
  double const* divisors = t::maxlogprobs_us[category];
  for (int i = 0; i < t::scaled_count; ++i) {
    double& f = features.at(static_cast<std::size_t>(scaled_feature[i]));
    if (divisors[i] == 0) {
      f = 1;
      continue;
    }
    // With a shift of 1 and a divisor of 4, a count of 99 gives log10(100) / 4 = 0.5, and 99999
    // gives 1.25, cut to 1. NaN needs its own test because it fails v >= 1 and std::max(v, 0.0)
    // would return it.
    double const v = std::log10(f + t::shift[i]) / divisors[i];
    // The reference features lie in [0, 1]; a count of 0 without shift
    // has the log -inf, which would make every distance infinite.
    f = std::isnan(v) || v >= 1 ? 1 : std::max(v, 0.0);
  }
  // The root spreads out small densities: 0.01 becomes 0.1. Unlike the counts, these two are not
  // clamped.
  features.at(5) = std::sqrt(features.at(5));
  features.at(6) = std::sqrt(features.at(6));
}

bool __docompare_pairs(std::pair<double, int> const& a, std::pair<double, int> const& b) { return a.first < b.first; }

std::vector<std::pair<double, int>> nearest_rows(std::vector<double> const& features, int category) {
  double const* w = category == 3 ? category3_weights : feature_weights;
  double const(*rows)[t::feature_count] = t::probs[category];
  std::vector<std::pair<double, int>> pairs;
  pairs.reserve(static_cast<std::size_t>(t::sizes[category]));
  for (int r = 0; r < t::sizes[category]; ++r) {
    double d = 0;
    for (int f = 0; f < t::feature_count; ++f) {
      double const e = rows[r][f] - features.at(static_cast<std::size_t>(f));
      // The distance stays a squared one. The order is the same without the root, but
      // neighbour_weights uses the values themselves, so adding a root would change the scores.
      d += w[f] * e * e;
    }
    pairs.emplace_back(d, r);
  }
  // A stable sort keeps the earlier row among equal distances.
  std::stable_sort(pairs.begin(), pairs.end(), __docompare_pairs);
  pairs.resize(std::min(neighbour_count, pairs.size()));
  return pairs;
}

std::vector<double> neighbour_weights(std::vector<std::pair<double, int>> const& near) {
  std::vector<double> w;
  double sum = 0;
  // The floor keeps the sum above zero when rows match exactly. Distances 0, 0.001, 0.002, 0.002
  // and 0.004 become weights 0.1, 0.1, 0.2, 0.2 and 0.4.
  for (auto const& [d, r] : near) sum += w.emplace_back(std::max(d, smallest_distance));
  // In proportion to the distance, not to its inverse: the recommendations
  // the tables were checked against rely on it.
  for (double& x : w) x /= sum;
  return w;
}

double solver_score(double const (&est)[t::scores_per_solver], double weight_sc, double weight_fmin) {
  // A weighted mean in which the first estimate has the fixed weight 1. Estimates 0.9, 0.6 and 0.3
  // give 0.6 with both weights 1, and 0.9 with both 0.
  return (est[0] + weight_sc * est[1] + weight_fmin * est[2]) / (1 + weight_sc + weight_fmin);
}

int pick_best(std::vector<double> const& scores, std::bitset<t::solver_count> applicable) {
  int best = -1;
  for (std::size_t j = 0; j < scores.size() && j < applicable.size(); ++j)
    if (applicable[j] && (best < 0 || scores[j] > scores[static_cast<std::size_t>(best)])) best = static_cast<int>(j);
  return best;
}

int best_solver(std::vector<double> const& features, int category, std::bitset<t::solver_count> applicable,
                double weight_sc, double weight_fmin) {
  std::vector<std::pair<double, int>> const near = nearest_rows(features, category);
  std::vector<double> const w = neighbour_weights(near);
  std::vector<double> scores(t::solver_count, 0.0);
  for (std::size_t j = 0; j < scores.size(); ++j) {
    // Skipped solvers keep the score 0, which pick_best ignores because it consults the same
    // bitset.
    if (!applicable[j]) continue;
    double est[t::scores_per_solver] = {0, 0, 0};
    for (std::size_t i = 0; i < near.size(); ++i) {
      double const* row = t::solves[category][near[i].second];
      // A row stores the estimates solver by solver, so with three per solver, solver 2 occupies
      // columns 6 to 8. As the weights sum to 1, est ends up as an average over the neighbours.
      for (std::size_t m = 0; m < t::scores_per_solver; ++m) est[m] += row[t::scores_per_solver * j + m] * w[i];
    }
    scores[j] = solver_score(est, weight_sc, weight_fmin);
  }
  return pick_best(scores, applicable);
}

}  // namespace zeph_im
