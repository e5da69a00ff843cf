/*
 * Adapts a per-node list to the header's template, turning an entry beyond its end into a left-out
 * side.
 */
#include "platform/services/box_volume.hpp"

namespace zeph {

double box_log_volume(model const& m, std::vector<interval> const& ranges) {
  return box_log_volume(m, [&](unsigned j) {
    unsigned const k = m.var(j)->node_num;
    return k < ranges.size() ? std::optional<interval>(ranges[k]) : std::nullopt;
  });
}

}  // namespace zeph
