/*
 * Keeps one bit per step of a flat order and hands out the set ones in ascending order. start sets
 * the first bits, next_due clears one and sets those of its readers, and finish stores the box
 * that the next start compares with. A walk takes next_due until it returns the number of steps,
 * and only then calls finish.
 */
#include "api/evaluators/kept_steps.hpp"

#include <bit>

#include "platform/core/same_bounds.hpp"

namespace zeph {

kept_steps::kept_steps(flat_order const& order) : steps_(order.steps.size()) {
  std::size_t const n = steps_;
  readers_ = inverted_index(n, [&order, n](auto pair) {
    for (unsigned t = 0; t < n; ++t) {
      flat_order::step const& s = order.steps[t];
      if (s.kind != flat_order::step_kind::combine) continue;
      for (unsigned k = 0; k < s.node->n_children; ++k) pair(order.inputs[s.first_input + k], t);
    }
  });
  for (unsigned t = 0; t < n; ++t) {
    flat_order::step const& s = order.steps[t];
    if (s.kind == flat_order::step_kind::in_place)
      in_place_.push_back(t);
    else if (s.kind == flat_order::step_kind::leaf && s.node->function_type == EXPRINFO_VARIABLE)
      variables_.emplace_back(t, static_cast<std::size_t>(s.node->params.nn()));
  }
}

void kept_steps::mark_all() {
  due_.assign((steps_ + 63) / 64, ~std::uint64_t{0});
  // With 70 steps the last word keeps bits 0 to 5, so next_due cannot return a step past the end.
  if (steps_ % 64 != 0) due_.back() = (std::uint64_t{1} << (steps_ % 64)) - 1;
  due_word_ = 0;
}

bool kept_steps::start(std::vector<interval> const& box) {
  bool const whole = !box_walked_ || box_.size() != box.size();
  box_walked_ = false;
  if (whole) {
    mark_all();
    return true;
  }
  due_.assign((steps_ + 63) / 64, 0);
  due_word_ = 0;
  for (unsigned t : in_place_) mark(t);
  for (auto const& [t, v] : variables_)
    if (!same_bounds(box[v], box_[v])) mark(t);
  return false;
}

// A reader comes later in the order than the step it reads, so marking it
// never sets a bit below the one taken.
std::size_t kept_steps::next_due() {
  for (; due_word_ < due_.size(); ++due_word_) {
    std::uint64_t& bits = due_[due_word_];
    if (bits == 0) continue;
    std::size_t const t = due_word_ * 64 + static_cast<std::size_t>(std::countr_zero(bits));
    // Drops the lowest set bit. due_word_ stays, since a reader marked next may lie in this same
    // word.
    bits &= bits - 1;
    for (unsigned u : readers_.of(t)) mark(u);
    return t;
  }
  return steps_;
}

void kept_steps::finish(std::vector<interval> const& box) {
  box_.assign(box.begin(), box.end());
  box_walked_ = true;
}

}  // namespace zeph
