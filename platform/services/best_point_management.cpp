// Best point Management: keeps the table "point" small.

#include "platform/core/kelp_database.hpp"
#include "platform/core/problem_tables.hpp"
#include "platform/services/management_modules.hpp"
#include "platform/services/module_access.hpp"
#include "platform/services/point_records.hpp"

namespace zeph {

int best_point_management::manage(control_data const& data) {
  if (!data.check_service("purge")) unknown_service(*this);
  bool verified_only = false;
  bool keep_one = false;
  data.assign("verified only", verified_only, false);
  data.assign("keep only one best", keep_one, false);
  kelp::database& db = module_database(*this);
  std::vector<point_record> const points = read_points(db);
  std::optional<point_record> const best = best_feasible_point(points, !verified_only);
  // An unverified point may be the best one; the best verified point stays
  // beside it, since only a verified point certifies an upper bound.
  std::optional<point_record> const certified = best_feasible_point(points, false);
  auto const kept = [&](point_record const& p) {
    return (best && p.row == best->row) || (certified && p.row == certified->row);
  };
  unsigned const table = db.table_id(point_table_name);
  for (point_record const& p : points) {
    bool const usable = p.feasible && (p.verified || !verified_only);
    if (!usable || (keep_one && !kept(p))) db.remove_row(table, p.row);
  }
  return 0;
}

}  // namespace zeph
