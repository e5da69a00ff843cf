#include "platform/services/ipopt_engine.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "IpIpoptApplication.hpp"
#include "api/exceptions.hpp"
#include "platform/services/bounded_child.hpp"
#include "platform/services/hcs_interrupt.hpp"
#include "platform/services/ipopt_kkt_solver.hpp"
#include "platform/services/ipopt_nlp.hpp"
#include "platform/services/processor_time.hpp"
#include "platform/services/solver_clock.hpp"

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

// The largest number of variables and constraints solved in the process
// itself. Even where its factorisation fills in completely, an iteration
// then costs some 500^3 / 3 floating-point operations, a few hundredths of a
// second with the reference BLAS, while a copy of the process costs about a
// millisecond when its heap is small and more as it grows (bench/local_solve_bench).
// A larger solve whose Newton systems our sparse factorization takes also
// runs here: its constraints are few, so that a factorization costs some
// n m^2 + m^3 / 3 operations (ipopt_kkt_solver.hpp), a tenth of a second
// at most, and the copy's page faults cost far more than the solve
// (the generated model of 1,000 variables: 8-14 ms a solve here, about 180
// in a copy).
constexpr unsigned in_place_dimension = 500;

// How a solve ended, the first value of its reply; the second is Ipopt's
// status, and the local optimum follows when there is one.
enum class outcome { point, no_point, start_not_finite, evaluation_failed };

std::vector<double> solve_in_place(zeph::ipopt_nlp& nlp, Ipopt::IpoptApplication& app, std::size_t n) {
  if (!nlp.start_evaluates()) return {static_cast<double>(outcome::start_not_finite), 0.0};
  zeph::coarse_processor_time const timing;
  Ipopt::ApplicationReturnStatus const result = app.OptimizeTNLP(&nlp);
  if (nlp.failure()) return {static_cast<double>(outcome::evaluation_failed), static_cast<double>(result)};
  std::vector<double> const& x = nlp.solution();
  std::vector<double> reply{static_cast<double>(outcome::no_point), static_cast<double>(result)};
  if (succeeded(result) && x.size() == n) {
    reply[0] = static_cast<double>(outcome::point);
    reply.insert(reply.end(), x.begin(), x.end());
  }
  return reply;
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
  // MUMPS gets room for its factors and work areas at twice its own
  // estimate, not Ipopt's eleven times: a solve holds megabytes less while
  // it runs, and a search's boxes grow around it. A factorisation that finds
  // the room short is made again with twice as much (Ipopt's own recovery);
  // the factors are the same either way.
  options->SetIntegerValue("mumps_mem_percent", 100);
  // Our factorizations report the room they need exactly; Ipopt would
  // allocate five times as much for a solver that only estimates it.
  options->SetNumericValue("ma27_la_init_factor", 1.0);
  options->SetNumericValue("ma27_liw_init_factor", 1.0);
  // Ipopt 3.11 times each of its tasks with getrusage and has no option to
  // stop it (print_timing_statistics only prints): solve_in_place answers
  // those calls cheaply (solver_clock.hpp).
  // An empty name: no options file is read from the working directory.
  if (s->app->Initialize("") != Ipopt::Solve_Succeeded)
    throw zeph::inference_engine_exception("Ipopt: the solver cannot be initialised!");
  solver_ = std::move(s);
}

void ipopt_engine::destroy_nlp() {
  solver_.reset();
  problem_.reset();
}

namespace {

// The entry name of data as a whole number or a fraction; def when absent.
double number_entry(zeph::control_data const& data, char const* name, double def) {
  const zeph::basic_alltype& t = data.sfind(name);
  if (t.kind() == zeph::alltype_double) return t.nd();
  if (t.kind() == zeph::alltype_int) return t.nn();
  return def;
}

}  // namespace

double time_entry(zeph::control_data const& data, double def) { return number_entry(data, "maxtimereal", def); }

double processor_time_entry(zeph::control_data const& data, double def) {
  return number_entry(data, "maxtimecpu", def);
}

