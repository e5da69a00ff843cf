/*
 * Builds derivatives of chosen roots of a model's expression graph as new nodes of the same model,
 * by forward differentiation. Construction fixes the order of the nodes below the roots and their
 * parent edges; each call for a variable then climbs from it along those edges, so only nodes that
 * depend on it are touched. A node's derivative sums, over its children, the local partial times
 * the child's derivative. Partials are kept between calls, while the derivatives and pending terms
 * are working state that a completed call leaves empty again. Constant factors stay outside the
 * graph as scales, so trivial products and sums make no nodes.
 */
#include "platform/services/kj_derivative.hpp"

#include <algorithm>
#include <functional>
#include <limits>
#include <queue>
#include <string>

#include "api/exceptions.hpp"
#include "platform/services/graph_order.hpp"

namespace zeph {

namespace {

using walker = model::walker;
constexpr double inf = std::numeric_limits<double>::infinity();

// An empty walker marks a pure number: the scale is then the whole value, and product and sum test
// for this.
scaled_node constant(double s) { return {s, walker()}; }
scaled_node scaled(double s, walker e) { return {s, e}; }

[[noreturn]] void cannot_differentiate(int kind) {
  throw nyi_exception("kj_generation: cannot differentiate node kind " + std::to_string(kind));
}

}  // namespace

// Must agree with the cases of local_partials: a kind accepted here without a case there would
// pass construction and throw in the middle of a later pass. Variables and constants are the
// exception. They need no case, since they get no incoming edges and so never reach
// local_partials.
bool kj_derivative::differentiable(int kind) {
  switch (kind) {
    case EXPRINFO_CONSTANT: case EXPRINFO_VARIABLE: case EXPRINFO_SUM: case EXPRINFO_LINEAR:
    case EXPRINFO_LIN: case EXPRINFO_PROD: case EXPRINFO_MONOME: case EXPRINFO_SCPROD:
    case EXPRINFO_RECIPROCAL: case EXPRINFO_SQUARE: case EXPRINFO_SQRT: case EXPRINFO_IPOW:
    case EXPRINFO_ABS: case EXPRINFO_MAX: case EXPRINFO_MIN: case EXPRINFO_EXP: case EXPRINFO_LOG:
    case EXPRINFO_SIN: case EXPRINFO_COS: case EXPRINFO_GAUSS: case EXPRINFO_POW: case EXPRINFO_DIV:
    case EXPRINFO_ATAN2: case EXPRINFO_XEXP: case EXPRINFO_ASQR:
      return true;
    default:
      return false;
  }
}

// Position of a node that is not below any root.
constexpr std::size_t npos = static_cast<std::size_t>(-1);

// The order puts children before parents, which differentiate relies on. Every kind is checked
// here, so an unsupported node throws before any derivative is built. The position table covers
// the nodes present now; nodes made later, derivatives included, have no place in it.
kj_derivative::kj_derivative(model& m, const std::vector<walker>& roots)
    : m_(m), order_(order_below(m, roots)), position_(m.number_of_nodes(), npos) {
  const std::size_t n = order_.size();
  for (std::size_t p = 0; p < n; ++p) {
    const int kind = m_.node(order_[p]).function_type;
    if (!differentiable(kind)) cannot_differentiate(kind);
    position_[order_[p]] = p;
  }
  // Several roots may share one node, so each position holds a list of root indices. An empty root
  // is skipped and never appears in a result.
  roots_at_.resize(n);
  for (std::size_t r = 0; r < roots.size(); ++r)
    if (!roots[r].empty()) roots_at_[position_[roots[r]->node_num]].push_back(r);
  // Parent edges in compressed rows: count, then fill.
  first_edge_.assign(n + 1, 0);
  // Variables and constants count as leaves and give no edges.
  auto below = [&](std::size_t p) -> const std::vector<expression_node*>* {
    const expression_node& node = m_.node(order_[p]);
    if (node.function_type == EXPRINFO_VARIABLE || node.function_type == EXPRINFO_CONSTANT) return nullptr;
    return &node.child_nodes();
  };
  // Counts go one place to the right, so that the running sum turns them into start offsets:
  // children with 2, 0 and 1 parent edges give 0, 2, 2, 3. A child used twice by one parent gets
  // two edges, told apart by slot.
  for (std::size_t p = 0; p < n; ++p)
    if (const auto* ch = below(p))
      for (const expression_node* c : *ch) ++first_edge_[position_[c->node_num] + 1];
  for (std::size_t p = 0; p < n; ++p) first_edge_[p + 1] += first_edge_[p];
  edges_.resize(first_edge_[n]);
  // A moving copy of the offsets, as first_edge_ itself must still mark where each row starts.
  std::vector<std::size_t> fill(first_edge_.begin(), first_edge_.end() - 1);
  for (std::size_t p = 0; p < n; ++p)
    if (const auto* ch = below(p))
      for (unsigned j = 0; j < ch->size(); ++j) edges_[fill[position_[(*ch)[j]->node_num]]++] = {p, j};
  // Partials are built on first need. Zero derivatives and empty term lists are the state each
  // call to differentiate starts from.
  partials_.resize(n);
  has_partials_.assign(n, 0);
  d_.assign(n, constant(0.0));
  terms_.resize(n);
}

walker kj_derivative::unary(int kind, walker child, double coeff, double nd) {
  return m_.shared_nary({child}, kind, {coeff}, basic_alltype(nd));
}

walker kj_derivative::indicator(walker condition, const interval& where, double inside, double outside) {
  return m_.shared_nary({condition, m_.constant(inside), m_.constant(outside)}, EXPRINFO_IF, {},
                        basic_alltype(where));
}

// Multiplies the scales and makes a node only when both factors have an expression: 3 times 2e
// becomes 6e with no new node.
scaled_node kj_derivative::product(const scaled_node& a, const scaled_node& b) {
  if (a.is_zero() || b.is_zero()) return constant(0.0);
  if (a.expr.empty()) return scaled(a.scale * b.scale, b.expr);
  if (b.expr.empty()) return scaled(a.scale * b.scale, a.expr);
  return scaled(a.scale * b.scale, m_.shared_nary({a.expr, b.expr}, EXPRINFO_PROD));
}

// Numbers are folded into one constant and terms of scale 0 dropped. The terms 2 and 3e give a sum
// node with coefficient 3 and constant 2, at scale 1; no terms at all give the number 0.
scaled_node kj_derivative::sum(const std::vector<scaled_node>& terms) {
  double fixed = 0.0;
  std::vector<walker> children;
  std::vector<double> coeffs;
  for (const auto& t : terms) {
    if (t.expr.empty()) {
      fixed += t.scale;
    } else if (t.scale != 0.0) {
      children.push_back(t.expr);
      coeffs.push_back(t.scale);
    }
  }
  if (children.empty()) return constant(fixed);
  // A lone term without a constant keeps its scale outside, so chains of single-child nodes add no
  // sum nodes.
  if (children.size() == 1 && fixed == 0.0) return scaled(coeffs[0], children[0]);
  return scaled(1.0, m_.shared_nary(children, EXPRINFO_SUM, coeffs, basic_alltype(fixed)));
}

// One entry per child slot: the derivative of the node by that child alone, with the child's own
// derivative left to node_derivative. Where the formula contains the node's own value, self is
// reused instead of being built again.
std::vector<scaled_node> kj_derivative::local_partials(const expression_node& node) {
  const std::size_t k = node.n_children;
  const auto& c = node.coeffs;
  std::vector<walker> ch;
  for (expression_node* child : node.child_nodes()) ch.emplace_back(child);
  const walker self(const_cast<expression_node*>(&node));
  std::vector<scaled_node> p(k, constant(0.0));

  switch (node.function_type) {
    case EXPRINFO_SUM:
    case EXPRINFO_LINEAR:
    case EXPRINFO_LIN:
      for (std::size_t j = 0; j < k; ++j) p[j] = constant(c[j]);
      return p;
    case EXPRINFO_PROD: {
      const double nd = node.params.nd();
      // Each partial is the product of the other children. A child that occurs twice gets a
      // partial in both slots, and their sum gives the full derivative: x * x yields x + x.
      for (std::size_t j = 0; j < k; ++j) {
        std::vector<walker> others;
        for (std::size_t i = 0; i < k; ++i)
          if (i != j) others.push_back(ch[i]);
        p[j] = others.empty() ? constant(nd) : scaled(nd, m_.shared_nary(others, EXPRINFO_PROD));
      }
      return p;
    }
    case EXPRINFO_MONOME: {
      const std::vector<int> e = node.params.n();
      for (std::size_t j = 0; j < k; ++j) {
        // Only exponent j drops by one; the coefficients stay inside the powers, so the inner
        // derivative adds one factor c[j]. An exponent of 0 gives scale 0, which drops out later.
        std::vector<int> lowered = e;
        lowered[j] -= 1;
        p[j] = scaled(e[j] * c[j], m_.shared_nary(ch, EXPRINFO_MONOME, c, basic_alltype(lowered)));
      }
      return p;
    }
    case EXPRINFO_SCPROD:
      // Children come in pairs, and each one's partial is its partner times both coefficients.
      for (std::size_t j = 0; j + 1 < k; j += 2) {
        p[j] = scaled(c[j] * c[j + 1], ch[j + 1]);
        p[j + 1] = scaled(c[j] * c[j + 1], ch[j]);
      }
      return p;
    case EXPRINFO_RECIPROCAL:
      p[0] = scaled(-node.params.nd(), m_.shared_nary({ch[0]}, EXPRINFO_IPOW, {1.0}, basic_alltype(-2)));
      return p;
    case EXPRINFO_SQUARE:
      p[0] = scaled(2.0 * c[0], unary(EXPRINFO_SUM, ch[0], c[0], node.params.nd()));
      return p;
    case EXPRINFO_SQRT:
      p[0] = scaled(c[0] / 2.0, unary(EXPRINFO_RECIPROCAL, self, 1.0, 1.0));
      return p;
    case EXPRINFO_IPOW: {
      const int n = node.params.nn();
      // A first power has a constant slope and needs no node. Otherwise, with n = 3 and c = 2,
      // (2x)^3 gives 6 * (2x)^2, which is 24x^2.
      p[0] = n == 1 ? constant(c[0])
                    : scaled(n * c[0], m_.shared_nary({ch[0]}, EXPRINFO_IPOW, {c[0]}, basic_alltype(n - 1)));
      return p;
    }
    case EXPRINFO_ABS:
      // The sign of the argument, through the conditional kind; over a box
      // on both sides of 0 it encloses every one-sided derivative.
      p[0] = scaled(1.0, indicator(unary(EXPRINFO_SUM, ch[0], c[0], node.params.nd()), interval(0.0, inf), c[0], -c[0]));
      return p;
    case EXPRINFO_MAX:
    case EXPRINFO_MIN: {
      // Child j carries the derivative where its term is the extremum.
      const interval at_extremum = node.function_type == EXPRINFO_MAX ? interval(0.0, inf) : interval(-inf, 0.0);
      for (std::size_t j = 0; j < k; ++j) {
        // The gap is the child's term minus the extremum: at most 0 for a maximum, at least 0 for
        // a minimum, and 0 where the term attains it. For max(3, 5) the gaps are -2 and 0, so only
        // the second child counts; in a tie each tied child does.
        const walker gap = m_.shared_nary({self, ch[j]}, EXPRINFO_SUM, {-1.0, c[j]});
        p[j] = scaled(c[j], indicator(gap, at_extremum, 1.0, 0.0));
      }
      return p;
    }
    case EXPRINFO_EXP:
      p[0] = scaled(c[0], self);
      return p;
    case EXPRINFO_LOG:
      p[0] = scaled(c[0], unary(EXPRINFO_RECIPROCAL, unary(EXPRINFO_SUM, ch[0], c[0], node.params.nd()), 1.0, 1.0));
      return p;
    case EXPRINFO_SIN:
      p[0] = scaled(c[0], unary(EXPRINFO_COS, ch[0], c[0], node.params.nd()));
      return p;
    case EXPRINFO_COS:
      p[0] = scaled(-c[0], unary(EXPRINFO_SIN, ch[0], c[0], node.params.nd()));
      return p;
    case EXPRINFO_GAUSS: {
      const double d0 = node.params.d().at(0), d1 = node.params.d().at(1);
      // With w = (c0 x - d0) / d1 the node is exp(-w^2), whose derivative is -2 w (c0 / d1) times
      // the node itself.
      const walker w = unary(EXPRINFO_SUM, ch[0], c[0] / d1, -d0 / d1);
      p[0] = scaled(-2.0 * c[0] / d1, m_.shared_nary({w, self}, EXPRINFO_PROD));
      return p;
    }
    case EXPRINFO_POW: {
      const double nd = node.params.nd();
      const walker u = unary(EXPRINFO_SUM, ch[0], c[0], nd);
      const walker v = unary(EXPRINFO_SUM, ch[1], c[1], 0.0);
      // The power rule written as exponent * node / base, so that the node is reused and no power
      // with a lowered exponent is needed.
      p[0] = scaled(c[0], m_.shared_nary({v, self, unary(EXPRINFO_RECIPROCAL, u, 1.0, 1.0)}, EXPRINFO_PROD));
      p[1] = scaled(c[1], m_.shared_nary({unary(EXPRINFO_LOG, ch[0], c[0], nd), self}, EXPRINFO_PROD));
      return p;
    }
    case EXPRINFO_DIV: {
      const double nd = node.params.nd();
      // The first partial is the same quotient with 1 for the numerator. The others are minus the
      // node over the child, as a / b gives -(a / b) / b.
      std::vector<walker> denominators{m_.constant(1.0)};
      for (std::size_t j = 1; j < k; ++j) denominators.push_back(ch[j]);
      p[0] = k == 1 ? constant(nd) : scaled(1.0, m_.shared_nary(denominators, EXPRINFO_DIV, {}, basic_alltype(nd)));
      for (std::size_t j = 1; j < k; ++j)
        p[j] = scaled(-1.0, m_.shared_nary({self, ch[j]}, EXPRINFO_DIV, {}, basic_alltype(1.0)));
      return p;
    }
    case EXPRINFO_ATAN2: {
      // The angle of (b, a): d/da = b / (a^2 + b^2), d/db = -a / (a^2 + b^2)
      // on either side of the cut.
      const walker q = m_.shared_nary({unary(EXPRINFO_SQUARE, ch[0], c[0], 0.0), unary(EXPRINFO_SQUARE, ch[1], c[1], 0.0)},
                                      EXPRINFO_SUM);
      p[0] = scaled(c[0] * c[1], m_.shared_nary({ch[1], q}, EXPRINFO_DIV, {}, basic_alltype(1.0)));
      p[1] = scaled(-c[0] * c[1], m_.shared_nary({ch[0], q}, EXPRINFO_DIV, {}, basic_alltype(1.0)));
      return p;
    }
    case EXPRINFO_XEXP:
      p[0] = scaled(1.0, m_.shared_nary({unary(EXPRINFO_EXP, ch[0], c[0], 0.0), unary(EXPRINFO_SUM, ch[0], c[0], 1.0)},
                                        EXPRINFO_PROD));
      return p;
    case EXPRINFO_ASQR: {
      // (a - b + c)^2 + 4ab
      const std::vector<std::vector<double>> rows = {{2, 2, 2}, {2, 2, -2}, {2, -2, 2}};
      for (std::size_t j = 0; j < 3; ++j) p[j] = scaled(1.0, m_.shared_nary(ch, EXPRINFO_LINEAR, rows[j]));
      return p;
    }
    default:
      cannot_differentiate(node.function_type);
  }
}

// Needs the derivatives of all children that depend on the variable to be final. Slots without a
// delivered term count as zero. The partials do not depend on the variable, so later calls reuse
// them.
scaled_node kj_derivative::node_derivative(std::size_t position) {
  const expression_node& node = m_.node(order_[position]);
  if (!has_partials_[position]) {
    partials_[position] = local_partials(node);
    has_partials_[position] = 1;
  }
  // Child order, as a full pass over the children would combine them.
  auto& delivered = terms_[position];
  std::sort(delivered.begin(), delivered.end());
  std::vector<scaled_node> terms;
  terms.reserve(delivered.size());
  for (const auto& [slot, child] : delivered) terms.push_back(product(partials_[position][slot], d_[child]));
  // Emptied here because differentiate takes an empty list as the sign that the node is not queued
  // yet.
  delivered.clear();
  return sum(terms);
}

// Returns the roots with a nonzero derivative, by root index; a root left out has derivative zero.
// A variable below no root gives an empty result.
std::vector<root_derivative> kj_derivative::differentiate(unsigned variable) {
  std::vector<root_derivative> result;
  const walker x = m_.var(variable);
  const std::size_t start = x->node_num < position_.size() ? position_[x->node_num] : npos;
  if (start == npos) return result;
  // Nodes above the variable in increasing position, that is children first;
  // a node enters the queue when its first child delivers a term.
  std::priority_queue<std::size_t, std::vector<std::size_t>, std::greater<>> queue;
  std::vector<std::size_t> visited;
  queue.push(start);
  while (!queue.empty()) {
    // Parents have higher positions than their children, so when the smallest one is taken, all
    // its contributing children have been handled and its terms are complete.
    const std::size_t p = queue.top();
    queue.pop();
    d_[p] = p == start ? constant(1.0) : node_derivative(p);
    visited.push_back(p);
    // A zero derivative, such as one whose terms cancel to the number 0, is not passed on, so
    // parents reached only through it are never visited.
    if (d_[p].is_zero()) continue;
    for (std::size_t r : roots_at_[p]) result.push_back({r, d_[p]});
    for (std::size_t e = first_edge_[p]; e < first_edge_[p + 1]; ++e) {
      auto& pending = terms_[edges_[e].parent];
      // Tested before the term is added, so a node that several children feed is queued once.
      if (pending.empty()) queue.push(edges_[e].parent);
      pending.emplace_back(edges_[e].slot, p);
    }
  }
  // Resetting only the visited nodes keeps the cost of a call to the part of the graph above the
  // variable.
  for (std::size_t p : visited) d_[p] = constant(0.0);
  // The roots were met in graph order. Each has one position, visited at most once, so no index
  // occurs twice.
  std::sort(result.begin(), result.end(), [](const root_derivative& a, const root_derivative& b) { return a.root < b.root; });
  return result;
}

}  // namespace zeph
