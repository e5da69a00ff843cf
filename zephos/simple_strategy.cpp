// The per-file driver of zephos and the program's entry.

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <iostream>

#include "api/work_node.hpp"
#include "platform/core/model.hpp"
#include "platform/services/hcs_interrupt.hpp"
#include "platform/services/hcs_toolkit.hpp"
#include "platform/services/processor_time.hpp"
#include "platform/services/report_modules.hpp"
#include "platform/strategy/problem_files.hpp"
#include "zephos/box_choice.hpp"
#include "zephos/engine_registration.hpp"
#include "zephos/lopt_choice.hpp"
#include "zephos/report_names.hpp"
#include "zephos/simple_strategy.hpp"

namespace {

struct problem_handles {
  ptr<kelp::database> db;
  ptr<zeph::work_node> node;
  ptr<zeph::search_graph> graph;
};

// What the search of one file takes from the record, whatever the file
// before it left there.
void settle_parameters(strategy_parameters& params, ptr<zeph::work_node>& node) {
  int const n = static_cast<int>((**node->model_handle).number_of_variables());
  params.hcs_count_c = n < 20 ? n : 20;
  for (std::size_t i = 0; i < zeph_hcs::hcs_parameters::n_toolkit_steps; ++i)
    if (i != 12 && i != 14) params.toolkit_steps[i] = false;
  params.hcs_mode_b = 0;
  params.hcs_mode_a = 2;
  apply_box_choice(params.box_choice, params);
  // Bisection of the widest flagged range: with the least lower bound
  // chosen, the hard-variables engine's one best variable kept thinning one
  // range while the others held the bound down (ex2_1_1 stayed at -208);
  // bisecting the widest completed 22 of the 37 shared models at 20 s
  // against 17.
  params.multisplit_variables = 0;
}

// The reports of a file whose limit came before its search began.
file_outcome report_unsearched(strategy_parameters const& params, std::string const& path,
                               std::string const& report_name, zeph_hcs::stop_cause cause) {
  if (params.report) zeph_rm::unsearched_solution_report(std::cout, path, cause);
  if (!params.gamsrep) return file_outcome::solved;
  int const written =
      write_report_file(report_name, [cause](std::ostream& out) { zeph_rm::unsearched_gams_report(out, cause); });
  return written == 0 ? file_outcome::solved : file_outcome::failed;
}

file_outcome solve(strategy_parameters& params, std::string const& path, std::string const& report_name,
                   std::time_t start, std::chrono::steady_clock::time_point clock_start, problem_handles& h) {
  // The time limit counts from the start of each file, as the alarm does,
  // and loading spends it too (a budget a stop replaced belongs to the file
  // before, and is given back first).
  zeph_hcs::restore_budget(params);
  params.start_time = start;
  params.clock_start = clock_start;
  try {
    zeph_hcs::init_from_file(params, path, 3, h.db, h.node, h.graph, true);
  } catch (zeph_hcs::stopped_before_search const& stop) {
    alarm(0);
    zeph_hcs::restore_budget(params);
    return report_unsearched(params, path, report_name, stop.cause);
  }
  settle_parameters(params, h.node);
  if (strategy_pre(params, h.node, h.db) == 0 && params.mainloop) {
    zeph_hcs::init(params, 4, h.db, h.node, h.graph);
    strategy_main(params, h.node, h.graph, h.db);
    zeph_hcs::cleanup(params, 4, h.db, h.node, h.graph);
  }
  int const written = strategy_post(params, h.node, h.db, report_name);
  zeph_hcs::cleanup(params, 3, h.db, h.node, h.graph);
  return written == 0 ? file_outcome::solved : file_outcome::failed;
}

// The file's statistics on the error stream: the passes of its main loop
// and the processor time it took.
void print_statistics(strategy_parameters const& params, double start) {
  std::cerr << "passes: " << params.passes << ", processor time: " << zeph::processor_seconds() - start << std::endl;
}

}  // namespace

file_outcome solve_problem_file(strategy_parameters& params, std::string const& path,
                                std::string const& report_name) {
  zeph_hcs::hcs_set_alarm(params.time_limit);
  double const cpu_start = zeph::processor_seconds();
  params.passes = 0;
  std::time_t const start = std::time(nullptr);
  auto const clock_start = std::chrono::steady_clock::now();
  // The search-box restriction is the file's own.
  params.sbox_used = false;
  std::string const base = problem_base_name(path);
  zeph_hcs::hcs_catch_standard_signals(base + ".tim", base);
  reset_floating_point();
  srandom(static_cast<unsigned>(random()));
  problem_handles h;
  // A failed file gives back a budget its stop spent: the next file's alarm
  // is armed from it before that file is loaded.
  file_outcome const outcome = guarded_file(
      path, [&] { return solve(params, path, report_name, start, clock_start, h); },
      [&] {
        write_output(-1);
        zeph_hcs::restore_budget(params);
      });
  print_statistics(params, cpu_start);
  return outcome;
}

int zephos_main(int argc, char** argv) {
  if (zeph_hcs::hcs_answer_help_or_version(argc, argv, "zephos", print_usage)) return 0;
  strategy_parameters params;
  std::vector<std::string> files;
  if (processParams(argc, argv, params, files) == 0) return status_usage;
  register_zephos_engines();
  read_fixed_lopt_setup(params);
  std::vector<std::string> const reports = report_names(files);
  std::size_t next = 0;
  return run_files(files, [&](std::string const& path) { return solve_problem_file(params, path, reports[next++]); });
}
