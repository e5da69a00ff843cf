#include "platform/services/stored_box.hpp"

#include <stdexcept>
#include <string>

namespace zeph {

stored_box::stored_box(model const& m, std::vector<interval> const& ranges) : model_(&m) {
  variables_.reserve(m.number_of_variables());
  for (unsigned j = 0; j < m.number_of_variables(); ++j) {
    unsigned const k = m.var(j)->node_num;
    variables_.push_back(k < ranges.size() ? ranges[k] : m.node(k).bounds);
  }
  if (!m.objective().empty() && m.objective()->function_type != EXPRINFO_VARIABLE &&
      m.objective()->node_num < ranges.size()) {
    objective_ = m.objective()->node_num;
    objective_range_ = ranges[objective_];
  }
}

interval stored_box::operator[](unsigned k) const {
  if (k == objective_) return objective_range_;
  expression_node const& n = model_->node(k);
  if (n.function_type == EXPRINFO_VARIABLE) {
    auto const j = static_cast<std::size_t>(n.params.nn());
    if (j < variables_.size()) return variables_[j];
  }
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
  for (unsigned j = 0; j < variables_.size(); ++j) ranges[model_->var(j)->node_num] = variables_[j];
  if (objective_ != no_node) ranges[objective_] = objective_range_;
}

}  // namespace zeph
