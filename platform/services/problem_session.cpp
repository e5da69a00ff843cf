/*
 * Keeps a registry of loaded problems, keyed by the address of each one's database. Opening builds
 * a session in full before registering it, so a lookup never meets one half made. Closing takes it
 * out and either hands it on for gradual freeing or abandons its memory to the process's exit.
 */
#include "platform/services/problem_session.hpp"

#include <map>

#include "api/exceptions.hpp"
#include "platform/core/problem_tables.hpp"
#include "platform/services/hcs_interrupt.hpp"
#include "platform/services/box_volume.hpp"
#include "platform/services/retired_problems.hpp"

namespace zeph_hcs {

namespace {

// The user id under which work nodes see the database.
constexpr unsigned search_user = 1;

// Owns the open sessions; a key is only compared, never followed.
std::map<kelp::database const*, std::unique_ptr<problem_session>>& sessions() {
  static std::map<kelp::database const*, std::unique_ptr<problem_session>> open;
  return open;
}

}  // namespace

problem_session& problem_session::open(std::unique_ptr<zeph::model> m, std::string source, zeph::load_poll poll) {
  std::unique_ptr<problem_session> s(new problem_session());
  s->source = std::move(source);
  s->problem = std::move(m);
  s->database = std::make_unique<kelp::database>();
  zeph::create_problem_tables(*s->database);
  s->db_handle = ptr<kelp::database>(s->database.get());
  s->node = std::make_unique<zeph::work_node>();
  ptr<zeph::model> model_handle(s->problem.get());
  try {
    s->node->bind_model(model_handle, poll);
  } catch (...) {
    // Releasing the pointer skips the destructor, so the partly built session stays allocated;
    // otherwise unwinding frees it.
    if (poll.leaves_to_exit()) static_cast<void>(s.release());
    throw;
  }
  s->node->bind_database(s->db_handle, search_user);
  // The volume and the graph are both made from the node, so they follow its binding.
  s->node->log_volume = zeph::box_log_volume(*s->problem, s->node->ranges);
  s->graph = std::make_unique<zeph::search_graph>(*s->node);
  s->node_handle = ptr<zeph::work_node>(s->node.get());
  s->graph_handle = ptr<zeph::search_graph>(s->graph.get());
  problem_session& made = *s;
  // The move only empties s once the assignment runs, after the key is read from it.
  sessions()[s->database.get()] = std::move(s);
  return made;
}

problem_session* problem_session::find(kelp::database const* db) {
  auto it = sessions().find(db);
  return it == sessions().end() ? nullptr : it->second.get();
}

problem_session& problem_session::of(kelp::database const* db) {
  problem_session* s = find(db);
  if (s == nullptr)
    throw zeph::api_exception(zeph::api_data_error, "strategy toolkit: the database is not one of a loaded problem");
  return *s;
}

namespace {

// The leak checker would count memory left to the exit as a leak.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool exit_may_free = false;
#elif defined(__has_feature)
constexpr bool exit_may_free = !__has_feature(address_sanitizer);
#else
constexpr bool exit_may_free = true;
#endif

// Closing a session does not reset this; it holds until set again.
bool last_of_run = false;

}  // namespace

void problem_session::set_last_of_run(bool last) { last_of_run = last; }

bool problem_session::memory_left_to_exit() {
  // An interrupt ends the run after this problem too.
  return exit_may_free && (last_of_run || run_interrupt_signal() != 0);
}

void problem_session::close(kelp::database const* db) {
  auto const it = sessions().find(db);
  if (it == sessions().end()) return;
  if (memory_left_to_exit())
    static_cast<void>(it->second.release());
  else
    retire_problem(std::move(it->second));
  // Erased either way, so a later database at the same address cannot find this entry.
  sessions().erase(it);
}

// Destroys the sessions at once, neither retiring them nor leaving them to the exit.
void problem_session::close_all() { sessions().clear(); }

std::size_t problem_session::open_count() { return sessions().size(); }

// The work node and the graph name rows of the database: they go first.
problem_session::~problem_session() {
  // The model, a member not reset here, is destroyed after this body and so outlives the node
  // bound to it.
  node.reset();
  graph.reset();
  database.reset();
}

}  // namespace zeph_hcs
