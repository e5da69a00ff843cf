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
  ranges.reserve(size());
  for (unsigned k = 0; k < size(); ++k) ranges.push_back((*this)[k]);
  return ranges;
}

}  // namespace zeph
