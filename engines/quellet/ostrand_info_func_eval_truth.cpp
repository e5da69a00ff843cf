// The truth-valued and counting kinds of the double evaluator: 1 for true,
// 0 for false; a kind stops walking its children once its value is settled.

#include <algorithm>
#include <climits>
#include <cmath>

#include "engines/quellet/ostrand_info_double_kinds.hpp"
#include "engines/quellet/ostrand_info_func_eval.hpp"

namespace zeph {
namespace {

constexpr double no_level = static_cast<double>(INT_MAX);

}  // namespace

int func_eval::step_truth(expression_node const& n, double v) {
  using double_kinds::in_interval;
  auto& d = eval_data;
  double& value = d.value;
  const std::size_t k = static_cast<std::size_t>(d.child);
  const double t = n.coeffs.at(k) * v;
  auto box_k = [&n, k]() -> interval const& { return n.params.i().at(k); };
  int result = 0;
  switch (n.function_type) {
    case EXPRINFO_IN:
      if (value == -1.0 || !in_interval(t, box_k())) {
        value = -1.0;
        result = -1;
      } else if (value == 1.0 && (t == box_k().inf() || t == box_k().sup())) {
        value = 0.0;
      }
      break;
    case EXPRINFO_IF:
      if (k == 0) {
        if (in_interval(t, n.params.ni())) {
          d.child = 1;
          return 0;
        }
        d.child = 2;
        return 1;  // the then-branch is passed over
      }
      value = t;
      return -1;
    case EXPRINFO_AND:
      if (value == 1.0 && !in_interval(t, box_k())) {
        value = 0.0;
        result = -1;
      }
      break;
    case EXPRINFO_OR:
      if (value == 0.0 && in_interval(t, box_k())) {
        value = 1.0;
        result = -1;
      }
      break;
    case EXPRINFO_NOT:
      value = in_interval(t, n.params.ni()) ? 0.0 : 1.0;
      break;
    case EXPRINFO_IMPLIES:
      if (k == 0) {
        if (!in_interval(t, box_k())) {
          value = 1.0;
          result = -1;
        }
      } else {
        value = in_interval(t, box_k()) ? 1.0 : 0.0;
      }
      break;
    case EXPRINFO_COUNT:
      if (in_interval(t, box_k())) value += 1.0;
      break;
    case EXPRINFO_ALLDIFF: {
      auto& kept = d.scratch.kept;
      const double tol = n.params.nd();
      const bool close = std::any_of(kept.begin(), kept.end(),
                                     [&](double s) { return std::fabs(t - s) <= tol; });
      if (close) {
        value = 0.0;
        kept.clear();
        result = -1;
      } else {
        kept.push_back(t);
        if (k + 1 == n.n_children) kept.clear();
      }
      break;
    }
    case EXPRINFO_HISTOGRAM:
      result = step_histogram(n, t);
      break;
    case EXPRINFO_LEVEL:
      result = step_level(n, t);
      break;
    case EXPRINFO_NEIGHBOR:
      if (k == 0) {
        value = t;
      } else {
        auto const& pairs = n.params.n();
        const double a = value, b = n.coeffs.at(1) * v;
        value = 0.0;
        for (std::size_t j = 0; j + 1 < pairs.size(); j += 2)
          if (a == pairs[j] && b == pairs[j + 1]) value = 1.0;
      }
      break;
    case EXPRINFO_NOGOOD:
      if (value == 0.0) {
        result = -1;
      } else if (t != n.params.n().at(k)) {
        value = 0.0;
        result = -1;
      }
      break;
    default:
      break;
  }
  ++d.child;
  return result;
}

// Bin b counts the terms in interval 2b; after the last term each bin's count
// must lie in interval 2b+1, the bin's allowed counts (a bin without that
// interval accepts any count).
int func_eval::step_histogram(expression_node const& n, double t) {
  auto& d = eval_data;
  auto const& limits = n.params.i();
  auto& bins = d.scratch.bins;
  for (std::size_t b = 0; b < bins.size(); ++b)
    if (double_kinds::in_interval(t, limits.at(2 * b))) ++bins[b];
  if (static_cast<unsigned>(d.child) + 1 == n.n_children) {
    for (std::size_t b = 0; b < bins.size() && 2 * b + 1 < limits.size(); ++b)
      if (!double_kinds::in_interval(static_cast<double>(bins[b]), limits[2 * b + 1])) {
        d.value = 0.0;
        break;
      }
    bins.clear();
  }
  return 0;
}

// The value is the lowest level, from the current one up, whose interval for
// this child holds the term; no such level ends the walk at "none".
int func_eval::step_level(expression_node const& n, double t) {
  auto& d = eval_data;
  if (d.value == no_level) return 0;
  auto const& levels = n.params.im();
  const int k = d.child;
  for (int l = static_cast<int>(std::trunc(d.value)); l < levels.nrows(); ++l)
    if (double_kinds::in_interval(t, levels(l, k))) {
      d.value = l;
      return 0;
    }
  d.value = no_level;
  return -1;
}

}  // namespace zeph
