// Collecting an engine's proposed deltas in its answer.

#include "api/ie_return_type.hpp"

#include <utility>

namespace zeph {

ie_return_type& ie_return_type::operator+=(std::pair<delta_base*, double> const& p) {
  add(delta(*p.first), p.second);
  return *this;
}

void ie_return_type::add(delta d, double weight) {
  deltas.push_back(std::move(d));
  weights.push_back(weight);
  certificates.emplace_back(no_certificate());
}

}  // namespace zeph
