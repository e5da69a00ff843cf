/*
 * Gathers structural features of the bound work node and turns them into a recommended solver
 * index. get_structure_info runs four outside engines in turn and stores their findings in
 * members. infer starts no engine: set_feat_vals copies the members into two vectors whose
 * positions carry the meaning, and categorize, scale_num_feat and best_solver work on those. The
 * probing has to come after the node is bound and before infer, which would otherwise classify the
 * initial zeros. It also changes the node, because the deltas it obtains are applied there.
 */
#include "engines/parvane/locopt_chooser.hpp"

#include <bitset>
#include <cmath>
#include <limits>
#include <tuple>
#include <utility>

#include "api/exceptions.hpp"
#include "engines/parvane/locopt_chooser_select.hpp"
#include "platform/services/paid_engine.hpp"
#include "platform/services/simple_convexity.hpp"
#include "platform/services/simple_diff.hpp"
#include "platform/services/structure_info.hpp"

namespace zeph_im {

zeph::basic_alltype const& probe_entry(zeph::ie_return_type const& answer, zeph::inference_engine const& engine,
                                 char const* name) {
  zeph::basic_alltype const& v = answer.information.sfind(name);
  if (v.empty())
    throw zeph::api_exception(zeph::api_engine_error,
                              "Locopt Chooser: " + engine.name + " gave no entry \"" + name + "\"");
  return v;
}

unsigned probe_position(zeph::ie_return_type const& answer, zeph::inference_engine const& engine, char const* name,
                        std::size_t k) {
  std::vector<unsigned> const& v = probe_entry(answer, engine, name).u();
  if (k >= v.size())
    throw zeph::api_exception(zeph::api_engine_error, "Locopt Chooser: " + engine.name + " gave no entry " +
                                                          std::to_string(k) + " of \"" + name + "\"");
  return v[k];
}

namespace {

// Asks a detector built on node once and reads its two int entries.
template <class Detector>
std::pair<int, int> detector_classes(gptr<zeph::work_node> const& node, zeph::control_data const& request,
                                     char const* first, char const* second) {
  Detector probe(node);
  zeph::ie_return_type const a = probe.infer(request);
  return {probe_entry(a, probe, first).nn(), probe_entry(a, probe, second).nn()};
}

// Null when the node carries no model handle; get_structure_info then treats the problem as having
// no objective.
zeph::model const* model_of(gptr<zeph::work_node> const& node) {
  zeph::work_node const& wn = *node;
  return wn.model_handle ? wn.model_handle->get_local_copy() : nullptr;
}

}  // namespace

locopt_chooser::locopt_chooser(gptr<zeph::work_node> const& node)
    : inference_engine(node, "Locopt Chooser"), model(model_of(node)) {}

// Only the model pointer follows the new node. The feature members keep the values of the earlier
// node until get_structure_info runs again.
bool locopt_chooser::update_engine(gptr<zeph::work_node> const& node) {
  inference_engine::update_engine(node);
  model = model_of(node);
  return true;
}

void locopt_chooser::get_structure_info() {
  zeph::control_data request;
  request.service("info");
  {
    structure_info probe(*wnode);
    zeph::ie_return_type const a = probe.infer(request);
    auto at = [&](char const* name, std::size_t k) { return probe_position(a, probe, name, k); };
    node_count = at("nodes", 0);
    var_count = at("variables", 0);
    // Positions 3 and 13 are moved out of positions 1 and 2 into the bound count, so the three
    // counts still add up to positions 1 plus 2. With 5 and 7 there, and 2 and 3 at positions 3
    // and 13, they become 5, 3 and 4. The differences are unsigned, so 3 and 13 must be parts of 1
    // and 2.
    con_count_a = at("constraints", 13) + at("constraints", 3);
    con_count_b = at("constraints", 1) - at("constraints", 3);
    con_count_c = at("constraints", 2) - at("constraints", 13);
    // An objective factor of 0 counts as no objective: the type becomes 0 and the density below
    // loses one row.
    bool const has_objective = model && model->objective_factor() != 0;
    obj_type = !has_objective               ? 0
               : at("objectives", 12) == 1 ? 1
               : at("objectives", 13) == 1 ? 2
               : at("objectives", 14) == 1 || at("objectives", 15) == 1 ? 3
                                                                        : 4;
    auto any = [&](std::initializer_list<std::size_t> ks) {
      for (std::size_t k : ks)
        if (at("constraints", k) != 0) return true;
      return false;
    };
    // Tested from the hardest class down, so the first hit decides: nonzero counts at both 14 and
    // 15 give 2, not 1.
    con_type = any({18, 8}) ? 4 : any({16, 6, 17, 7}) ? 3 : any({15, 5}) ? 2 : any({14, 4}) ? 1 : 0;
    // Bound constraints add no row. An objective, 3 inequalities and 2 equalities over 10
    // variables make 6 rows and 60 places, so 12 nonzero derivatives give a density of 0.2.
    // Without rows or variables the density is set to 0 instead of dividing by zero.
    unsigned const rows = (has_objective ? 1u : 0u) + con_count_c + con_count_b;
    unsigned const jacobian = rows * var_count;
    first_der_density = jacobian == 0 ? 0 : at("derivatives", 0) / static_cast<double>(jacobian);
    unsigned const hessian = var_count * var_count;
    second_der_density = var_count == 0 ? 0 : at("derivatives", 1) / static_cast<double>(hessian);
  }
  request.service("improve bounds");
  request.set("propagator type", zeph::basic_alltype(0));
  {
    paid_engine probe(*wnode);
    zeph::ie_return_type const a = probe.infer(request);
    // Engines see their node read-only; the probe alone is meant to narrow
    // it, as the caller of get_structure_info knows.
    zeph::work_node& wn = *const_cast<gptr<zeph::work_node>&>(*wnode);
    // The deltas go into the node itself, so the two detectors below judge the narrowed problem,
    // while the counts above were taken before the narrowing. Moving this block would change what
    // they see.
    for (unsigned long long const id : a.get(wn, -std::numeric_limits<double>::infinity())) wn += id;
  }
  request.service("test and type");
  std::tie(conv_obj, prob_class) = detector_classes<simple_convexity>(*wnode, request, "objective", "problem class");
  request.service("info");
  std::tie(diff_class, proc_diff_class) =
      detector_classes<simple_diff>(*wnode, request, "problem class", "processed problem class");
}

// The positions are a contract with the selection code: categorize reads classes 0, 1 and 3, and
// the scaling and distance weights address features by index. Feature 7 is a constant 0 and has
// weight 0 in the distance. Vectors that are too short make at() throw.
void locopt_chooser::set_feat_vals(std::vector<double>& features, std::vector<int>& classes) const {
  features.at(0) = var_count;
  features.at(1) = node_count;
  features.at(2) = con_count_a;
  features.at(3) = con_count_b;
  features.at(4) = con_count_c;
  features.at(5) = first_der_density;
  features.at(6) = second_der_density;
  features.at(7) = 0;
  classes.at(0) = obj_type;
  classes.at(1) = con_type;
  classes.at(2) = conv_obj;
  classes.at(3) = prob_class;
  classes.at(4) = diff_class;
  classes.at(5) = proc_diff_class;
}

zeph::ie_return_type locopt_chooser::infer(zeph::control_data const& data) {
  zeph::ie_return_type answer("SUCCESS", 0);
  if (!data.check_service("choose")) throw zeph::inference_engine_exception(name + ": unknown service!");
  double weight_sc = 1, weight_fmin = 1;
  data.assign("weight_sc", weight_sc, 1.0);
  data.assign("weight_fmin", weight_fmin, 1.0);
  std::vector<bool> exclude;
  data.assign("exclude_solvers", exclude, std::vector<bool>(locopt_tables::solver_count, false));
  // Checked first because exclude[1] and exclude[2] are read below without a bounds check.
  if (exclude.size() != locopt_tables::solver_count)
    throw zeph::inference_engine_exception(name + ": the assigned exclude vector is of incorrect size!");

  std::vector<double> features(locopt_tables::feature_count);
  std::vector<int> classes(6);
  set_feat_vals(features, classes);
  int const category = categorize(classes);

  // Only the two Ipopt set-ups exist here; the other indices are never
  // applicable, whatever the exclusion vector says about them.
  std::bitset<locopt_tables::solver_count> applicable;
  applicable[1] = !exclude[1];
  applicable[2] = !exclude[2];
  // Having nothing to recommend is an ordinary answer with code -1, not an exception. The category
  // is computed earlier, so a problem that fits none throws even when both set-ups are excluded.
  if (applicable.none()) {
    answer.state = "NO APPLICABLE SOLVERS FOUND";
    answer.code = -1;
    return answer;
  }
  scale_num_feat(features, category);
  int const choice = best_solver(features, category, applicable, weight_sc, weight_fmin);
  // pick_best returns -1 only when nothing is applicable, and that case has already returned
  // above, so this guards an invariant.
  if (choice < 0)
    throw zeph::inference_engine_exception(name +
                                           ": get_best(): internal error; cannot find best applicable solver!");
  answer.set_information("choice", zeph::basic_alltype(choice), false);
  return answer;
}

}  // namespace zeph_im
