/*
 * Connects the translation to the engine interface: it binds to a work node, runs the translation
 * when asked for the service "info", and copies the finished record into the answer. The
 * constructor and every rebinding go through update_engine, which takes raw pointers to the node's
 * model, ranges and node order; infer and eval_node read the model through them. Evaluation of a
 * graph node and printing of a node's form stand beside this.
 */
#include "engines/quellet/ostrand_info.hpp"

#include <cmath>
#include <iostream>
#include <sstream>

#include "api/evaluators/short_cut_walk.hpp"
#include "engines/quellet/ostrand_info_func_eval.hpp"

namespace zeph_im {
namespace {

// Where the trace goes when debugging is off.
std::ostream& discard() {
  // A stream without a buffer drops whatever is written to it. It is static so that the reference
  // handed out stays valid.
  static std::ostream none(nullptr);
  return none;
}

}  // namespace

ostrand_info::ostrand_info(gptr<zeph::work_node> const& node)
    : zeph::inference_engine(node, "OSTRAND Info Generator") {
  update_engine(node);
}

// The members set here are plain pointers into the node's local copy and its model, so they hold
// only while those live. Without a model both model and known_optima become null, which infer
// tests before translating. The result is reset so that a description of the former node cannot be
// read as one of the new node.
bool ostrand_info::update_engine(gptr<zeph::work_node> const& node) {
  zeph::inference_engine::update_engine(node);
  zeph::work_node const& w = *node.get_local_copy();
  model = w.model_handle ? (*w.model_handle).get_local_copy() : nullptr;
  ranges = &w.ranges;
  node_order = &w.index_list;
  known_optima = model ? &model->known_optima() : nullptr;
  result_ = info();
  return true;
}

// An unknown service throws, while a missing model is reported through code -1 in the answer.
zeph::ie_return_type ostrand_info::infer(zeph::control_data const& data) {
  zeph::ie_return_type answer("SUCCESS", 0);
  if (!data.check_service("info"))
    throw zeph::inference_engine_exception("OSTRAND Info Generator: unknown service!");
  if (!model) {
    answer.state = "no model defined!";
    answer.code = -1;
    return answer;
  }
  // Read before the translation starts, because trace() picks its stream by this flag.
  data.assign("debug", debug, false);
  generate_info();
  // Must follow generate_info: encode moves in a fresh record whose name is "dummy", which would
  // overwrite a name set earlier.
  data.assign(std::string("problem name"), result_.name);
  info const& r = result_;
  answer.set_information("name", zeph::basic_alltype(r.name), false);
  answer.set_information("var_num", zeph::basic_alltype(r.var_num), false);
  answer.set_information("ovar_num", zeph::basic_alltype(r.ovar_num), false);
  answer.set_information("ivar_num", zeph::basic_alltype(r.ivar_num), false);
  answer.set_information("ivar_index", zeph::basic_alltype(r.ivar_index), false);
  answer.set_information("const_num", zeph::basic_alltype(r.const_num), false);
  answer.set_information("constants", zeph::basic_alltype(r.constants), false);
  answer.set_information("coef_num", zeph::basic_alltype(r.coef_num), false);
  answer.set_information("coef", zeph::basic_alltype(r.coef), false);
  answer.set_information("constr_num", zeph::basic_alltype(r.constr_num), false);
  answer.set_information("constr_bounds", zeph::basic_alltype(r.constr_bounds), false);
  answer.set_information("shift", zeph::basic_alltype(r.shift), false);
  answer.set_information("opt", zeph::basic_alltype(r.opt), false);
  answer.set_information("uni_num", zeph::basic_alltype(r.uni_num), false);
  answer.set_information("uni_vars", zeph::basic_alltype(r.uni_vars), false);
  answer.set_information("uni_newvars", zeph::basic_alltype(r.uni_newvars), false);
  answer.set_information("uni_string", zeph::basic_alltype(r.uni_string), false);
  answer.set_information("optima_num", zeph::basic_alltype(r.optima_num), false);
  answer.set_information("optima", zeph::basic_alltype(r.optima), false);
  answer.set_information("origvnams", zeph::basic_alltype(r.origvnams), false);
  answer.state = "SUCCESS";
  answer.code = 0;
  return answer;
}

// Walks the graph from the given node with no cache, so shared subexpressions are computed again
// at each visit. The evaluator keeps a pointer to x, which as a by-value parameter lives until the
// walk returns.
double ostrand_info::eval_node(std::vector<double> x, unsigned node) {
  const zeph::variable_indicator unchanged(static_cast<int>(model->number_of_variables()));
  return zeph::recursive_short_cut_walk(model->node_walker(node),
                                        zeph::func_eval(x, nullptr, *model, &unchanged));
}

// Each term writes a trailing '+', and a backspace then lets the next minus sign or the closing
// bracket cover it. Constant 2 with linear terms x and -3y is sent as "(2+x+\b-3y+\b)", which a
// terminal shows as (2+x-3y).
std::string ostrand_info::print_node(info_constants& ic, unsigned node, bool expand) {
  node_info const& r = ic.nodes[node];
  std::ostringstream os;
  // The variable field holds index + 1, so 0 means none and the name sits one place lower. With
  // expand set, the form behind the variable is printed instead.
  if (r.variable && !expand) {
    os << '(' << ic.var_names[r.variable - 1] << ')';
    return os.str();
  }
  os << '(';
  if (r.constant != 0.0) os << r.constant << '+';
  auto terms = [&os](linalg::sparse_vector<double> const& v, auto&& name) {
    for (std::size_t k = 0; k < v.indices().size(); ++k) {
      const double c = v.values()[k];
      if (c == 0.0) continue;
      if (c == -1.0) os << "\b-";
      else if (c < 0) os << "\b-" << std::fabs(c);
      else if (c != 1.0) os << c;
      name(v.indices()[k]);
      os << '+';
    }
  };
  terms(r.linear, [&](int k) { os << ic.var_names.at(k); });
  // The names follow the packed monomial numbering: index 4 is x_1 x_2, since 2*3/2 + 1 = 4.
  terms(r.quadratic, [&](int k) { os << ic.monomial_names.at(k); });
  terms(r.univariate, [&](int k) { os << ic.unifuns[static_cast<unsigned>(k)]; });
  os << "\b)";
  return os.str();
}

std::ostream& ostrand_info::trace() { return debug ? std::cerr : discard(); }

}  // namespace zeph_im
