// The per-file frame of quistor and the program's entry.

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <vector>

#include "api/work_node.hpp"
#include "platform/core/interval.hpp"
#include "platform/services/hcs_interrupt.hpp"
#include "platform/services/hcs_toolkit.hpp"
#include "platform/services/processor_time.hpp"
#include "platform/services/report_modules.hpp"
#include "quistor/per_file_driver.hpp"
#include "quistor/quistor_parse.hpp"
#include "quistor/quistor_strategy.hpp"
#include "quistor/relaxation_step.hpp"

namespace {

// What the toolkit's loading leaves that quistor wants otherwise.
void settle_parameters(strategy_parameters& params) {
  for (std::size_t i = 0; i < zeph_hcs::hcs_parameters::n_toolkit_steps; ++i)
    if (i < 12 || i > 14) params.toolkit_steps[i] = false;
  params.setting_66 = 0.0;
  params.setting_67 = 0.0;
  params.box_criteria = {{"obj lowbound", 14}};
  params.small_box_threshold = 0.001;
  params.setting_32 = 1;
  params.setting_33 = 0;
}

struct problem_handles {
  ptr<kelp::database> db;
  ptr<zeph::work_node> node;
  ptr<zeph::search_graph> graph;
};

void solve(strategy_parameters& params, std::string const& path, std::string const& results_name,
           problem_handles& h) {
  // Each file gets the whole budget of -t, counted from its own start, which
  // its loading spends too (a budget a stop replaced belongs to the file
  // before, and is given back first).
  zeph_hcs::restore_budget(params);
  // The alarm lets the steps that only ask whether a stop was noted (the
  // Karush-John generation, propagation) end within a fraction of a second.
  zeph_hcs::hcs_set_alarm(params.strat.time_limit);
  params.start_time = std::time(nullptr);
  params.clock_start = std::chrono::steady_clock::now();
  params.time_limit = params.strat.time_limit;
  try {
    zeph_hcs::init_from_file(params, path, 3, h.db, h.node, h.graph, true);
  } catch (zeph_hcs::stopped_before_search const& stop) {
    alarm(0);
    if (params.solreport) zeph_rm::unsearched_solution_report(std::cout, path, stop.cause);
    std::cerr << " 0 ";
    zeph_hcs::restore_budget(params);
    return;
  }
  params.setting_72 = 1000.0;
  zeph_hcs::search_box_reduction(params, h.node);
  settle_parameters(params);
  if (strategy_pre(params, h.node, h.db) == 0 && params.mainloop) {
    zeph_hcs::init(params, 4, h.db, h.node, h.graph);
    strategy_main(params, h.node, h.graph, h.db);
    zeph_hcs::cleanup(params, 4, h.db, h.node, h.graph);
  }
  strategy_post(params, h.node, h.db, results_name);
  zeph_hcs::cleanup(params, 3, h.db, h.node, h.graph);
}

// A failed file still releases what its loading made; a clean-up that
// fails as well must not hide the first failure.
void release_failed(strategy_parameters& params, problem_handles& h) {
  try {
    zeph_hcs::cleanup(params, 3, h.db, h.node, h.graph);
  } catch (...) {
  }
}

}  // namespace

file_outcome solve_problem_file(strategy_parameters& params, std::string const& path) {
  std::string const base = problem_base_name(path);
  zeph_hcs::hcs_catch_standard_signals(base + ".tim", base);
  reset_floating_point();
  srandom(static_cast<unsigned>(random()));
  zeph::interval::precision(8);
  problem_handles h;
  return guarded_file(
      path,
      [&] {
        solve(params, path, base + ".res", h);
        return file_outcome::solved;
      },
      [&] {
        write_output(-1);
        release_failed(params, h);
      });
}

int quistor_main(int argc, char** argv) {
  if (zeph_hcs::hcs_answer_help_or_version(argc, argv, "quistor", print_usage)) return 0;
  strategy_parameters params;
  double const start = zeph::processor_seconds();
  std::vector<std::string> files;
  if (zeph_quistor_parse(argc, argv, params, files) == 0) return status_usage;
  register_relaxation_engine();
  int const status =
      run_files(files, [&](std::string const& path) { return solve_problem_file(params, path); });
  if (status != status_internal)
    std::cerr << "elapsed time: " << zeph::processor_seconds() - start << std::endl;
  return status;
}
