#pragma once
// The box under work: the range of every expression-graph node, the deltas
// applied to it with their undo records, and the node's own view of the
// database. Engines read it; it changes only through applied deltas.

#include <array>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "api/basic_alltype.hpp"
#include "api/datamap.hpp"
#include "api/delta.hpp"
#include "api/delta_undo.hpp"
#include "api/kelp_row.hpp"
#include "api/search_node.hpp"
#include "platform/core/interval.hpp"
#include "platform/core/load_poll.hpp"

namespace kelp {
class _KELP_table;
class viewdbase;
}

namespace zeph {

class work_node;

// The context in which the node's view evaluates computed columns: it tells
// them which work node they are computed for.
class work_node_context : public kelp::_KELP_context {
 public:
  explicit work_node_context(work_node* node) : node(node) {}
  work_node_context(work_node_context const&) = delete;
  work_node_context& operator=(work_node_context const&) = delete;
  ~work_node_context() override = default;

  std::uint32_t word = 0;
  work_node* node;
};

class work_node : public full_node {
 public:
  using split_branches = std::list<std::vector<delta>>;

  work_node();
  work_node(work_node const& other);
  // Throws api_exception (type 1) when other's deltanew_it is not a position
  // of its applied list.
  work_node& operator=(work_node const& other);
  ~work_node() override;

  // Gives the node its own handle on db, the problem's delta table and a
  // view, as user user_id, over the rows in visible.
  void bind_database(gptr<kelp::database>& db, unsigned user_id);

  // Gives the node its own handle on m and, as its box, the declared bounds
  // of every node of m. The poll, when given, counts each node: a model of
  // a million nodes takes tenths of a second.
  void bind_model(gptr<model>& m, load_poll poll = {});

  // Remakes the context and drops the view, which the next call of view()
  // makes anew over visible.
  void refresh_view();

  // The node's view of the database, as user user_id, over the rows in
  // visible; null without a database. It is made on first use: most boxes
  // are split or dropped without any reader of the database looking.
  kelp::viewdbase* view() const;

  // The delta registered under id in the delta table. Throws api_exception
  // (type 1) when there is no such delta or the table is malformed.
  delta_base const& get_delta(unsigned long long id) const;

  // The named entry of the current problem's global information ("fmin":
  // best objective value known so far); the empty value when absent or when
  // the node has no database.
  basic_alltype global_info(char const* name) const;
  basic_alltype global_info(std::string const& name) const;

  std::list<unsigned long long> applied;
  // Separates the node's old deltas (before it) from its new ones.
  std::list<unsigned long long>::iterator deltanew_it;
  std::set<unsigned> index_set;
  std::map<unsigned long long, undelta> undeltas;
  // The table holding the deltas in column "delta", by delta id (not owned).
  kelp::_KELP_table* delta_table = nullptr;
  std::array<std::uint32_t, 3> table_words{};
  std::unique_ptr<work_node_context> context;
  // Report modules use this view in place of view when it is set (not owned).
  kelp::viewdbase* alt_view = nullptr;
  std::vector<interval> ranges;
  // The model's nodes in evaluation order: every node once, each child
  // before all of its parents (set with the model).
  std::vector<unsigned> index_list;
  bool infeasible = false;
  double log_volume = 0.0;
  // Kept beside the log-volume for the strategy that writes it; the core
  // only copies it.
  double second_factor = 0.0;
  datamap info;
  // Last split id issued on this node.
  unsigned split_counter = 0;
  std::map<unsigned, split_branches> pending_splits;
  std::map<unsigned long long, unsigned> split_of_delta;
  std::array<std::uint32_t, 5> tail_words{};

 private:
  mutable std::unique_ptr<kelp::viewdbase> view_;

  // Points deltanew_it at the position of applied that stands as far from
  // the end as source's deltanew_it does in source's list.
  void set_deltanew_it(work_node const& source);
};

// Applies the delta registered under id and keeps its undo record under the
// same id. Throws api_exception (type 1) when the delta table has no such
// delta; a delta that refuses leaves a warning and the node unchanged.
work_node& operator+=(work_node& node, unsigned long long const& id);

}  // namespace zeph
