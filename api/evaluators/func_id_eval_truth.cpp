// Values and partials of the truth-valued and counting kinds. They are step
// functions of their children: an undecided child gets a partial with an
// infinite bound on the side where moving it can switch the node, 0 where it
// cannot; the bound's sign follows the child's coefficient.

#include <limits>

#include "api/evaluators/func_id_eval.hpp"
#include "api/evaluators/node_math.hpp"
#include "api/evaluators/truth_kinds.hpp"
#include "api/evaluators/truth_tests.hpp"

namespace zeph {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// Jump enclosure j (with respect to the term c x) turned into a partial with
// respect to x.
interval jump(interval const& j, double c) {
  if (c == 0.0) return interval(0.0);
  return c > 0.0 ? j : -j;
}

// The node rises when the term moves into b from below and falls when it
// leaves b upwards.
interval rise_into(interval const& t, interval const& b) {
  return interval(t.sup() > b.sup() ? -inf : 0.0, t.inf() < b.inf() ? inf : 0.0);
}

interval both_ways() { return interval(-inf, inf); }

bool inside_or_empty(interval const& t, interval const& b) {
  return t.is_empty() || inside(t, b);
}

}  // namespace

int func_id_eval::combine_truth(expression_node const& n, interval const& r) {
  auto& d = eval_data;
  interval& v = d.value;
  auto& p = partials_of(n);
  const unsigned k = d.child_index;
  const double c = n.coeffs[k];
  const interval t = c * r;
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
    case EXPRINFO_AND: {
      interval const& b = n.params.i().at(k);
      if (inside_or_empty(t, b)) {
        p[k] = interval(0.0);
      } else if (disjoint(t, b)) {
        v = interval(0.0);
        clear_partials(n);
        result = -1;
      } else {
        if (!equals_point(v, 0.0)) v = interval(0.0, 1.0);
        p[k] = jump(rise_into(t, b), c);
      }
      break;
    }
    case EXPRINFO_OR: {
      interval const& b = n.params.i().at(k);
      if (inside_or_empty(t, b)) {
        v = interval(1.0);
        clear_partials(n);
        result = -1;
      } else if (disjoint(t, b)) {
        p[k] = interval(0.0);
      } else {
        if (!equals_point(v, 1.0)) v = interval(0.0, 1.0);
        p[k] = jump(rise_into(t, b), c);
      }
      break;
    }
    case EXPRINFO_NOT: {
      interval const& b = n.params.ni();
      if (inside_or_empty(t, b)) {
        v = interval(0.0);
      } else if (disjoint(t, b)) {
        v = interval(1.0);
      } else {
        v = interval(0.0, 1.0);
        p[0] = jump(-rise_into(t, b), c);
      }
      break;
    }
    case EXPRINFO_IMPLIES: {
      interval const& b = n.params.i().at(k);
      if (k == 0) {
        if (inside_or_empty(t, b)) {
          v = interval(0.0);
        } else if (disjoint(t, b)) {
          v = interval(1.0);
          result = -1;
        } else {
          v = interval(0.0, 1.0);
          p[0] = jump(-rise_into(t, b), c);
        }
      } else if (inside_or_empty(t, b)) {
        v = interval(1.0);
        clear_partials(n);
      } else if (!disjoint(t, b)) {
        v = interval(0.0, 1.0);
        p[1] = jump(rise_into(t, b), c);
      }
      break;
    }
    case EXPRINFO_COUNT: {
      interval const& b = n.params.i().at(k);
      if (inside_or_empty(t, b)) {
        v += 1.0;
      } else if (!disjoint(t, b)) {
        v += interval(0.0, 1.0);
        p[k] = jump(rise_into(t, b), c);
      }
      break;
    }
    case EXPRINFO_NEIGHBOR: {
      p[k] = jump(both_ways(), c);
      if (k == 0) {
        v = t;
        break;
      }
      v = neighbor_value(v, t, n.params.n());
      break;
    }
    case EXPRINFO_NOGOOD: {
      p[k] = jump(both_ways(), c);
      if (!equals_point(v, 0.0)) {
        const double g = n.params.n().at(k);
        if (!t.contains(g)) {
          v = interval(0.0);
          result = -1;
        } else if (!equals_point(t, g)) {
          v = interval(0.0, 1.0);
        }
      }
      break;
    }
    default:
      break;
  }
  ++d.child_index;
  if (result < 0 || d.child_index == n.n_children) intersect(n);
  return result;
}

