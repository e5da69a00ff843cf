#pragma once
// The tables every problem's database holds, and how a work node is bound to
// them.

#include "api/handles.hpp"

namespace kelp {
class database;
}

namespace zeph {

class work_node;

// The deltas registered with work nodes, one row per delta id, the delta in
// column "delta".
inline constexpr char const* delta_table_name = "delta";
inline constexpr char const* delta_column_name = "delta";
// Analysed points, filled by point deltas.
inline constexpr char const* point_table_name = "point";
// One row per search node, with the comparison hooks' columns.
inline constexpr char const* search_info_table_name = "search info";
// The search's global information ("fmin", ...): one row, a column per entry.
inline constexpr char const* global_info_table_name = "global info";

// Adds the tables above to a fresh database.
void create_problem_tables(kelp::database& db);

// Gives node its own handle on db, its delta table and a view, as user
// user_id, over the rows in node.visible.
void bind_to_database(work_node& node, gptr<kelp::database>& db, unsigned user_id);

}  // namespace zeph
