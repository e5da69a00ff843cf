// Measures the two local optimizer set-ups the chooser knows on problem
// files, for the reference tables: one line per file with the chooser's
// raw features, class codes and category, then per set-up (1: Ipopt with
// exact second derivatives, 2: Ipopt with a limited-memory Hessian) whether
// it succeeded, its wall-clock seconds and the objective at its answer.
//
//   locopt-measure SECONDS FILE.gms...
//   locopt-measure --choices FILE.gms...   (name and recommended set-up)
//
// scripts/make-locopt-tables turns the lines into the table source.

#include <chrono>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "api/exceptions.hpp"
#include "engines/parvane/locopt_chooser.hpp"
#include "engines/parvane/locopt_chooser_select.hpp"
#include "platform/services/double_eval.hpp"
#include "platform/services/gams_reader.hpp"
#include "platform/services/ipopt_engine.hpp"
#include "platform/services/problem_session.hpp"

namespace {

struct run {
  bool success = false;
  double seconds = 0;
  double objective = 0;
};

run solve(ptr<zeph::work_node> const& node, zeph::model const& m, bool exact_hessian, int seconds) {
  zeph_im::ipopt_engine ipopt(node);
  zeph::control_data request;
  request.service("solve");
  std::vector<double> start = m.start_point();
  start.resize(m.number_of_variables(), 0.0);
  request.set("x_start", zeph::basic_alltype(start));
  request.set("global", zeph::basic_alltype(true));
  request.set("maxtimereal", zeph::basic_alltype(seconds));
  request.set("provide Hessian", zeph::basic_alltype(exact_hessian));
  auto const t0 = std::chrono::steady_clock::now();
  zeph::ie_return_type const answer = ipopt.infer(request);
  run r;
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  zeph::basic_alltype const& x = answer.information.sfind("x");
  if (answer.code != 0 || x.kind() != zeph::alltype_double_vector) return r;
  r.success = true;
  if (m.objective_factor() != 0 && !m.objective().empty()) {
    zeph::double_evaluator eval(m, {m.objective()});
    std::vector<double> point = x.d();
    point.resize(m.number_of_variables(), 0.0);
    if (eval.evaluate(point)) r.objective = eval.value(0);
    else r.success = false;
  }
  return r;
}

// The problem's recommended set-up, as zephos would ask for it.
int recommended(zeph_im::locopt_chooser& chooser) {
  zeph::control_data request;
  request.service("choose");
  zeph::ie_return_type const answer = chooser.infer(request);
  return answer.code == 0 ? answer.information.sfind("choice").nn() : 0;
}

// seconds 0: the name and the recommended set-up alone.
void measure(std::string const& path, int seconds) {
  std::unique_ptr<zeph::model> read = zeph::gams::read_model(path);
  zeph_hcs::problem_session& session = zeph_hcs::problem_session::open(std::move(read), path);
  zeph_im::locopt_chooser chooser(session.node_handle);
  chooser.get_structure_info();
  std::vector<double> features(8);
  std::vector<int> classes(6);
  chooser.set_feat_vals(features, classes);
  int const category = zeph_im::categorize(classes);
  std::string name = path.substr(path.find_last_of('/') + 1);
  name = name.substr(0, name.find('.'));
  std::cout << name;
  if (seconds > 0) {
    for (double f : features) std::cout << ',' << f;
    for (int c : classes) std::cout << ',' << c;
  }
  if (seconds == 0) {
    std::cout << ',' << recommended(chooser) << std::endl;
    zeph_hcs::problem_session::close(session.database.get());
    return;
  }
  std::cout << ',' << category;
  // Both set-ups work on the problem's own bounds ("global"), so the
  // probe's narrowing of the work node favours neither.
  for (bool exact : {true, false}) {
    run const r = solve(session.node_handle, *session.problem, exact, seconds);
    std::cout << ',' << r.success << ',' << r.seconds << ',' << r.objective;
  }
  std::cout << std::endl;
  zeph_hcs::problem_session::close(session.database.get());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: locopt-measure SECONDS|--choices FILE.gms..." << std::endl;
    return 2;
  }
  int const seconds = std::string(argv[1]) == "--choices" ? 0 : std::atoi(argv[1]);
  std::cout.precision(17);
  int failures = 0;
  for (int i = 2; i < argc; ++i) {
    try {
      measure(argv[i], seconds);
    } catch (std::exception const& e) {
      std::cerr << argv[i] << ": " << e.what() << std::endl;
      ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}
