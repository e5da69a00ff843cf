// Bound-mark propagation: the marks a constraint node carries (how often
// its lower or upper end was found to stick out) are handed down to the
// children whose ends determine that end of the node, until they reach the
// variables.

#include <cmath>
#include <limits>

#include "engines/brindle/interval_inference.hpp"
#include "engines/brindle/interval_inference_kinds.hpp"
#include "platform/core/expression_kinds.hpp"

namespace zeph_im {

using namespace zeph;  // the node kinds

namespace {

struct mark_counters {
  std::vector<unsigned>& lower;
  std::vector<unsigned>& upper;

  // Adds mark to the upper counter of node when to_upper, else to its lower.
  void pass(zeph::expression_node const* node, bool to_upper, unsigned mark) const {
    (to_upper ? upper : lower)[node->node_num] += mark;
  }
};

double end_of(zeph::interval const& x, unsigned i) { return i == 0 ? x.lo : x.hi; }

// The ends (i, j) of [a0, a1] and [b0, b1] whose product is the lowest
// (lower mark set) or else the highest (upper mark alone); first pair wins.
std::vector<unsigned> product_ends(double const a[2], double const b[2], unsigned lower_mark,
                                   unsigned upper_mark) {
  std::vector<unsigned> best{0, 0};
  if (lower_mark == 0 && upper_mark == 0) return best;
  double const sign = lower_mark != 0 ? 1.0 : -1.0;
  double best_value = std::numeric_limits<double>::infinity();
  for (unsigned i = 0; i < 2; ++i)
    for (unsigned j = 0; j < 2; ++j) {
      double const value = sign * (a[i] * b[j]);
      if (value < best_value) {
        best_value = value;
        best = {i, j};
      }
    }
  return best;
}

// The child of a weighted sum whose term, taken at the end that makes the
// sum's lower end (for_upper false) or upper end, is largest in magnitude;
// the first such child on ties, -1 when no term is a number.
int dominant_term(zeph::expression_node const& n, std::vector<zeph::interval> const& ranges,
                  bool for_upper) {
  int best = -1;
  double best_value = -std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < n.child_nodes().size(); ++i) {
    double const c = n.coeffs[i];
    zeph::interval const& x = ranges[n.child_nodes()[i]->node_num];
    double const end = (c >= 0) == for_upper ? x.hi : x.lo;
    double const term = std::fabs(c * end);
    if (term > best_value) {
      best_value = term;
      best = static_cast<int>(i);
    }
  }
  return best;
}

void pass_through_sum(zeph::expression_node const& n, std::vector<zeph::interval> const& ranges,
                      mark_counters const& marks, unsigned L, unsigned U) {
  if (L != 0) {
    int const i = dominant_term(n, ranges, false);
    if (i >= 0) marks.pass(n.child_nodes()[i], n.coeffs[i] <= 0, L);
  }
  if (U != 0) {
    int const i = dominant_term(n, ranges, true);
    if (i >= 0) marks.pass(n.child_nodes()[i], n.coeffs[i] >= 0, U);
  }
}

}  // namespace

std::vector<unsigned> interval_inference::find_product_index(zeph::interval a, zeph::interval b,
                                                             unsigned lower_mark,
                                                             unsigned upper_mark) const {
  double const ae[2] = {a.lo, a.hi}, be[2] = {b.lo, b.hi};
  return product_ends(ae, be, lower_mark, upper_mark);
}

