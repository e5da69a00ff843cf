// The truth-valued and counting kinds of the interval evaluator. Truth values
// are [1,1] certainly true, [0,0] certainly false, [0,1] undecided; a kind
// stops walking its children as soon as its value is settled.

#include "api/evaluators/interval_eval.hpp"
#include "api/evaluators/truth_kinds.hpp"
#include "api/evaluators/truth_tests.hpp"

namespace zeph {

int interval_eval::combine_truth(expression_node const& n, interval const& r) {
  auto& d = eval_data;
  interval& v = d.value;
  const std::size_t k = static_cast<std::size_t>(d.child_index);
  const interval t = r * n.coeffs[k];
  auto box_k = [&n, k]() -> interval const& { return n.params.i().at(k); };
  int result = 0;
  switch (n.function_type) {
    case EXPRINFO_IN:
      return combine_in(n, t);
    case EXPRINFO_IF:
      return combine_if(n, t);
    case EXPRINFO_ALLDIFF:
      return combine_alldiff(n, t);
    case EXPRINFO_LEVEL:
      return combine_level(n, t);
    case EXPRINFO_NEIGHBOR:
      combine_neighbor(n, r);
      break;
    case EXPRINFO_AND:
      if (!equals_point(v, 0.0)) {
        if (t.is_empty() || disjoint(t, box_k())) {
          v = interval(0.0);
          result = -1;
        } else if (!inside(t, box_k())) {
          v = interval(0.0, 1.0);
        }
      }
      break;
    case EXPRINFO_OR:
      if (!equals_point(v, 1.0)) {
        if (t.is_empty() || inside(t, box_k())) {
          v = interval(1.0);
          result = -1;
        } else if (meets(t, box_k())) {
          v = interval(0.0, 1.0);
        }
      }
      break;
    case EXPRINFO_NOT: {
      interval const& b = n.params.ni();
      if (t.is_empty() || inside(t, b)) v = interval(0.0);
      else if (meets(t, b)) v = interval(0.0, 1.0);
      else v = interval(1.0);
      break;
    }
    case EXPRINFO_IMPLIES: {
      interval const& b = box_k();
      if (k == 0) {
        if (t.is_empty() || disjoint(t, b)) {
          v = interval(1.0);
          result = -1;
        } else {
          v = inside(t, b) ? interval(0.0) : interval(0.0, 1.0);
        }
      } else if (t.is_empty() || inside(t, b)) {
        v = interval(1.0);
      } else if (meets(t, b)) {
        v = interval(0.0, 1.0);
      }
      break;
    }
    case EXPRINFO_COUNT:
      if (t.is_empty() || inside(t, box_k())) v += 1.0;
      else if (meets(t, box_k())) v += interval(0.0, 1.0);
      break;
    case EXPRINFO_NOGOOD: {
      if (!equals_point(v, 0.0)) {
        const double g = n.params.n().at(k);
        if (t.contains(g)) {
          if (!equals_point(t, g)) v = interval(0.0, 1.0);
        } else {
          v = interval(0.0);
          result = -1;
        }
      }
      break;
    }
    default:
      break;
  }
  ++d.child_index;
  return result;
}

int interval_eval::combine_in(expression_node const& n, interval const& t) {
  auto& d = eval_data;
  interval const& b = n.params.i().at(static_cast<std::size_t>(d.child_index));
  ++d.child_index;
  return in_value_update(d.value, t, b);
}

// IF: the then-branch when the condition certainly holds, the else-branch
// when it certainly fails, the hull of both when undecided.
int interval_eval::combine_if(expression_node const& n, interval const& t) {
  auto& d = eval_data;
  auto& branch = d.scratch.branch;
  if (d.child_index == 0) {
    interval const& b = n.params.ni();
    if (t.is_empty() || inside(t, b)) {
      branch = 0;
    } else if (meets(t, b)) {
      branch = 2;
    } else {
      branch = 1;
      d.child_index = 2;
      return 1;  // the then-branch is passed over
    }
    d.child_index = 1;
    return 0;
  }
  if (d.child_index == 1) {
    d.value = t;
    if (branch == 0) return -1;  // the else-branch is not needed
    d.child_index = 2;
    return 0;
  }
  if (branch == 1) d.value = t;
  else d.value.hullwith(t);
  ++d.child_index;
  return 0;
}

// ALLDIFF: false as soon as two terms certainly lie within the tolerance of
// each other, undecided when two may.
int interval_eval::combine_alldiff(expression_node const& n, interval const& t) {
  auto& d = eval_data;
  const double tol = n.params.nd();
  ++d.child_index;
  for (interval const& u : d.scratch.terms) {
    const interval g = abs(t - u);
    if (tol >= g.sup()) {
      d.value = interval(0.0);
      d.scratch.terms.clear();
      return -1;
    }
    if (tol >= g.inf()) d.value = interval(0.0, 1.0);
  }
  d.scratch.terms.push_back(t);
  return 0;
}

int interval_eval::combine_level(expression_node const& n, interval const& t) {
  auto& d = eval_data;
  const int k = d.child_index++;
  return level_value_update(d.value, n.params.im(), k, t, d.scratch.terms,
                            d.child_index == static_cast<int>(n.n_children));
}

// NEIGHBOR: whether the pair of terms is one of the listed integer pairs.
void interval_eval::combine_neighbor(expression_node const& n, interval const& r) {
  auto& d = eval_data;
  const std::size_t k = static_cast<std::size_t>(d.child_index);
  if (k == 0) {
    d.value = n.coeffs[0] * r;
    return;
  }
  d.value = neighbor_value(d.value, n.coeffs[1] * r, n.params.n());
}

}  // namespace zeph
