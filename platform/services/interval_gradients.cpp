/*
 * Takes interval gradients by reverse differentiation: a forward walk below a root stores
 * partials, and a second walk carries them down into one interval per variable.
 */
#include "platform/services/interval_gradients.hpp"

#include <cmath>
#include <cstdint>
#include <memory>

#include "api/evaluators/func_id_eval.hpp"
#include "api/evaluators/ider_eval.hpp"
#include "api/evaluators/short_cut_walk.hpp"

namespace zeph {

variable_indicator all_variables(model const& m) {
  int const n = static_cast<int>(m.number_of_variables());
  variable_indicator vi(n);
  vi.set(0, n);
  return vi;
}

interval_gradients::interval_gradients(model const& m)
    : m_(m), partials_(m.number_of_nodes()), all_(all_variables(m)),
      unnarrowed_(m.number_of_nodes(), interval(-INFINITY, INFINITY)) {
  recursive_short_cut_walk(m.entry(), prep_id_eval(partials_));
}

std::vector<interval> interval_gradients::of(model::walker const& root, std::vector<interval> const& box) {
  recursive_short_cut_walk(root, func_id_eval(box, unnarrowed_, nullptr, partials_, m_, &all_));
  // Variables that root does not reach keep this zero. The walk below reads the partials left by
  // the one above, so their order is fixed.
  std::vector<interval> gradient(m_.number_of_variables(), interval(0.0));
  recursive_short_cut_walk(root, ider_eval(partials_, gradient, box, m_));
  return gradient;
}

interval_gradients& kept_gradients(model const& m) {
  thread_local std::unique_ptr<interval_gradients> kept;
  thread_local std::uint64_t version = 0;
  if (!kept || version != m.graph_version()) {
    // Ends references handed out earlier, and frees the old store before the new one is built. If
    // construction throws, kept stays null and the next call builds again.
    kept.reset();
    kept = std::make_unique<interval_gradients>(m);
    version = m.graph_version();
  }
  return *kept;
}

}  // namespace zeph
