#pragma once
// Base of the work-node comparison hooks: a hook adds its columns to the
// search graph's table "search info" once, and for every work node the graph
// records appends the node's values for those columns to the node's row.

#include <list>
#include <memory>
#include <string>
#include <utility>

#include "api/delta.hpp"
#include "api/delta_certificate.hpp"
#include "api/kelp_dbt_row.hpp"
#include "api/kelp_table.hpp"

namespace zeph {

class work_node;

class wnc_hook_base {
 public:
  explicit wnc_hook_base(std::string name) : name(std::move(name)) {}
  virtual ~wnc_hook_base() = default;

  virtual wnc_hook_base* new_copy() const = 0;
  // Appends the hook's values for node to row. When both lists are given the
  // hook may also propose deltas, each with its certificate.
  virtual void operator()(work_node const& node, dbt_row& row, std::list<delta>* deltas,
                          std::list<certificate>* certificates) const = 0;
  virtual bool init_columns(kelp::standard_table&) { return false; }
  virtual bool drop_columns(kelp::standard_table&) { return false; }

  std::string name;
  // The columns this hook added, in the order added.
  std::list<std::string> columns;

 protected:
  wnc_hook_base(wnc_hook_base const&) = default;
  wnc_hook_base& operator=(wnc_hook_base const&) = default;

  // Adds a constant column with that default; records it as the hook's only
  // when the table did not have it yet. Answers whether it was added.
  template <class T>
  bool _init_column(kelp::standard_table& table, std::string const& column,
                    T const& default_value) {
    bool const added = table.add_col(column, kelp::_KELP_col(kelp::typed_col<T>(default_value)),
                                     kelp::_KELP_colflags(false, true));
    if (added) columns.push_back(column);
    return added;
  }
  // Removes the columns this hook added from the table; answers whether all
  // of them were there.
  bool _drop_columns(kelp::standard_table& table);
};

// The form in which a hook is handed to the search graph.
class work_node_comp_hook : public cloning_handle<wnc_hook_base> {
 public:
  using cloning_handle::cloning_handle;
};

}  // namespace zeph
