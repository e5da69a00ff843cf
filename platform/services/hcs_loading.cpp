// Loading a problem file and releasing what it made.

#include <unistd.h>

#include <filesystem>

#include "api/exceptions.hpp"
#include "api/work_node.hpp"
#include "platform/services/gams_reader.hpp"
#include "platform/services/hcs_interrupt.hpp"
#include "platform/services/hcs_toolkit.hpp"
#include "platform/services/problem_session.hpp"
#include "platform/services/search_end.hpp"

namespace zeph_hcs {

namespace {

void check_level(int level, int expected, char const* what) {
  if (level != expected)
    throw zeph::api_exception(zeph::api_data_error, std::string(what) + ": unsupported level " +
                                                        std::to_string(level));
}

// After a main loop that ran out of boxes, the box under work was the last
// one, finished when kill_current says so: its node goes, so that the graph
// holds only what is left to explore. After a loop stopped by a limit the box
// under work may be one chosen but not yet worked on: it stays, as after a
// loop that ended within the requested gap or at the pass limit.
void finish_main_loop(hcs_parameters const& params, problem_session& s) {
  note_search_stop(params, s);
  if (s.stopped_by != stop_cause::none || s.ended_within_gap || !params.kill_current) return;
  zeph::search_graph_walker const here = s.graph->find(s.node->node_id);
  if (here.empty()) return;
  s.graph->remove(here, false);
  s.node->graph_node.reset();
}

// The problem file's path with its extension replaced by ".inc".
std::string known_point_file(std::string const& path) {
  std::size_t const slash = path.rfind('/');
  std::size_t const dot = path.rfind('.');
  bool const has_extension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (has_extension ? path.substr(0, dot) : path) + ".inc";
}

}  // namespace

void init_from_file(hcs_parameters& params, std::string const& path, int level, ptr<kelp::database>& db,
                    ptr<zeph::work_node>& node, ptr<zeph::search_graph>& graph, bool) {
  check_level(level, 3, "init_from_file");
  // A budget an interrupt replaced belongs to the problem before.
  restore_budget(params);
  // Reading a large file takes seconds: a limit reached meanwhile ends the
  // file with nothing searched.
  zeph::load_poll const poll([&params] { stop_before_search_if_limited(params); },
                             problem_session::memory_left_to_exit());
  std::unique_ptr<zeph::model> m;
  problem_session* s = nullptr;
  try {
    m = zeph::gams::read_model(path, poll);
    // A point file NAME.inc beside the problem gives its known optimum.
    if (std::string const known = known_point_file(path); std::filesystem::is_regular_file(known))
      zeph::gams::read_known_optimum(*m, known);
    poll.check();
    // Ordering the nodes of a large model takes tenths of a second as well.
    s = &problem_session::open(std::move(m), path, poll);
  } catch (...) {
    // What an ended load read is freed but still held by the allocator: the
    // next file's memory limit is to count its own memory only. The last
    // problem of a run leaves it to the exit; trimming the heap costs tenths
    // of a second there.
    if (!problem_session::memory_left_to_exit()) {
      m.reset();
      release_freed_memory();
    }
    throw;
  }
  db = s->db_handle;
  node = s->node_handle;
  graph = s->graph_handle;
}

void init(hcs_parameters&, int level, gptr<kelp::database>& db, gptr<zeph::work_node>& node,
          gptr<zeph::search_graph>& graph) {
  check_level(level, 4, "init");
  problem_session& s = problem_session::of(db.get_local_copy());
  if (node.get_local_copy() != s.node.get() || graph.get_local_copy() != s.graph.get())
    throw zeph::api_exception(zeph::api_data_error, "init: work node and search graph are not those of the problem");
}

void cleanup(hcs_parameters& params, int level, gptr<kelp::database>& db, gptr<zeph::work_node>&,
             gptr<zeph::search_graph>&) {
  problem_session* s = problem_session::find(db.get_local_copy());
  if (level == 3) {
    // The alarm belongs to the problem just released.
    alarm(0);
    bool const exit_frees = problem_session::memory_left_to_exit();
    problem_session::close(db.get_local_copy());
    if (!exit_frees) release_freed_memory();
    restore_budget(params);
  } else if (level == 4 && s != nullptr) {
    finish_main_loop(params, *s);
  }
}

}  // namespace zeph_hcs

// The toolkit writes no result file of its own; what a failed problem leaves
// is its loaded problem, which goes with its alarm and interrupt state.
void write_output(int status) {
  if (status != -1) return;
  alarm(0);
  zeph_hcs::problem_session::close_all();
  zeph_hcs::release_freed_memory();
}
