// Deltas that add rows to tables of the work node's database.

#include "api/delta_table.hpp"
#include "api/work_node.hpp"
#include "platform/core/kelp_database.hpp"

namespace zeph {

namespace {

// Inserts the rows a delta carries into the database copy of the work node and deletes them again
// on undo. apply looks up each row's table by name and notes the table id and row id of every
// insert; the table_undelta receives these notes, and its unapply removes just those rows. Both
// directions fetch the database here and answer false when the node has none.
kelp::database* database_of(work_node const& node) {
  return node.dbase ? node.dbase->get_local_copy() : nullptr;
}

void remove_rows(kelp::database& db, std::vector<annotation> const& rows) {
  for (annotation const& a : rows) db.remove_row(a.table_id(), a.row_id());
}

// Columns are matched by position, so the same columns in another order compare as different.
bool same_columns(std::list<kelp::col_spec> const& a, std::list<kelp::col_spec> const& b) {
  if (a.size() != b.size()) return false;
  auto other = b.begin();
  for (kelp::col_spec const& mine : a) {
    kelp::col_spec const& theirs = *other++;
    if (mine.name != theirs.name || mine.column.empty() != theirs.column.empty()) return false;
    // The test above made sure both are empty or neither is, so two empty columns of the same name
    // count as equal.
    if (mine.column.empty()) continue;
    kelp::_KELP_alltype_base* x = nullptr;
    kelp::_KELP_alltype_base* y = nullptr;
    mine.column.get()->get_copy(x);
    theirs.column.get()->get_copy(y);
    // get_copy hands out copies that belong to this function; the holders free them on the early
    // return too.
    std::unique_ptr<kelp::_KELP_alltype_base> hold_x(x), hold_y(y);
    if (!(*x == *y)) return false;
  }
  return true;
}

}  // namespace

bool table_delta::apply(work_node& node, undelta_base*& undo,
                        unsigned long long const&) const {
  // Stays null on each failing path, so a caller sees an undo record only after every row went in.
  undo = nullptr;
  kelp::database* db = database_of(node);
  if (db == nullptr) return false;

  std::vector<annotation> added;
  for (table_row const& row : rows) {
    unsigned const table_id = db->table_id(row.first);
    kelp::standard_table* table = db->table(table_id);
    std::vector<kelp::named_col> entries;
    // The entries point at the names and columns inside rows instead of copying them, so they must
    // not outlive the row.
    for (kelp::col_spec const& spec : row.second) entries.emplace_back(&spec.name, &spec.column);
    unsigned long long row_id = 0;
    // A missing table counts as a failed insert. If the third row fails, the two rows already
    // added are removed before false is returned.
    if (table == nullptr || !table->insert(entries, row_id)) {
      // All rows or none: a half-applied delta could not be undone cleanly.
      remove_rows(*db, added);
      return false;
    }
    added.emplace_back(table_id, row_id);
  }
  undo = new table_undelta(std::move(added));
  return true;
}

bool table_delta::operator==(delta_base const& other) const {
  // The action text is compared first, then the cast guards against another class with the same
  // text. Row order matters as well.
  if (action() != other.action()) return false;
  auto const* table = dynamic_cast<table_delta const*>(&other);
  if (table == nullptr || table->rows.size() != rows.size() ||
      table->table_annotations != table_annotations)
    return false;
  for (std::size_t k = 0; k < rows.size(); ++k)
    if (rows[k].first != table->rows[k].first || !same_columns(rows[k].second, table->rows[k].second))
      return false;
  return true;
}

point_delta::point_delta(dbt_row const& row) : cloneable("add point") {
  rows.emplace_back("point", row.columns);
}

bool table_undelta::unapply(work_node& node, unsigned long long const&) const {
  kelp::database* db = database_of(node);
  if (db == nullptr) return false;
  remove_rows(*db, added);
  return true;
}

}  // namespace zeph
