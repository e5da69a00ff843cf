#include "platform/services/box_volume.hpp"

#include <cmath>
#include <limits>

namespace zeph {

double box_log_volume(model const& m, std::vector<interval> const& ranges) {
  double sum = 0.0;
  for (unsigned j = 0; j < m.number_of_variables(); ++j) {
    expression_node const& v = *m.var(j);
    if (!v.is(ex_original) || v.node_num >= ranges.size()) continue;
    interval const& r = ranges[v.node_num];
    if (r.is_empty() || r.sup() - r.inf() == 0.0) return -std::numeric_limits<double>::infinity();
    sum += std::log(r.sup() - r.inf());
  }
  return sum;
}

}  // namespace zeph
