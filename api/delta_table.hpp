#pragma once
// Adding rows to tables of the database, for instance an analysed point to
// the table "point".

#include <list>
#include <string>
#include <utility>
#include <vector>

#include "api/delta.hpp"
#include "api/delta_undo.hpp"
#include "api/kelp_dbt_row.hpp"
#include "api/search_node.hpp"

namespace zeph {

class table_delta : public delta_base {
 public:
  using table_row = std::pair<std::string, std::list<kelp::col_spec>>;

  // Inserts every row into the table of its name in the node's database.
  // Refuses, with no row left behind, when the node has no database, a table
  // is missing or a table rejects its row.
  bool apply(work_node& node, undelta_base*& undo,
             unsigned long long const& id) const override;

  bool operator==(delta_base const& other) const override;

  std::vector<table_row> rows;
  std::vector<annotation> table_annotations;

 protected:
  using delta_base::delta_base;
};

class point_delta : public cloneable<point_delta, table_delta> {
 public:
  // One row for the table "point" with a copy of row's column values.
  explicit point_delta(dbt_row const& row);
};

// Removes the rows a table delta added; rows already gone are skipped.
class table_undelta : public cloneable<table_undelta, undelta_base> {
 public:
  explicit table_undelta(std::vector<annotation> added) : added(std::move(added)) {}

  bool unapply(work_node& node, unsigned long long const& id) const override;

  std::vector<annotation> added;
};

}  // namespace zeph
