#pragma once
// The tables every problem's database holds.

namespace kelp {
class database;
}

namespace zeph {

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

}  // namespace zeph
