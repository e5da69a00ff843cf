// Applying registered deltas to the work node by id.

#include <iostream>
#include <memory>

#include "api/delta_column.hpp"
#include "api/exceptions.hpp"
#include "api/kelp_table.hpp"
#include "api/work_node.hpp"
#include "platform/core/problem_tables.hpp"

namespace zeph {

// Fetches a registered delta by id and applies it to the node, keeping the applied list, the undo
// records and the boundary between old and new deltas in step. operator+= calls get_delta first,
// so an unknown id or a malformed table throws before the node is touched.
delta_base const& work_node::get_delta(unsigned long long id) const {
  // Stays true without a delta table, so that case throws just as an unknown id does.
  bool missing = true;
  kelp::_KELP_row const* row = nullptr;
  if (delta_table != nullptr) row = &delta_table->get_row(id, missing);
  if (missing)
    throw api_exception(api_data_error, "work_node::get_delta: Database inconsistency: unkown delta");

  kelp::colinfo info;
  delta_table->get_colinfo(delta_column_name, info);
  auto const value = row->columns.find(std::get<1>(info));
  // Null when the table lacks the column or the row has no value in it; both end in the
  // malformed-table error below.
  kelp::_KELP_colbase<delta> const* column =
      std::get<0>(info) && value != row->columns.end() ? value->second.as<delta>() : nullptr;
  delta const* stored = nullptr;
  if (column != nullptr) column->get_ptr(stored);
  if (stored == nullptr || stored->empty())
    throw api_exception(api_data_error,
                        "work_node::get_delta: Database inconsistency: delta table malformed!");
  return **stored;
}

work_node& operator+=(work_node& node, unsigned long long const& id) {
  delta_base const& d = node.get_delta(id);
  undelta_base* raw_undo = nullptr;
  bool const applied = d.apply(node, raw_undo, id);
  // Owned before the result is looked at, so a record left by a refusing delta is freed as well.
  std::unique_ptr<undelta_base> undo(raw_undo);
  if (!applied) {
    std::cerr << "Warning: Could not apply delta <" << id << "> to work node <" << node.node_id
              << ">!" << std::endl;
    return node;
  }
  bool const no_new_delta = node.deltanew_it == node.applied.end();
  // A second application keeps the first undo record: undoing must lead back
  // to the box before the delta was first applied.
  node.undeltas.try_emplace(id, std::move(undo));
  node.applied.push_back(id);
  // With applied {3, 5} and the boundary at the end, adding 8 moves it to 8; adding 9 then leaves
  // it there.
  if (no_new_delta) node.deltanew_it = std::prev(node.applied.end());
  return node;
}

}  // namespace zeph
