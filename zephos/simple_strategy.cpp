// The per-file driver of zephos and the program's entry.

#include <cstdlib>
#include <ctime>
#include <iostream>

#include "api/exceptions.hpp"
#include "api/work_node.hpp"
#include "platform/core/model.hpp"
#include "platform/services/hcs_toolkit.hpp"
#include "platform/strategy/problem_files.hpp"
#include "zephos/box_choice.hpp"
#include "zephos/engine_registration.hpp"
#include "zephos/lopt_choice.hpp"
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

void solve(strategy_parameters& params, std::string const& path, std::string const& report_name,
           std::time_t start, problem_handles& h) {
  zeph_hcs::init_from_file(params, path, 3, h.db, h.node, h.graph, true);
  // The time limit counts from the start of each file, as the alarm does
  // (loading gives back a budget an interrupt replaced, so this comes after).
  params.start_time = start;
  settle_parameters(params, h.node);
  if (strategy_pre(params, h.node, h.db) == 0 && params.mainloop) {
    zeph_hcs::init(params, 4, h.db, h.node, h.graph);
    strategy_main(params, h.node, h.graph, h.db);
    zeph_hcs::cleanup(params, 4, h.db, h.node, h.graph);
  }
  strategy_post(params, h.node, h.db, report_name);
  zeph_hcs::cleanup(params, 3, h.db, h.node, h.graph);
}

// The file's statistics on the error stream: the passes of its main loop
// and the processor time it took.
void print_statistics(strategy_parameters const& params, std::clock_t start) {
  std::cerr << "passes: " << params.passes
            << ", processor time: " << static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC << std::endl;
}

}  // namespace

void solve_problem_file(strategy_parameters& params, std::string const& path) {
  zeph_hcs::hcs_set_alarm(params.time_limit);
  std::clock_t const clock_start = std::clock();
  params.passes = 0;
  std::time_t const start = std::time(nullptr);
  // The search-box restriction is the file's own.
  params.sbox_used = false;
  std::string const base = problem_base_name(path);
  zeph_hcs::hcs_catch_standard_signals(base + ".tim", base);
  reset_floating_point();
  srandom(static_cast<unsigned>(random()));
  problem_handles h;
  try {
    solve(params, path, base + ".res", start, h);
  } catch (zeph::api_exception const& e) {
    std::cerr << "File " << path << ": " << e.type_str() << "-exception caught: " << e.what() << std::endl;
    write_output(-1);
  }
  print_statistics(params, clock_start);
}

int zephos_main(int argc, char** argv) {
  strategy_parameters params;
  std::vector<std::string> files;
  if (processParams(argc, argv, params, files) == 0) return 1;
  register_zephos_engines();
  read_fixed_lopt_setup(params);
  try {
    for (std::string const& path : files) solve_problem_file(params, path);
  } catch (...) {
    std::cerr << "FATAL: Unknown exception caught!" << std::endl;
    return 1;
  }
  return 0;
}
