// Simplifying a model's graph in place: constant folding, merging of equal
// nodes and removal of nodes that nothing of the problem reaches. Every step
// keeps each enclosure an evaluator computes: a folded node's interval value
// was that exact point already, merged nodes computed the same thing from the
// same children, and removed nodes were never reached.

#include <bit>
#include <cstdint>
#include <map>
#include <optional>
#include <tuple>

#include "platform/core/model.hpp"

namespace zeph {

namespace {

// The value of a node over constant children, as the interval evaluator
// computes it, or nothing for kinds that are not folded.
std::optional<interval> value_over_constants(const expression_node& n) {
  if (n.params.kind() != alltype_double) return std::nullopt;
  const double p = n.params.nd();
  const auto& children = n.child_nodes();
  auto child = [&](std::size_t k) { return interval(children[k]->params.nd()); };
  auto scaled = [&](std::size_t k) { return n.coeffs[k] * child(k); };
  auto unary_argument = [&] { return scaled(0) + interval(p); };
  interval v(p);
  switch (n.function_type) {
    case EXPRINFO_SUM:
      for (std::size_t k = 0; k < children.size(); ++k) v += scaled(k);
      return v;
    case EXPRINFO_PROD:
      for (std::size_t k = 0; k < children.size(); ++k) v *= child(k);
      return v;
    case EXPRINFO_MAX:
      for (std::size_t k = 0; k < children.size(); ++k) v = imax(v, scaled(k));
      return v;
    case EXPRINFO_MIN:
      for (std::size_t k = 0; k < children.size(); ++k) v = imin(v, scaled(k));
      return v;
    case EXPRINFO_RECIPROCAL:
      if (children.size() != 1) return std::nullopt;
      return v / child(0);
    case EXPRINFO_DIV:
      if (children.size() != 2) return std::nullopt;
      return v * child(0) / child(1);
    default: break;
  }
  if (children.size() != 1) return std::nullopt;
  switch (n.function_type) {
    case EXPRINFO_SQUARE: return sqr(unary_argument());
    case EXPRINFO_SQRT: return sqrt(unary_argument());
    case EXPRINFO_ABS: return abs(unary_argument());
    case EXPRINFO_EXP: return exp(unary_argument());
    case EXPRINFO_LOG: return log(unary_argument());
    case EXPRINFO_SIN: return sin(unary_argument());
    case EXPRINFO_COS: return cos(unary_argument());
    default: return std::nullopt;
  }
}

bool over_constants_only(const expression_node& n) {
  for (const expression_node* c : n.child_nodes())
    if (c->function_type != EXPRINFO_CONSTANT || c->params.kind() != alltype_double) return false;
  return n.n_children != 0;
}

std::uint64_t bits(double d) { return std::bit_cast<std::uint64_t>(d); }

// Everything a node's enclosure depends on besides its children's values.
using merge_key = std::tuple<int, std::vector<const expression_node*>, std::vector<std::uint64_t>,
                             std::string, std::uint64_t, std::uint64_t, unsigned, int>;

std::optional<merge_key> key_of(const expression_node& n) {
  const auto sig = params_signature(n.params);
  if (!sig) return std::nullopt;
  std::vector<std::uint64_t> coeff_bits;
  for (double c : n.coeffs) coeff_bits.push_back(bits(c));
  std::vector<const expression_node*> children(n.child_nodes().begin(), n.child_nodes().end());
  return merge_key{n.function_type, std::move(children), std::move(coeff_bits), *sig,
                   bits(n.bounds.inf()), bits(n.bounds.sup()), n.sem.property, n.sem.addinfo};
}

}  // namespace

void model::basic_simplify(bool fold_constants) {
  graph_changed();
  fold_and_merge(fold_constants);
  keep_only(reached_from_roots());
  graph_changed();
}

// Every parent of old_node refers to new_node instead, at the same places.
// The entry node is left out: its children are made anew at the end.
void model::replace_uses(expression_node& old_node, expression_node& new_node) {
  for (expression_node* p : old_node.parents_) {
    if (p == nodes_[0].get()) continue;
    for (expression_node*& c : p->children_)
      if (c == &old_node) {
        c = &new_node;
        new_node.parents_.push_back(p);
      }
  }
  new_node.n_parents = static_cast<unsigned>(new_node.parents_.size());
  old_node.parents_.clear();
  old_node.n_parents = 0;
}

// Children before parents, so that a parent sees its children already
// folded or merged and can fold or merge in turn.
void model::fold_and_merge(bool fold_constants) {
  std::map<merge_key, expression_node*> first_of;
  for (unsigned num : topological_order()) {
    expression_node& n = *nodes_[num];
    const int t = n.function_type;
    if (num < 2 || t >= 0 || t == EXPRINFO_VARIABLE || t == EXPRINFO_CONSTANT ||
        n.user_evaluators != nullptr)
      continue;
    const bool anchor = is_anchor(n);
    if (fold_constants && !anchor && over_constants_only(n)) {
      const std::optional<interval> v = value_over_constants(n);
      if (v && !v->is_empty() && v->inf() == v->sup() && std::isfinite(v->inf()) &&
          n.bounds.contains(v->inf())) {
        replace_uses(n, *constant(v->inf()));
        continue;
      }
    }
    const auto key = key_of(n);
    if (!key) continue;
    auto [it, fresh] = first_of.emplace(*key, &n);
    if (!fresh && !anchor) replace_uses(n, *it->second);
  }
}

// Nodes below a constraint, the objective or a variable; entry and exit.
std::vector<char> model::reached_from_roots() const {
  std::vector<char> reached(nodes_.size(), 0);
  std::vector<const expression_node*> stack;
  auto visit = [&](const expression_node* n) {
    if (!reached[n->node_num]) {
      reached[n->node_num] = 1;
      stack.push_back(n);
    }
  };
  visit(nodes_[0].get());
  visit(nodes_[1].get());
  for (const walker& c : constraints_) visit(c.get());
  if (!objective_.empty()) visit(objective_.get());
  for (const expression_node* v : variables_) visit(v);
  while (!stack.empty()) {
    const expression_node* n = stack.back();
    stack.pop_back();
    if (n == nodes_[0].get()) continue;  // the entry's children are made anew
    for (const expression_node* c : n->children_) visit(c);
  }
  return reached;
}

// Drops the nodes not kept, hangs every kept root on the entry node again and
// numbers the kept nodes densely in their old order.
void model::keep_only(const std::vector<char>& keep) {
  expression_node& entry_node = *nodes_[0];
  // Parent lists forget removed nodes and the entry while those still exist.
  for (auto& n : nodes_) {
    if (!keep[n->node_num]) continue;
    std::erase_if(n->parents_,
                  [&](const expression_node* p) { return p == &entry_node || !keep[p->node_num]; });
    n->entry_place_ = expression_node::not_on_entry;
    n->n_parents = static_cast<unsigned>(n->parents_.size());
  }
  std::vector<unsigned> new_number(nodes_.size(), 0);
  std::vector<std::unique_ptr<expression_node>> kept;
  for (auto& n : nodes_) {
    if (!keep[n->node_num]) continue;
    new_number[n->node_num] = static_cast<unsigned>(kept.size());
    kept.push_back(std::move(n));
  }
  nodes_ = std::move(kept);  // the nodes left behind are destroyed here
  for (auto& n : nodes_) {
    n->node_num = new_number[n->node_num];
    // A derivative row names the variable node it differentiates by number.
    const long named = -3L - n->sem.addinfo;
    if (n->sem.addinfo <= -3 && named < static_cast<long>(keep.size()) && keep[named])
      n->sem.addinfo = -3 - static_cast<int>(new_number[named]);
  }
  // Freed slots were never reached: the numbering is dense again.
  freed_nodes_.clear();
  std::map<unsigned, unsigned> renumbered;
  for (const auto& [num, constraint_number] : node_to_constraint_)
    renumbered.emplace(new_number[num], constraint_number);
  node_to_constraint_ = std::move(renumbered);

  entry_node.children_.clear();
  entry_node.unlinked_children_ = 0;
  entry_node.coeffs.clear();
  entry_node.n_children = 0;
  for (auto& n : nodes_)
    if (n->node_num >= 2 && (n->parents_.empty() || is_anchor(*n))) hang_on_entry(*n);

  constants_.clear();
  shared_.clear();
  for (auto& n : nodes_) {
    if (n->function_type == EXPRINFO_CONSTANT) {
      constants_.emplace(bits(n->params.nd()), n->node_num);
      continue;
    }
    const auto sig = params_signature(n->params);
    if (n->node_num < 2 || n->function_type == EXPRINFO_VARIABLE || !sig) continue;
    std::vector<unsigned> nums;
    for (const expression_node* c : n->children_) nums.push_back(c->node_num);
    shared_.emplace(make_share_key(n->function_type, nums, n->coeffs, *sig), n->node_num);
  }
}

}  // namespace zeph
