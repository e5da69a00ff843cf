// The in-memory kelp table and database: columns, defaults, row insertion,
// removal, look-up and the row walk.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "api/exceptions.hpp"
#include "platform/core/kelp_database.hpp"

namespace {

using kelp::_KELP_col;
using kelp::_KELP_colflags;
using kelp::standard_table;
using kelp::typed_col;

_KELP_col dcol(double v) { return _KELP_col(typed_col<double>(v)); }

// The cell must hold a double: as gives a null pointer for another type, and the result is
// dereferenced unchecked.
double value_of(kelp::column_cell const& c) {
  double v = 0;
  c.as<double>()->get(v);
  return v;
}

// A refused row is recorded as a test failure but does not stop the test, since ASSERT macros
// cannot be used in a function that returns a value. The caller then goes on with whatever id
// insert wrote.
unsigned long long insert(standard_table& t, zeph::dbt_row const& row) {
  unsigned long long id = 0;
  EXPECT_TRUE(t.insert(row, id));
  return id;
}

std::vector<unsigned long long> walk_forward(standard_table const& t) {
  std::vector<unsigned long long> ids;
  // Row ids start at 1, which leaves 0 free to mean that the walk has ended.
  for (auto r = t.first_row(); r != 0; r = t.next_row(r)) ids.push_back(r);
  return ids;
}

std::vector<unsigned long long> walk_backward(standard_table const& t) {
  std::vector<unsigned long long> ids;
  // Passing 0 to prev_row asks for the last row, so 0 serves as both the start and the end mark of
  // a backward walk.
  for (auto r = t.prev_row(0); r != 0; r = t.prev_row(r)) ids.push_back(r);
  return ids;
}

TEST(KelpTable, AddColCountsIdsAndRefusesKnownNames) {
  standard_table t;
  // New ids continue from this counter, so the column added next gets 8 although it is the table's
  // first.
  t.last_col_id = 7;
  ASSERT_TRUE(t.add_col("logvol", dcol(1.0), _KELP_colflags(false, true)));
  EXPECT_EQ(t.last_col_id, 8u);
  EXPECT_EQ(t.col_count, 1u);
  EXPECT_EQ(t.col_names.at("logvol"), 8u);

  EXPECT_FALSE(t.add_col("logvol", dcol(2.0), _KELP_colflags(false, true)));
  EXPECT_EQ(t.last_col_id, 8u);
  EXPECT_EQ(t.col_count, 1u);
  // The flag starts at the opposite of the expected result, so the check passes only if get_def
  // writes it. The value 1.0 also shows that the refused second add_col left the first default in
  // place.
  bool error = true;
  EXPECT_EQ(value_of(t.get_def(8, error)), 1.0);
  EXPECT_FALSE(error);
}

TEST(KelpTable, ColumnInfoAndDefaults) {
  standard_table t;
  t.add_col("a", dcol(1.5), _KELP_colflags(false, true));
  t.add_col("b", _KELP_col(typed_col<bool>(true)), _KELP_colflags(true, false));

  kelp::colinfo info;
  EXPECT_EQ(t.get_colinfo("b", info), typeid(bool));
  // A colinfo holds, in order, whether the name was found, the column id and the flags. "b" was
  // added second, so its id is 2.
  EXPECT_EQ(info, kelp::colinfo(true, 2, _KELP_colflags(true, false)));
  EXPECT_EQ(t.get_colinfo("zz", info), typeid(void));
  EXPECT_FALSE(std::get<0>(info));

  EXPECT_TRUE(t.has_default(1));
  EXPECT_FALSE(t.has_default(2));  // flagged without a default
  EXPECT_FALSE(t.has_default(9));
  bool error = false;
  EXPECT_TRUE(t.get_def(2, error).empty());
  EXPECT_TRUE(error);

  auto cols = t.column_list();
  ASSERT_EQ(cols.size(), 2u);
  EXPECT_EQ(cols[0], std::make_pair(std::string("a"), 1ull));
  EXPECT_EQ(cols[1], std::make_pair(std::string("b"), 2ull));
}

TEST(KelpTable, InsertLookUpAndRemoveRows) {
  standard_table t;
  t.add_col("x", dcol(0.0), _KELP_colflags(false, true));
  zeph::dbt_row r1, r2;
  r1.add<double>("x", 1.0);
  r2.add<double>("x", 2.0);
  // The row now carries two entries named "x", and the table stores 3.0 under column id 1.
  r2.add<double>("x", 3.0);  // the later entry of a name wins
  auto id1 = insert(t, r1);
  auto id2 = insert(t, r2);
  EXPECT_EQ(id1, 1u);
  EXPECT_EQ(id2, 2u);

  bool error = true;
  EXPECT_EQ(value_of(t.get_row(id2, error).columns.at(1)), 3.0);
  EXPECT_FALSE(error);
  EXPECT_TRUE(t.row_has_col(id1, 1));

  EXPECT_TRUE(t.remove(id1));
  EXPECT_FALSE(t.remove(id1));  // already gone: nothing happens
  EXPECT_EQ(t.row_count(), 1u);
  // A look-up of a missing row still returns a row, one without columns, so the error flag is what
  // tells it from a real row.
  EXPECT_TRUE(t.get_row(id1, error).columns.empty());
  EXPECT_TRUE(error);
  EXPECT_FALSE(t.row_has_col(id1, 1));

  // Ids are never reused.
  EXPECT_EQ(insert(t, r1), 3u);
}

TEST(KelpTable, RefusedRowsChangeNothing) {
  standard_table t;
  t.add_col("x", dcol(0.0), _KELP_colflags(false, true));
  // The first flag makes the column required and the second says that it has a default. Having a
  // default does not excuse a row from giving a required value, as the first case below shows.
  t.add_col("must", dcol(0.0), _KELP_colflags(true, true));

  struct refusal {
    char const* what;
    zeph::dbt_row row;
  };
  // Each case breaks one rule only: the second and third supply "must" correctly, so the refusal
  // can come only from the wrong type of "x" or from the empty handle.
  std::vector<refusal> cases(3);
  cases[0].what = "required column missing";
  cases[0].row.add<double>("x", 1.0);
  cases[1].what = "value of another type";
  cases[1].row.add<double>("must", 1.0);
  cases[1].row.add<bool>("x", true);
  cases[2].what = "column handle without a column";
  cases[2].row.add<double>("must", 1.0);
  cases[2].row.columns.emplace_back("new", _KELP_col());

  for (auto const& c : cases) {
    // Starting from 99 shows that a refused insertion writes 0 to the id instead of leaving it
    // alone.
    unsigned long long id = 99;
    EXPECT_FALSE(t.insert(c.row, id)) << c.what;
    EXPECT_EQ(id, 0u) << c.what;
    // The move needs an object it may consume, and c is const, so a copy is handed over.
    zeph::dbt_row handed = c.row;
    id = 99;
    EXPECT_FALSE(t.insert(std::move(handed), id)) << c.what << " (handed over)";
    EXPECT_EQ(id, 0u) << c.what;
    EXPECT_EQ(t.row_count(), 0u) << c.what;
    // The third case names an unknown column "new". A count still at 2 shows that no column is
    // created before the whole row has been accepted.
    EXPECT_EQ(t.col_count, 2u) << c.what;
  }
}

// A row handed over is stored as a copy of it would be: known and new
// columns, the later entry of a repeated name winning.
TEST(KelpTable, HandedOverRowsAreStoredAsCopiedOnes) {
  standard_table copied, handed;
  // Both tables start with the same column, so "fresh" must get the same id in each and the name
  // maps can be compared directly, ids included.
  for (standard_table* t : {&copied, &handed}) t->add_col("x", dcol(0.0), _KELP_colflags(false, true));
  zeph::dbt_row row;
  row.add<double>("x", 1.0);
  row.add<double>("fresh", 2.0);
  row.add<double>("fresh", 3.0);
  row.add<double>("x", 4.0);
  unsigned long long a = 0, b = 0;
  ASSERT_TRUE(copied.insert(row, a));
  // The temporary copy is an rvalue, so this call takes the handed-over path while row itself
  // stays intact.
  ASSERT_TRUE(handed.insert(zeph::dbt_row(row), b));
  EXPECT_EQ(handed.col_names, copied.col_names);
  bool error = true;
  auto const& stored = handed.get_row(b, error).columns;
  ASSERT_FALSE(error);
  // Four entries under two names leave two stored values, 4.0 for "x" and 3.0 for "fresh".
  EXPECT_EQ(stored.size(), 2u);
  EXPECT_EQ(value_of(stored.at(handed.col_names.at("x"))), 4.0);
  EXPECT_EQ(value_of(stored.at(handed.col_names.at("fresh"))), 3.0);
  for (auto const& [col, value] : copied.get_row(a, error).columns) EXPECT_EQ(value_of(stored.at(col)), value_of(value));
}

TEST(KelpTable, UnknownNamesBecomeColumnsWithoutDefault) {
  standard_table t;
  zeph::dbt_row row;
  row.add<bool>("feasible", true);
  auto id = insert(t, row);
  kelp::colinfo info;
  EXPECT_EQ(t.get_colinfo("feasible", info), typeid(bool));
  // The id is read from the colinfo because the table assigned it during the insertion.
  auto col = std::get<1>(info);
  EXPECT_FALSE(t.has_default(col));
  EXPECT_TRUE(t.row_has_col(id, col));

  // The first value fixed the column's type.
  zeph::dbt_row wrong;
  wrong.add<double>("feasible", 1.0);
  unsigned long long ignored = 0;
  EXPECT_FALSE(t.insert(wrong, ignored));
}

TEST(KelpTable, DropColRemovesTheColumnFromEveryRow) {
  standard_table t;
  t.add_col("x", dcol(0.0), _KELP_colflags(false, true));
  zeph::dbt_row row;
  row.add<double>("x", 1.0);
  auto id = insert(t, row);
  EXPECT_TRUE(t.drop_col("x"));
  EXPECT_FALSE(t.drop_col("x"));
  EXPECT_EQ(t.col_count, 0u);
  // Column id 1 belonged to "x". The row must lose its value along with the column, or it would
  // hold an id that no column describes.
  EXPECT_FALSE(t.row_has_col(id, 1));
  EXPECT_FALSE(t.has_default(1));
}

TEST(KelpTable, RowWalkSurvivesRemovalBothWays) {
  standard_table t;
  zeph::dbt_row row;
  row.add<double>("x", 1.0);
  for (int i = 0; i < 5; ++i) insert(t, row);
  EXPECT_EQ(walk_forward(t), (std::vector<unsigned long long>{1, 2, 3, 4, 5}));

  // Removing the row the walk stands on still leads on to the next one.
  std::vector<unsigned long long> seen;
  for (auto r = t.first_row(); r != 0; r = t.next_row(r)) {
    seen.push_back(r);
    // next_row is then called with an id that is no longer in the table, so it has to look for the
    // next larger id and not rely on finding r itself.
    if (r % 2 == 0) t.remove(r);
  }
  EXPECT_EQ(seen, (std::vector<unsigned long long>{1, 2, 3, 4, 5}));
  EXPECT_EQ(walk_forward(t), (std::vector<unsigned long long>{1, 3, 5}));
  EXPECT_EQ(walk_backward(t), (std::vector<unsigned long long>{5, 3, 1}));
  // Row 2 is gone, yet it still works as a starting point: the nearest smaller id that remains is
  // 1.
  EXPECT_EQ(t.prev_row(2), 1u);

  standard_table empty;
  EXPECT_EQ(empty.first_row(), 0u);
  EXPECT_EQ(empty.prev_row(0), 0u);
}

TEST(KelpDatabase, TablesByNameAndId) {
  kelp::database db;
  auto deltas = db.add_table("delta");
  auto points = db.add_table("point");
  EXPECT_EQ(deltas, 1u);
  EXPECT_EQ(points, 2u);
  EXPECT_EQ(db.table("point"), db.table(points));
  EXPECT_EQ(db.table("none"), nullptr);
  // Table ids start at 1, so 0 names no table, and table_id returns 0 for an unknown name.
  EXPECT_EQ(db.table(0u), nullptr);
  EXPECT_EQ(db.table_id("none"), 0u);
  EXPECT_EQ(db.table_names().size(), 2u);
  EXPECT_THROW(db.add_table("delta"), zeph::api_exception);

  zeph::dbt_row row;
  row.add<double>("x", 1.0);
  unsigned long long id = 0;
  ASSERT_TRUE(db.table(points)->insert(row, id));
  // The row id is valid in "point" but not in "delta". Row ids count per table, so a row is
  // identified only by table id and row id together.
  EXPECT_FALSE(db.remove_row(deltas, id));
  // No table has id 7. The call reports false instead of throwing, unlike adding a name twice.
  EXPECT_FALSE(db.remove_row(7, id));
  EXPECT_TRUE(db.remove_row(points, id));
  EXPECT_FALSE(db.remove_row(points, id));
}

}  // namespace
