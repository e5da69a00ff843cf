#include "platform/services/ipopt_engine.hpp"

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "IpIpoptApplication.hpp"
#include "api/exceptions.hpp"
#include "platform/services/ipopt_nlp.hpp"

namespace zeph_im {

struct ipopt_engine::solver {
  // No console journal: Ipopt must not write on the program's streams.
  Ipopt::SmartPtr<Ipopt::IpoptApplication> app = new Ipopt::IpoptApplication(false);
};

namespace {

const zeph::model& model_of(const zeph::work_node& node) {
  if (!node.model_handle || !node.model_handle->get_local_copy())
    throw zeph::inference_engine_exception("Ipopt: the work node has no model!");
  return *node.model_handle->get_local_copy();
}

// The box of the original variables: the work node's ranges within the
// problem's bounds, or the bounds alone.
std::vector<zeph::interval> variable_box(const zeph::model& m, const zeph::work_node& node, bool global) {
  std::vector<zeph::interval> box;
  for (unsigned i = 0; i < m.number_of_variables() && m.var(i)->is(zeph::ex_original); ++i) {
    zeph::interval b = m.var(i)->bounds;
    const unsigned k = m.var(i)->node_num;
    if (!global && k < node.ranges.size()) b.intersectwith(node.ranges[k]);
    box.push_back(b);
  }
  return box;
}

bool succeeded(Ipopt::ApplicationReturnStatus s) {
  return s == Ipopt::Solve_Succeeded || s == Ipopt::Solved_To_Acceptable_Level;
}

}  // namespace

ipopt_engine::ipopt_engine(gptr<zeph::work_node> const& node) : zeph::inference_engine(node, "Ipopt") {}

ipopt_engine::~ipopt_engine() { destroy_nlp(); }

void ipopt_engine::create_nlp() {
  if (solver_) return;
  auto s = std::make_unique<solver>();
  auto options = s->app->Options();
  options->SetStringValue("sb", "yes");
  options->SetIntegerValue("print_level", 0);
  // An empty name: no options file is read from the working directory.
  if (s->app->Initialize("") != Ipopt::Solve_Succeeded)
    throw zeph::inference_engine_exception("Ipopt: the solver cannot be initialised!");
  solver_ = std::move(s);
}

void ipopt_engine::destroy_nlp() {
  solver_.reset();
  problem_.reset();
}

double time_entry(zeph::control_data const& data, double def) {
  const zeph::basic_alltype& t = data.sfind("maxtimereal");
  if (t.kind() == zeph::alltype_double) return t.nd();
  if (t.kind() == zeph::alltype_int) return t.nn();
  return def;
}

zeph::ie_return_type ipopt_engine::infer(zeph::control_data const& data) {
  if (!data.check_service("solve")) throw zeph::inference_engine_exception("Ipopt: unknown service!");
  const std::vector<double>* start = nullptr;
  data.assign("x_start", start);
  bool global = false, hessian = true;
  int iterations = 3000;
  data.assign("global", global, false);
  data.assign("iterma", iterations, 3000);
  const double seconds = time_entry(data, 0.0);
  data.assign("provide Hessian", hessian, true);

  const zeph::work_node& node = **wnode;
  const zeph::model& m = model_of(node);
  const std::vector<zeph::interval> box = variable_box(m, node, global);
  if (start->size() < box.size())
    throw zeph::api_exception(zeph::api_data_error, "Ipopt: x_start needs one value per original variable");

  zeph::ie_return_type answer("no local optimum found", 1);
  for (const auto& b : box)
    if (b.is_empty()) return answer;
  std::vector<double> x0(start->begin(), start->begin() + static_cast<std::ptrdiff_t>(box.size()));
  for (std::size_t i = 0; i < box.size(); ++i) x0[i] = std::clamp(x0[i], box[i].inf(), box[i].sup());

  create_nlp();
  auto options = solver_->app->Options();
  options->SetIntegerValue("max_iter", std::max(iterations, 0));
  // The solver is kept from solve to solve: a solve without a limit must
  // not inherit the last one's (1e6 is the solver's own default).
  options->SetNumericValue("max_cpu_time", seconds > 0 ? seconds : 1e6);
  options->SetStringValue("hessian_approximation", hessian ? "exact" : "limited-memory");

  try {
    if (problem_ && problem_->made_for(m)) {
      problem_->set_box(box);
    } else {
      problem_.reset();
      problem_ = std::make_shared<zeph::ipopt_problem>(m, box);
    }
  } catch (zeph::ipopt_problem::stopped const&) {
    answer.state = "no local optimum found (no time left)";
    return answer;
  }
  Ipopt::SmartPtr<zeph::ipopt_nlp> nlp = new zeph::ipopt_nlp(problem_, x0);
  if (seconds > 0)
    nlp->set_deadline(std::chrono::steady_clock::now() +
                      std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                          std::chrono::duration<double>(seconds)));
  if (!nlp->in_time()) {
    answer.state = "no local optimum found (no time left)";
    return answer;
  }
  if (!nlp->start_evaluates()) {
    answer.state = "no local optimum found (the problem cannot be evaluated at the start point)";
    return answer;
  }
  const Ipopt::ApplicationReturnStatus result = solver_->app->OptimizeTNLP(Ipopt::GetRawPtr(nlp));
  status = static_cast<int>(result);
  // A point where the problem cannot be evaluated ends the local search
  // without a result; it says nothing about the problem.
  if (nlp->failure()) {
    answer.state = "no local optimum found (an evaluation failed)";
    return answer;
  }
  if (succeeded(result) && nlp->solution().size() == box.size()) {
    answer.state = "SUCCESS";
    answer.code = 0;
    answer.set_information("x", zeph::basic_alltype(nlp->solution()), false);
  }
  return answer;
}

}  // namespace zeph_im