void interval_inference::generate_marks(std::vector<unsigned>& lower, std::vector<unsigned>& upper,
                                        std::vector<zeph::interval> const& node_ranges) const {
  if (node_order == nullptr || model == nullptr) return;
  mark_counters const marks{lower, upper};
  for (auto it = node_order->rbegin(); it != node_order->rend(); ++it) {
    unsigned const v = *it;
    unsigned const L = lower[v], U = upper[v];
    if (L == 0 && U == 0) continue;
    zeph::expression_node const& n = model->node(v);
    int const f = n.function_type;
    if (f == EXPRINFO_CONSTANT || f == EXPRINFO_VARIABLE || f == EXPRINFO_GHOST) continue;
    if (f == EXPRINFO_SUM || f == EXPRINFO_LINEAR) {
      pass_through_sum(n, node_ranges, marks, L, U);
      continue;
    }
    bool const handled = f == EXPRINFO_PROD || f == EXPRINFO_MAX || f == EXPRINFO_MIN ||
                         (f <= EXPRINFO_RECIPROCAL && f >= EXPRINFO_ATAN2 && f != EXPRINFO_GAUSS &&
                          f != EXPRINFO_POLY);
    if (!handled) reject_node_kind(f);
    if (n.child_nodes().empty()) continue;  // nothing to pass the marks to

    auto const& children = n.child_nodes();
    zeph::expression_node const* x = children[0];
    zeph::interval const& r = node_ranges[x->node_num];
    double const c = n.coeffs.empty() ? 1.0 : n.coeffs[0];
    double const a = std::fabs(c * r.lo), b = std::fabs(c * r.hi);
    switch (f) {
      case EXPRINFO_PROD: {
        // Chosen end of each factor along the running product; child 0's
        // end comes from the first product, its value from the scaled range.
        zeph::interval product = n.params.nd() * r;
        std::vector<unsigned> ends(children.size(), 0);
        for (std::size_t k = 1; k < children.size(); ++k) {
          zeph::interval const& rk = node_ranges[children[k]->node_num];
          auto const ij = find_product_index(product, rk, L, U);
          if (k == 1) ends[0] = ij[0];
          ends[k] = ij[1];
          product = product * rk;
        }
        zeph::interval const first = n.params.nd() * r;
        std::size_t best = 0;
        double best_value = end_of(first, ends[0]);
        for (std::size_t k = 1; k < children.size(); ++k) {
          double const value = end_of(node_ranges[children[k]->node_num], ends[k]);
          if (value > best_value) {
            best_value = value;
            best = k;
          }
        }
        marks.pass(children[best], ends[best] == 1, L);
        break;
      }
      case EXPRINFO_MAX:
        if (c > 0) marks.pass(x, true, U);
        else marks.pass(x, false, L);
        break;
      case EXPRINFO_MIN:
        if (c > 0) marks.pass(x, false, L);
        else marks.pass(x, true, U);
        break;
      case EXPRINFO_RECIPROCAL: {
        bool const s = c * r.hi < 0 || c * r.lo > 0;
        marks.pass(x, s, L);
        marks.pass(x, s, U);
        break;
      }
      case EXPRINFO_SQUARE:
        marks.pass(x, b > a, L);
        marks.pass(x, b > a, U);
        break;
      case EXPRINFO_SQRT:
      case EXPRINFO_ABS:
      case EXPRINFO_LOG:
        marks.pass(x, a > b, L);
        marks.pass(x, b > a, U);
        break;
      case EXPRINFO_IPOW: {
        bool const even = n.params.nn() % 2 == 0;
        marks.pass(x, even && a > b, L);
        marks.pass(x, !even || b > a, U);
        break;
      }
      case EXPRINFO_EXP:
        marks.pass(x, c < 0, L);
        marks.pass(x, c >= 0, U);
        break;
      case EXPRINFO_SIN:
      case EXPRINFO_COS:
      case EXPRINFO_ATAN2:
        marks.pass(x, a > b, L);
        break;
      case EXPRINFO_POW:
      case EXPRINFO_DIV: {
        zeph::interval const p0 = n.params.nd() * r;
        zeph::interval const& last = node_ranges[children.back()->node_num];
        double p1[2];
        if (f == EXPRINFO_POW) {
          zeph::interval const l = zeph::log(last);
          p1[0] = l.lo;
          p1[1] = l.hi;
        } else {
          // The reciprocal's upper end stems from the divisor's lower end.
          zeph::interval const q = 1.0 / last;
          p1[0] = q.hi;
          p1[1] = q.lo;
        }
        double const p0e[2] = {p0.lo, p0.hi};
        auto const ij = product_ends(p0e, p1, L, U);
        bool const divisor_wins = std::fabs(p1[ij[1]]) > std::fabs(p0e[ij[0]]);
        if (divisor_wins) marks.pass(children.back(), ij[1] == 1, L);
        else marks.pass(x, ij[0] == 1, L);
        break;
      }
      default:
        reject_node_kind(f);
    }
  }
}

}  // namespace zeph_im
