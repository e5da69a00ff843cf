#include "platform/services/stored_box.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "api/evaluators/per_model_store.hpp"
#include "platform/services/box_volume.hpp"

namespace zeph {

namespace {

// What expanding a box reads of its model: every node's declared bounds and
// every variable's node number, gathered once for each version of the graph.
// Read node by node from the graph's nodes they took a twentieth of a zephos
// pass on a model of a hundred variables (three expansions a pass: the box
// taken up and its two children).
struct expansion_base {
  explicit expansion_base(model const& m) {
    bounds.reserve(m.number_of_nodes());
    for (unsigned k = 0; k < m.number_of_nodes(); ++k) bounds.push_back(m.node(k).bounds);
    variable_nodes.reserve(m.number_of_variables());
    for (unsigned j = 0; j < m.number_of_variables(); ++j) variable_nodes.push_back(m.var(j)->node_num);
  }
  std::vector<interval> bounds;
  std::vector<unsigned> variable_nodes;
};

expansion_base const& expansion_base_of(model const& m) {
  thread_local per_model_store<expansion_base> kept;
  return kept.of(m);
}

interval range_of(model const& m, std::vector<interval> const& ranges, unsigned k) {
  return k < ranges.size() ? ranges[k] : m.node(k).bounds;
}

}  // namespace

stored_box::stored_box(stored_box const& other) = default;

stored_box& stored_box::operator=(stored_box const& other) {
  if (this != &other) *this = stored_box(other);
  return *this;
}

stored_box& stored_box::operator=(stored_box&& other) noexcept {
  stored_box taken(std::move(other));
  swap(taken);
  return *this;
}

void stored_box::swap(stored_box& other) noexcept {
  std::swap(base_, other.base_);
  std::swap(changes_, other.changes_);
  std::swap(objective_range_, other.objective_range_);
}

stored_box::stored_box(model const& m, std::vector<interval> const& ranges) {
  keep_variables(m, [&](unsigned j) { return range_of(m, ranges, m.var(j)->node_num); }, nullptr);
  keep_objective(m, ranges);
}

stored_box::stored_box(model const& m, std::vector<interval> const& ranges, stored_box const& like) {
  keep_variables(m, [&](unsigned j) { return range_of(m, ranges, m.var(j)->node_num); }, &like);
  keep_objective(m, ranges);
}

// A change of one end costs three quarters of a shared range, a change of
// both ends a quarter more than a shared range: past a third of the
// variables the box keeps its own ranges, which the boxes stored beside it
// then share.
template <class VariableRange>
void stored_box::keep_variables(model const& m, VariableRange range, stored_box const* like) {
  unsigned const n = m.number_of_variables();
  changes_ = range_changes();
  if (like != nullptr && like->base_ && like->base_->owner == &m && like->base_->ranges.size() == n &&
      like->base_->objective == objective_node(m)) {
    if (std::optional<range_changes> kept = range_changes::of(like->base_->ranges, range, n / 3)) {
      changes_ = std::move(*kept);
      base_ = like->base_;
      return;
    }
  }
  std::vector<interval> all;
  all.reserve(n);
  for (unsigned j = 0; j < n; ++j) all.push_back(range(j));
  base_ = intrusive_ptr<shared_ranges const>(new shared_ranges(m, std::move(all)));
}

stored_box stored_box::narrowed(std::span<std::pair<unsigned, interval> const> changes, bool& emptied) const {
  model const& m = *base_->owner;
  std::vector<interval> variables = variables_by_number();
  // The objective node the box keeps from now on, as storing would choose it.
  unsigned const kept_objective = objective_node(m);
  interval objective = kept_objective == no_node ? interval() : (*this)[kept_objective];
  // A node the box does not keep counts only for its emptiness: its changes
  // are gathered by node and intersected together into its bounds.
  std::vector<std::pair<unsigned, interval>> others;
  emptied = false;
  for (auto const& [k, r] : changes) {
    expression_node const& node = m.node(k);
    interval* kept = k == kept_objective ? &objective
                     : node.function_type == EXPRINFO_VARIABLE
                         ? &variables[static_cast<std::size_t>(node.params.nn())]
                         : nullptr;
    if (kept == nullptr) {
      others.emplace_back(k, r);
      continue;
    }
    kept->intersectwith(r);
    if (kept->is_empty()) emptied = true;
  }
  // One delta lists its nodes once, in ascending order: most often there is
  // nothing to sort.
  auto const by_node = [](auto const& a, auto const& b) { return a.first < b.first; };
  if (std::adjacent_find(others.begin(), others.end(), [](auto const& a, auto const& b) {
        return a.first >= b.first;
      }) != others.end())
    std::stable_sort(others.begin(), others.end(), by_node);
  for (std::size_t i = 0; i < others.size() && !emptied;) {
    interval range = m.node(others[i].first).bounds;
    std::size_t e = i;
    for (; e < others.size() && others[e].first == others[i].first; ++e) range.intersectwith(others[e].second);
    if (range.is_empty()) emptied = true;
    i = e;
  }
  stored_box out;
  out.keep_variables(m, [&variables](unsigned j) { return variables[j]; }, this);
  if (kept_objective != no_node) out.objective_range_ = objective;
  return out;
}

double stored_box::log_volume() const {
  std::vector<interval> const variables = variables_by_number();
  return box_log_volume(*base_->owner, [&variables](unsigned j) { return std::optional<interval>(variables[j]); });
}

std::vector<interval> stored_box::variables_by_number() const {
  model const& m = *base_->owner;
  std::size_t const n = m.number_of_variables();
  if (base_->ranges.size() != n) {
    std::vector<interval> all;
    all.reserve(n);
    for (unsigned j = 0; j < n; ++j) all.push_back(variable(j, m.var(j)->node_num));
    return all;
  }
  std::vector<interval> all = base_->ranges;
  changes_.for_each(base_->ranges, [&all](unsigned j, interval const& r) { all[j] = r; });
  return all;
}

unsigned stored_box::objective_node(model const& m) {
  if (m.objective().empty() || m.objective()->function_type == EXPRINFO_VARIABLE) return no_node;
  return m.objective()->node_num;
}

void stored_box::keep_objective(model const& m, std::vector<interval> const& ranges) {
  unsigned const k = base_->objective;
  if (k != no_node) objective_range_ = range_of(m, ranges, k);
}

interval stored_box::variable(std::size_t j, unsigned k) const {
  std::vector<interval> const& shared = base_->ranges;
  if (j < shared.size()) {
    if (std::optional<interval> const changed = changes_.find(static_cast<unsigned>(j), shared)) return *changed;
    return shared[j];
  }
  return base_->owner->node(k).bounds;
}

interval stored_box::operator[](unsigned k) const {
  if (k == base_->objective) return objective_range_;
  expression_node const& n = base_->owner->node(k);
  if (n.function_type == EXPRINFO_VARIABLE) return variable(static_cast<std::size_t>(n.params.nn()), k);
  return n.bounds;
}

interval stored_box::at(unsigned k) const {
  if (k >= size()) throw std::out_of_range("stored_box: no node " + std::to_string(k));
  return (*this)[k];
}

std::vector<interval> stored_box::expand() const {
  std::vector<interval> ranges;
  expand_into(ranges);
  return ranges;
}

// The declared bounds first, then the kept ranges over them: one pass over
// the nodes without asking each whether it is a variable.
void stored_box::expand_into(std::vector<interval>& ranges) const {
  if (!base_) {
    ranges.clear();
    return;
  }
  expansion_base const& base = expansion_base_of(*base_->owner);
  ranges.assign(base.bounds.begin(), base.bounds.end());
  std::vector<unsigned> const& nodes = base.variable_nodes;
  std::vector<interval> const& shared = base_->ranges;
  for (unsigned j = 0; j < shared.size(); ++j) ranges[nodes.at(j)] = shared[j];
  changes_.for_each(shared, [&](unsigned j, interval const& r) { ranges[nodes.at(j)] = r; });
  if (base_->objective != no_node) ranges[base_->objective] = objective_range_;
}

}  // namespace zeph
