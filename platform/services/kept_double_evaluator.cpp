#include "platform/services/kept_double_evaluator.hpp"

#include <algorithm>
#include <cstddef>

#include "api/evaluators/per_model_store.hpp"

namespace zeph {

namespace {

// A model's kept evaluators by their roots' node numbers, the one used
// last at the end. The rows asked about are a few fixed lists (the
// equalities, the inequalities, the rows a point proof solves), so a
// handful are kept; past that the one used longest ago goes. An evaluator
// holds some hundred bytes a step, so the kept ones hold at most
// most_steps steps together: those of a large model's rows are made for
// each use, as before, rather than held between uses.
struct kept_evaluators {
  explicit kept_evaluators(model const&) {}
  struct entry {
    std::vector<unsigned> roots;
    std::shared_ptr<kept_double_evaluator::held> kept;
  };
  std::vector<entry> entries;
  std::size_t steps = 0;
  static constexpr std::size_t most = 8;
  static constexpr std::size_t most_steps = 200000;

  void drop_first() {
    steps -= entries.front().kept->eval.number_of_steps();
    entries.erase(entries.begin());
  }
};

}  // namespace

kept_double_evaluator::kept_double_evaluator(model const& m, std::vector<model::walker> const& roots) {
  thread_local per_model_store<kept_evaluators> store;
  kept_evaluators& kept = store.of(m);
  std::vector<kept_evaluators::entry>& entries = kept.entries;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!same_roots(entries[i].roots, roots)) continue;
    if (entries[i].kept->in_use) break;
    held_ = entries[i].kept;
    // The one used last goes to the end.
    std::rotate(entries.begin() + static_cast<std::ptrdiff_t>(i), entries.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                entries.end());
    held_->in_use = true;
    return;
  }
  held_ = std::make_shared<held>(m, roots);
  held_->in_use = true;
  // An evaluator in use is kept by its use alone: a second one of the same
  // roots is not kept.
  for (kept_evaluators::entry const& e : entries)
    if (same_roots(e.roots, roots)) return;
  std::size_t const steps = held_->eval.number_of_steps();
  if (steps > kept_evaluators::most_steps) return;
  while (!entries.empty() &&
         (entries.size() == kept_evaluators::most || kept.steps + steps > kept_evaluators::most_steps))
    kept.drop_first();
  kept.steps += steps;
  std::vector<unsigned> numbers;
  numbers.reserve(roots.size());
  for (model::walker const& r : roots) numbers.push_back(r->node_num);
  entries.push_back({std::move(numbers), held_});
}

kept_double_evaluator::~kept_double_evaluator() { held_->in_use = false; }

}  // namespace zeph
