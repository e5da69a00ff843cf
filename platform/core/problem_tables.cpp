// The per-problem tables of the database.

#include "platform/core/problem_tables.hpp"

#include "api/delta_column.hpp"
#include "platform/core/kelp_database.hpp"

namespace zeph {

void create_problem_tables(kelp::database& db) {
  db.add_table(delta_table_name);
  // Every row of the delta table must hold a delta; there is no default.
  db.table(delta_table_name)
      ->add_col(delta_column_name, kelp::_KELP_col(kelp::typed_col<delta>(delta())),
                kelp::_KELP_colflags(true, false));
  db.add_table(point_table_name);
  db.add_table(search_info_table_name);
  db.add_table(global_info_table_name);
}

}  // namespace zeph
