/*
 * Turns the rows of the point table into records in row order, then picks the one with the least
 * bound from such a list; the pick never goes back to the database.
 */
#include "platform/services/point_records.hpp"

#include "platform/core/kelp_database.hpp"
#include "platform/core/problem_tables.hpp"
#include "platform/services/table_reads.hpp"

namespace zeph {

std::vector<point_record> read_points(kelp::database const& db) {
  std::vector<point_record> points;
  kelp::standard_table const* table = db.table(point_table_name);
  if (table == nullptr) return points;
  for (auto row = table->first_row(); row != 0; row = table->next_row(row)) {
    point_record p;
    p.row = row;
    // A row without a value "f" cannot bound anything: it counts as infeasible.
    bool const has_f = read_cell(*table, row, "f", p.f);
    read_cell(*table, row, "x", p.x);
    read_cell(*table, row, "feasible", p.feasible);
    read_cell(*table, row, "verified", p.verified);
    read_cell(*table, row, "within", p.within);
    // Must follow the read of "feasible", which would otherwise overwrite the result.
    p.feasible = p.feasible && has_f;
    points.push_back(std::move(p));
  }
  return points;
}

std::optional<point_record> best_feasible_point(std::vector<point_record> const& points,
                                                bool any_verification) {
  std::optional<point_record> best;
  for (point_record const& p : points) {
    // NaN is the one value unequal to itself. Taken as the first best it would stay, since no f
    // compares less than NaN.
    if (!p.feasible || (!any_verification && !p.verified) || !(p.f == p.f)) continue;
    if (!best || p.f < best->f) best = p;
  }
  return best;
}

}  // namespace zeph
