#pragma once
// What a walk keeps of the few models a thread walks (a program walks one
// problem's model, and maybe a relaxation or two beside it): one entry per
// model, made from the model and made again when its graph has changed
// since, the oldest dropped when a new model comes past the last slot.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/model.hpp"

namespace zeph {

// Entry is constructible from the model it is kept for.
template <class Entry>
class per_model_store {
public:
  Entry& of(model const& m) {
    for (slot& s : slots_)
      if (s.m == &m) {
        if (s.version != m.graph_version()) {
          s.entry = Entry(m);
          s.version = m.graph_version();
        }
        return s.entry;
      }
    if (slots_.size() == models_kept) slots_.erase(slots_.begin());
    slots_.push_back({&m, m.graph_version(), Entry(m)});
    return slots_.back().entry;
  }

private:
  static constexpr std::size_t models_kept = 8;
  struct slot {
    model const* m;
    std::uint64_t version;
    Entry entry;
  };
  std::vector<slot> slots_;
};

// Whether roots are the nodes numbered numbers, in this order: the key under
// which a model's kept walks and evaluators are kept for a list of roots
// (node numbers, like the nodes, change only with the graph version).
inline bool same_roots(std::vector<unsigned> const& numbers, std::vector<model::walker> const& roots) {
  if (numbers.size() != roots.size()) return false;
  for (std::size_t i = 0; i < roots.size(); ++i)
    if (numbers[i] != roots[i]->node_num) return false;
  return true;
}

}  // namespace zeph
