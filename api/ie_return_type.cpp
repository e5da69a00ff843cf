// Collecting an engine's proposed deltas in its answer.

#include "api/ie_return_type.hpp"

namespace zeph {

ie_return_type& ie_return_type::operator+=(std::pair<delta_base*, double> const& p) {
  deltas.emplace_back(*p.first);
  weights.push_back(p.second);
  certificates.emplace_back(no_certificate());
  return *this;
}

}  // namespace zeph
