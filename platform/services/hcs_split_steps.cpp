// The toolkit's split steps: hard variables and the splitter.

#include <cmath>
#include <limits>

#include "api/delta_bound.hpp"
#include "api/delta_split.hpp"
#include "api/exceptions.hpp"
#include "api/ie_return_type.hpp"
#include "api/work_node.hpp"
#include "platform/services/box_quantities.hpp"
#include "platform/services/hcs_plugins.hpp"
#include "platform/services/hcs_step_support.hpp"
#include "platform/services/hcs_toolkit.hpp"
#include "platform/services/problem_session.hpp"

namespace zeph_hcs {

namespace {

using zeph::scaled_width;

// The share of the widest scaled width a variable must have to be worth a
// cut ahead of the widest: hardvars flags those, without the engine, and
// the splitter follows a flag only as far. The engine flags the variables of
// the constraints that stick out, whatever their widths, and may flag the
// same narrow ones box after box: on ex2_1_9 it kept flagging two ranges
// near zero, which the splitter halved down to 1e-9 while six ranges of
// width one were never cut, and the lower bound stopped at -1.617 where the
// minimum is -0.375.
constexpr double worth_cutting_share = 0.5;

// Node numbers of the original variables, by index.
std::vector<unsigned> original_nodes(zeph::model const& m) {
  std::vector<unsigned> v;
  v.reserve(m.number_of_variables());
  for (unsigned j = 0; j < m.number_of_variables(); ++j)
    if (m.var(j)->is(zeph::ex_original)) v.push_back(m.var(j)->node_num);
  return v;
}

// Position of node number k among the original variables' nodes; -1 when
// it is no original variable.
int original_position(std::vector<unsigned> const& nodes, unsigned k) {
  for (std::size_t i = 0; i < nodes.size(); ++i)
    if (nodes[i] == k) return static_cast<int>(i);
  return -1;
}

// The hard-variables engine's answer to service on the node; null when no
// such engine is registered, or it cannot judge this model (a node kind it
// has no rule for) or this box.
std::unique_ptr<zeph::ie_return_type> ask_hard_variables_engine(gptr<zeph::work_node>& node, char const* service,
                                                                unsigned max_splits) {
  std::unique_ptr<zeph::inference_engine> engine = make_engine(hard_variables_engine, node);
  if (!engine) return nullptr;
  zeph::control_data request;
  request.service(service);
  if (max_splits > 0) request.set("max splits", zeph::basic_alltype(max_splits));
  try {
    auto answer = std::make_unique<zeph::ie_return_type>(engine->infer(request));
    if (answer->code != 0) return nullptr;
    return answer;
  } catch (zeph::api_exception const&) {
    return nullptr;
  }
}

// Flags the cuttable original variables the engine names; false when it
// names none.
bool flag_engine_choice(gptr<zeph::work_node>& node, std::vector<unsigned> const& nodes, std::vector<unsigned>& hard) {
  auto const answer = ask_hard_variables_engine(node, "hard variables", 0);
  if (!answer) return false;
  zeph::work_node const& wn = *node;
  zeph::model const& m = model_of(wn);
  bool any = false;
  for (unsigned const j : answer->information.sfind("hard variables").u()) {
    if (j >= m.number_of_variables()) continue;
    int const i = original_position(nodes, m.var(j)->node_num);
    if (i < 0 || scaled_width(wn.ranges[nodes[static_cast<std::size_t>(i)]]) <= 0.0) continue;
    hard[static_cast<std::size_t>(i)] = 1;
    any = true;
  }
  return any;
}

// The engine's multisplit over at most count variables, when every node it
// cuts is an original variable with a range worth cutting (a cut of a
// point range would give children equal to the box).
std::unique_ptr<zeph::ie_return_type> engine_multisplit(gptr<zeph::work_node>& node, std::vector<unsigned> const& nodes,
                                                        unsigned count) {
  auto answer = ask_hard_variables_engine(node, "split", count);
  if (!answer || answer->deltas.size() != 1) return nullptr;
  auto const* split = dynamic_cast<zeph::split_delta const*>(answer->deltas.front().get());
  if (split == nullptr || split->branches.empty() || split->branches.front().empty()) return nullptr;
  auto const* cut = dynamic_cast<zeph::bound_delta const*>(split->branches.front().front().get());
  if (cut == nullptr || cut->indices.empty()) return nullptr;
  zeph::work_node const& wn = *node;
  for (unsigned const k : cut->indices)
    if (original_position(nodes, k) < 0 || scaled_width(wn.ranges.at(k)) <= 0.0) return nullptr;
  return answer;
}

void apply_split(zeph::work_node& wn, zeph::ie_return_type const& answer) {
  for (unsigned long long const id : answer.get(wn, -std::numeric_limits<double>::infinity())) wn += id;
}

}  // namespace

void hardvars(hcs_parameters const&, gptr<zeph::work_node>& node, int, std::vector<unsigned>& hard) {
  zeph::work_node const& wn = *node;
  std::vector<unsigned> const nodes = original_nodes(model_of(wn));
  hard.assign(nodes.size(), 0);
  if (flag_engine_choice(node, nodes, hard)) return;
  double widest = 0.0;
  for (unsigned k : nodes) widest = std::fmax(widest, scaled_width(wn.ranges.at(k)));
  if (!(widest > 0.0)) return;
  for (std::size_t i = 0; i < nodes.size(); ++i)
    hard[i] = scaled_width(wn.ranges[nodes[i]]) >= worth_cutting_share * widest;
}

void splitter(hcs_parameters const& params, gptr<zeph::work_node>& node, std::vector<unsigned>* hard, bool) {
  zeph::work_node& wn = *node;
  step_memory& mem = session_of(wn).steps;
  std::vector<unsigned> const nodes = original_nodes(model_of(wn));
  if (params.multisplit_variables > 0) {
    if (auto const answer = engine_multisplit(node, nodes, params.multisplit_variables)) {
      mem.unsplittable = false;
      apply_split(wn, *answer);
      return;
    }
  }
  int flagged = -1, any = -1;
  double flagged_width = 0.0, any_width = 0.0;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    double const w = scaled_width(wn.ranges.at(nodes[i]));
    if (w <= 0.0) continue;
    if (w > any_width) any_width = w, any = static_cast<int>(i);
    if (hard != nullptr && i < hard->size() && (*hard)[i] != 0 && w > flagged_width)
      flagged_width = w, flagged = static_cast<int>(i);
  }
  int const chosen = flagged >= 0 && flagged_width >= worth_cutting_share * any_width ? flagged : any;
  mem.unsplittable = chosen < 0;
  if (chosen < 0) return;
  unsigned const k = nodes[static_cast<std::size_t>(chosen)];
  zeph::interval const r = wn.ranges[k];
  double const c = r.safeguarded_mid();
  zeph::split_delta split(k, zeph::interval(r.inf(), c), zeph::interval(c, r.sup()));
  zeph::ie_return_type answer;
  answer += {&split, 1.0};
  apply_split(wn, answer);
}


}  // namespace zeph_hcs