double memory_entry(zeph::control_data const& data) {
  return number_entry(data, "maxmemory", std::numeric_limits<double>::infinity());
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
  const double cpu_seconds = processor_time_entry(data, seconds);
  const double megabytes = memory_entry(data);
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
  // The solver is kept from solve to solve: each sets its own linear solver.
  std::string const ours = zeph::kkt_solver_option();
  std::size_t const dimension = problem_->n() + problem_->m();
  bool const dense = dimension <= zeph::dense_kkt_dimension;
  bool const sparse = !ours.empty() && dimension <= zeph::sparse_kkt_dimension &&
                      problem_->m() <= zeph::sparse_kkt_constraints;
  bool const in_place = dimension <= in_place_dimension || sparse;
  auto options = solver_->app->Options();
  options->SetIntegerValue("max_iter", std::max(iterations, 0));
  // A solve in the process is small: its iterations bound its work, and the
  // request's processor time is no cap of its own. The processor time a
  // process is charged grows with the machine's load where processors are
  // shared (a virtual machine's are), and a quick solve of a two-variable
  // model capped at 2 s was cut short once in some 240 runs beside 24 others:
  // the search then took another course than on an idle machine. The
  // solver is kept from solve to solve: a solve without a cap must not
  // inherit the last one's (1e6 is the solver's own default).
  options->SetNumericValue("max_cpu_time", cpu_seconds > 0 && !in_place ? cpu_seconds : 1e6);
  options->SetStringValue("hessian_approximation", hessian ? "exact" : "limited-memory");
  options->SetStringValue("linear_solver", (dense && !ours.empty()) || sparse ? ours : "mumps");
  // Ipopt puts the inequalities' slacks and the constraints' multipliers
  // last in its Newton system (an inequality is a constraint whose two
  // bounds differ); our sparse factorization orders the rows by them.
  std::vector<zeph::interval> const& rows = problem_->constraint_bounds();
  auto const inequality = [](zeph::interval const& b) { return b.inf() != b.sup(); };
  zeph::kkt_factor_plan const plan(dense, static_cast<int>(std::ranges::count_if(rows, inequality)),
                                   static_cast<int>(rows.size()));
  Ipopt::SmartPtr<zeph::ipopt_nlp> nlp = new zeph::ipopt_nlp(problem_, x0);
  auto const deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(std::min(seconds, zeph_hcs::longest_time_limit)));
  if (seconds > 0) nlp->set_deadline(deadline);
  if (!nlp->in_time()) {
    answer.state = "no local optimum found (no time left)";
    return answer;
  }
  // Ipopt looks at its limits between iterations only, and one
  // factorisation of a large problem takes minutes: such a solve runs in a
  // copy of the process that is killed at the deadline or at an interrupt,
  // and ends itself once it has used the solve's processor time. A small
  // one runs here, where an iteration ends long before a copy would be
  // made.
  std::optional<std::size_t> const allowance =
      std::isfinite(megabytes) ? std::optional(static_cast<std::size_t>(std::max(megabytes, 0.0))) : std::nullopt;
  auto const run = [&](bool here) {
    Ipopt::IpoptApplication& app = *solver_->app;
    zeph::ipopt_nlp& solved = *nlp;
    // What the copy allocates counts against the memory budget with what
    // the program holds; a small solve's memory is the program's own.
    auto const solve = [&] { return solve_in_place(solved, app, box.size()); };
    zeph::child_answer result =
        here ? zeph::child_answer{solve()}
             : zeph::run_in_child(
                   [&] {
                     zeph::end_after_processor_time(cpu_seconds);
                     return solve();
                   },
                   seconds > 0 ? std::optional(deadline) : std::nullopt, [] { return zeph_hcs::interrupt_noted(); },
                   allowance);
    // The application holds the last solve's algorithm (the problem, its
    // Newton system and vectors: 0.9 MB on a generated model of a hundred
    // variables) until the next solve starts, and the search's boxes grow
    // around it all along. A clone shares the registered options and a copy
    // of the options set, and holds none of that.
    if (here) solver_->app = solver_->app->clone();
    return result;
  };
  zeph::child_answer copy = run(in_place);
  // A system our factorization found too costly to factor here is solved by
  // MUMPS in a copy, from the start again.
  if (plan.refused()) {
    auto retry = solver_->app->Options();
    retry->SetStringValue("linear_solver", "mumps");
    retry->SetNumericValue("max_cpu_time", cpu_seconds > 0 ? cpu_seconds : 1e6);
    nlp = new zeph::ipopt_nlp(problem_, x0);
    if (seconds > 0) nlp->set_deadline(deadline);
    copy = run(false);
  }
  if (copy.over_memory) {
    zeph_hcs::note_copy_reached_memory_budget();
    status = static_cast<int>(Ipopt::User_Requested_Stop);
    answer.state = "no local optimum found (memory limit)";
    return answer;
  }
  std::optional<std::vector<double>> const& reply = copy.values;
  if (!reply || reply->size() < 2) {
    status = static_cast<int>(Ipopt::User_Requested_Stop);
    answer.state = zeph_hcs::interrupt_noted() ? "no local optimum found (interrupted)"
                   : nlp->in_time()            ? "no local optimum found (the solver ended without an answer)"
                                               : "no local optimum found (no time left)";
    return answer;
  }
  status = static_cast<int>((*reply)[1]);
  switch (static_cast<outcome>((*reply)[0])) {
    case outcome::start_not_finite:
      answer.state = "no local optimum found (the problem cannot be evaluated at the start point)";
      return answer;
    // A point where the problem cannot be evaluated ends the local search
    // without a result; it says nothing about the problem.
    case outcome::evaluation_failed:
      answer.state = "no local optimum found (an evaluation failed)";
      return answer;
    case outcome::point:
      if (reply->size() != box.size() + 2) return answer;
      answer.state = "SUCCESS";
      answer.code = 0;
      answer.set_information("x", zeph::basic_alltype(std::vector<double>(reply->begin() + 2, reply->end())), false);
      return answer;
    case outcome::no_point:
      break;
  }
  return answer;
}

}  // namespace zeph_im
