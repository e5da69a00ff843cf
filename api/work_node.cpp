// Copying, assigning and destroying the work node. Every copy gets handles,
// a context and a view of its own; the targets (database, model, search graph
// node) are shared and never owned.

#include "api/exceptions.hpp"
#include "api/kelp_viewdbase.hpp"
#include "api/work_node.hpp"
#include "platform/core/model.hpp"
#include "platform/core/problem_tables.hpp"

namespace zeph {

work_node::work_node()
    : deltanew_it(applied.end()), context(std::make_unique<work_node_context>(this)) {}

work_node::work_node(work_node const& other)
    : full_node(other),
      applied(other.applied),
      index_set(other.index_set),
      undeltas(other.undeltas),
      delta_table(other.delta_table),
      table_words(other.table_words),
      alt_view(other.alt_view),
      ranges(other.ranges),
      index_list(other.index_list),
      infeasible(other.infeasible),
      log_volume(other.log_volume),
      second_factor(other.second_factor),
      info(other.info),
      split_counter(other.split_counter),
      pending_splits(other.pending_splits),
      split_of_delta(other.split_of_delta),
      tail_words(other.tail_words) {
  refresh_view();
  set_deltanew_it(other);
}

work_node& work_node::operator=(work_node const& other) {
  if (this == &other) return *this;
  full_node::operator=(other);
  applied = other.applied;
  index_set = other.index_set;
  undeltas = other.undeltas;
  delta_table = other.delta_table;
  table_words = other.table_words;
  ranges = other.ranges;
  index_list = other.index_list;
  infeasible = other.infeasible;
  log_volume = other.log_volume;
  second_factor = other.second_factor;
  info = other.info;
  split_counter = other.split_counter;
  pending_splits = other.pending_splits;
  split_of_delta = other.split_of_delta;
  set_deltanew_it(other);
  tail_words = other.tail_words;
  refresh_view();
  alt_view = other.alt_view;
  return *this;
}

// The view goes before the context it was made with.
work_node::~work_node() {
  view_.reset();
  context.reset();
}

void work_node::bind_database(gptr<kelp::database>& db, unsigned id) {
  dbase = std::make_unique<ptr<kelp::database>>(&*db);
  user_id = id;
  delta_table = db->table(delta_table_name);
  refresh_view();
}

void work_node::bind_model(gptr<model>& m, load_poll poll) {
  model_handle = std::make_unique<ptr<model>>(&*m);
  ranges.clear();
  ranges.reserve(m->number_of_nodes());
  for (unsigned i = 0; i < m->number_of_nodes(); ++i) {
    poll.tick();
    ranges.push_back(m->node(i).bounds);
  }
  index_list = m->topological_order(std::move(poll));
}

void work_node::refresh_view() {
  view_.reset();
  context = std::make_unique<work_node_context>(this);
}

kelp::viewdbase* work_node::view() const {
  if (view_ || !dbase) return view_.get();
  std::vector<std::pair<unsigned, unsigned long long>> rows(visible.begin(), visible.end());
  view_ = std::make_unique<kelp::viewdbase>(**dbase, user_id, *context, rows, kelp::V_listed);
  return view_.get();
}

void work_node::set_deltanew_it(work_node const& source) {
  deltanew_it = applied.end();
  if (applied.empty()) return;
  // Walk both lists from their ends: the new iterator stands as far from the
  // end of applied as the source's does from the end of its list.
  auto mine = applied.end();
  auto theirs = source.applied.end();
  while (true) {
    if (theirs == source.deltanew_it) {
      deltanew_it = mine;
      return;
    }
    if (theirs == source.applied.begin() || mine == applied.begin()) break;
    --theirs;
    --mine;
  }
  throw api_exception(api_data_error,
                      "work_node::set_deltanew_it: Unable to find a properly set deltanew_it!");
}

}  // namespace zeph