// IF: the then-branch when the condition certainly holds, the else-branch when
// it certainly fails, the hull of both when undecided. Undecided, each branch
// decides the node only at some points, so its partial lies between 0 and its
// coefficient.
int func_id_eval::combine_if(expression_node const& n, interval const& t) {
  auto& d = eval_data;
  auto& p = partials_of(n);
  int& branch = d.scratch.branch;
  const unsigned k = d.child_index;
  if (k == 0) {
    interval const& b = n.params.ni();
    if (inside_or_empty(t, b)) {
      branch = 0;
    } else if (disjoint(t, b)) {
      branch = 1;
      d.child_index = 2;
      return 1;
    } else {
      branch = 2;
      p[0] = both_ways();
    }
    d.child_index = 1;
    return 0;
  }
  const double c = n.coeffs[k];
  const interval slope = branch == 2 ? hull_with_zero(interval(c)) : interval(c);
  p[k] = slope;
  if (k == 1) {
    d.value = t;
    d.child_index = 2;
    if (branch == 0) {
      intersect(n);
      return -1;
    }
    return 0;
  }
  if (branch == 1) d.value = t;
  else d.value.hullwith(t);
  ++d.child_index;
  intersect(n);
  return 0;
}

int func_id_eval::combine_alldiff(expression_node const& n, interval const& t) {
  auto& d = eval_data;
  auto& p = partials_of(n);
  const unsigned k = d.child_index++;
  const double tol = n.params.nd();
  int result = 0;
  for (std::size_t i = 0; i < d.scratch.terms.size(); ++i) {
    const interval g = abs(t - d.scratch.terms[i]);
    if (g.sup() <= tol) {
      d.value = interval(0.0);
      result = -1;
      break;
    }
    if (g.inf() <= tol) {
      d.value = interval(0.0, 1.0);
      p[k] = jump(both_ways(), n.coeffs[k]);
      p[i] = jump(both_ways(), n.coeffs[i]);
    }
  }
  if (result == 0) d.scratch.terms.push_back(t);
  if (result < 0 || d.child_index == n.n_children) {
    if (!(d.value.inf() == 0.0 && d.value.sup() == 1.0)) clear_partials(n);
    d.scratch.terms.clear();
    intersect(n);
  }
  return result;
}

// LEVEL moves up or down as a child moves, so an undecided node gives every
// child a partial over the whole line.
int func_id_eval::combine_level(expression_node const& n, interval const& t) {
  auto& d = eval_data;
  const int k = static_cast<int>(d.child_index++);
  const bool last = d.child_index == n.n_children;
  const int result =
      level_value_update(d.value, n.params.im(), k, t, d.scratch.terms, last);
  if (result < 0 || last) {
    auto& p = partials_of(n);
    for (unsigned i = 0; i < n.n_children; ++i)
      p[i] = is_point(d.value) ? interval(0.0) : jump(both_ways(), n.coeffs[i]);
    d.scratch.terms.clear();
    intersect(n);
  }
  return result;
}

int func_id_eval::combine_in(expression_node const& n, interval const& t) {
  auto& d = eval_data;
  auto& p = partials_of(n);
  const unsigned k = d.child_index++;
  interval const& b = n.params.i().at(k);
  const double c = n.coeffs[k];
  const int result = in_value_update(d.value, t, b);
  if (result < 0) {
    clear_partials(n);
  } else if (inside(t, b)) {
    const bool at_lo = t.inf() == b.inf(), at_hi = t.sup() == b.sup();
    if (!is_point(t) && (at_lo || at_hi))
      p[k] = jump(interval(at_hi ? -inf : 0.0, at_lo ? inf : 0.0), c);
  } else if (t.inf() == b.sup() || t.sup() == b.inf()) {
    p[k] = jump(t.inf() == b.sup() ? interval(-inf, 0.0) : interval(0.0, inf), c);
  } else {
    p[k] = jump(rise_into(t, b), c);
  }
  if (result < 0 || d.child_index == n.n_children) intersect(n);
  return result;
}

}  // namespace zeph
