#include "platform/services/stored_box.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace zeph {

namespace {

// Bit for bit, so that a box reads back exactly as it was stored (the sign
// of a zero bound included).
bool identical(interval const& a, interval const& b) {
  return std::bit_cast<std::uint64_t>(a.inf()) == std::bit_cast<std::uint64_t>(b.inf()) &&
         std::bit_cast<std::uint64_t>(a.sup()) == std::bit_cast<std::uint64_t>(b.sup());
}

interval range_of(model const& m, std::vector<interval> const& ranges, unsigned k) {
  return k < ranges.size() ? ranges[k] : m.node(k).bounds;
}

}  // namespace

stored_box::stored_box(model const& m, std::vector<interval> const& ranges) : model_(&m) {
  auto all = std::make_shared<variable_ranges>();
  all->reserve(m.number_of_variables());
  for (unsigned j = 0; j < m.number_of_variables(); ++j) all->push_back(range_of(m, ranges, m.var(j)->node_num));
  variables_ = std::move(all);
  keep_objective(m, ranges);
}

// A change costs half again as much as a shared range (its variable number
// and padding): past a third of the variables the box keeps its own ranges,
// which the boxes stored beside it then share.
stored_box::stored_box(model const& m, std::vector<interval> const& ranges, stored_box const& like) : model_(&m) {
  if (like.model_ != &m || like.variables_ == nullptr || like.variables_->size() != m.number_of_variables()) {
    *this = stored_box(m, ranges);
    return;
  }
  variable_ranges const& shared = *like.variables_;
  std::size_t const most = shared.size() / 3;
  // Counted first, so that the changes take exactly their room: grown one
  // by one they took up to twice as much, on every stored box.
  std::size_t changed = 0;
  for (unsigned j = 0; j < shared.size(); ++j) {
    if (identical(range_of(m, ranges, m.var(j)->node_num), shared[j])) continue;
    if (changed++ == most) {
      *this = stored_box(m, ranges);
      return;
    }
  }
  changes_.reserve(changed);
  for (unsigned j = 0; j < shared.size(); ++j) {
    interval const r = range_of(m, ranges, m.var(j)->node_num);
    if (!identical(r, shared[j])) changes_.emplace_back(j, r);
  }
  variables_ = like.variables_;
  keep_objective(m, ranges);
}

void stored_box::keep_objective(model const& m, std::vector<interval> const& ranges) {
  if (!m.objective().empty() && m.objective()->function_type != EXPRINFO_VARIABLE &&
      m.objective()->node_num < ranges.size()) {
    objective_ = m.objective()->node_num;
    objective_range_ = ranges[objective_];
  }
}

interval stored_box::variable(std::size_t j, unsigned k) const {
  auto const change = std::lower_bound(changes_.begin(), changes_.end(), j,
                                       [](auto const& c, std::size_t v) { return c.first < v; });
  if (change != changes_.end() && change->first == j) return change->second;
  if (variables_ != nullptr && j < variables_->size()) return (*variables_)[j];
  return model_->node(k).bounds;
}

interval stored_box::operator[](unsigned k) const {
  if (k == objective_) return objective_range_;
  expression_node const& n = model_->node(k);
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
  ranges.resize(size());
  for (unsigned k = 0; k < ranges.size(); ++k) ranges[k] = model_->node(k).bounds;
  if (variables_ != nullptr)
    for (unsigned j = 0; j < variables_->size(); ++j) ranges[model_->var(j)->node_num] = (*variables_)[j];
  for (auto const& [j, r] : changes_) ranges[model_->var(j)->node_num] = r;
  if (objective_ != no_node) ranges[objective_] = objective_range_;
}

}  // namespace zeph
