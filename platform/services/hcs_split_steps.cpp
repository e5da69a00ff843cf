// The toolkit's split steps: hard variables, the splitter, and the linear
// relaxation steps, which leave the box as it is until relaxations exist.

#include <cmath>
#include <limits>

#include "api/delta_split.hpp"
#include "api/ie_return_type.hpp"
#include "api/work_node.hpp"
#include "platform/services/hcs_step_support.hpp"
#include "platform/services/hcs_toolkit.hpp"
#include "platform/services/problem_session.hpp"

namespace zeph_hcs {

namespace {

// A range narrower than this (relative to its size) is not worth cutting:
// a box of such ranges is a solution box.
constexpr double least_split_width = 1e-9;

// Width of the range scaled by its magnitude; -1 when it cannot be cut.
double scaled_width(zeph::interval const& r) {
  double const c = r.safeguarded_mid();
  if (!(r.inf() < c && c < r.sup())) return -1.0;
  double const w = r.sup() - r.inf();
  double const scale = std::fmax(1.0, std::fabs(c));
  if (w <= least_split_width * scale) return -1.0;
  return w / scale;
}

// Node numbers of the original variables, by index.
std::vector<unsigned> original_nodes(zeph::model const& m) {
  std::vector<unsigned> v;
  for (unsigned j = 0; j < m.number_of_variables(); ++j)
    if (m.var(j)->is(zeph::ex_original)) v.push_back(m.var(j)->node_num);
  return v;
}

}  // namespace

void hardvars(hcs_parameters const&, gptr<zeph::work_node>& node, int, std::vector<unsigned>& hard) {
  zeph::work_node const& wn = *node;
  std::vector<unsigned> const nodes = original_nodes(model_of(wn));
  double widest = 0.0;
  for (unsigned k : nodes) widest = std::fmax(widest, scaled_width(wn.ranges.at(k)));
  hard.assign(nodes.size(), 0);
  if (!(widest > 0.0)) return;
  for (std::size_t i = 0; i < nodes.size(); ++i) hard[i] = scaled_width(wn.ranges[nodes[i]]) >= 0.5 * widest;
}

void splitter(hcs_parameters const&, gptr<zeph::work_node>& node, std::vector<unsigned>* hard, bool) {
  zeph::work_node& wn = *node;
  step_memory& mem = session_of(wn).steps;
  std::vector<unsigned> const nodes = original_nodes(model_of(wn));
  int flagged = -1, any = -1;
  double flagged_width = 0.0, any_width = 0.0;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    double const w = scaled_width(wn.ranges.at(nodes[i]));
    if (w <= 0.0) continue;
    if (w > any_width) any_width = w, any = static_cast<int>(i);
    if (hard != nullptr && i < hard->size() && (*hard)[i] != 0 && w > flagged_width)
      flagged_width = w, flagged = static_cast<int>(i);
  }
  int const chosen = flagged >= 0 ? flagged : any;
  mem.unsplittable = chosen < 0;
  if (chosen < 0) return;
  unsigned const k = nodes[static_cast<std::size_t>(chosen)];
  zeph::interval const r = wn.ranges[k];
  double const c = r.safeguarded_mid();
  zeph::split_delta split(k, zeph::interval(r.inf(), c), zeph::interval(c, r.sup()));
  zeph::ie_return_type answer;
  answer += {&split, 1.0};
  for (unsigned long long const id : answer.get(wn, -std::numeric_limits<double>::infinity())) wn += id;
}

void linear_relaxation(hcs_parameters const&, gptr<zeph::work_node>&) {}
void linear_unrelaxation(hcs_parameters const&, gptr<zeph::work_node>&) {}
void linear_solve(hcs_parameters const&, gptr<zeph::work_node>&, std::vector<unsigned> const&) {}

}  // namespace zeph_hcs
