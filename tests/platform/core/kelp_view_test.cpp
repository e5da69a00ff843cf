// kelp views: visibility by kind, walks forwards and backwards through the
// abstract view interface, changes through views, and database views.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "api/exceptions.hpp"
#include "api/kelp_viewdbase.hpp"

namespace {

using kelp::_KELP_col;
using kelp::_KELP_colflags;
using kelp::_KELP_standardview;
using kelp::_V_enum;
using kelp::position;
using kelp::typed_col;
using ids = std::vector<unsigned long long>;

_KELP_col dcol(double v) { return _KELP_col(typed_col<double>(v)); }

// A context of its own, so that tests can tell it was handed on.
struct tagged_context : kelp::_KELP_context {
  explicit tagged_context(std::string t) : tag(std::move(t)) {}
  std::string tag;
};

// A column that prints the context and row it was handed before printing.
class context_probe : public kelp::_KELP_colbase<double> {
 public:
  // The copy keeps the context and row pointers, so it prints the old ones until setcontext is
  // called on it.
  kelp::__KELP_colbase* new_copy() const override { return new context_probe(*this); }
  // The cast gives null for a context of any other type, which then prints as "?". Both pointers
  // are borrowed and must stay valid until the column has printed.
  void setcontext(kelp::_KELP_context const* c, kelp::_KELP_row const* r) override {
    context_ = dynamic_cast<tagged_context const*>(c);
    row_ = r;
  }
  // The value getters return fixed results, as only the printed text matters for this column.
  void get(double& v) const override { v = 0; }
  void def(double& v) const override { v = 0; }
  void get_ptr(double const*& p) const override { p = nullptr; }
  // With the fixture's context and a row of two columns this gives "node:2", and before any
  // setcontext call it gives "?:0".
  std::ostream& print_contents(std::ostream& out) const override {
    return out << (context_ ? context_->tag : "?") << ':' << (row_ ? row_->columns.size() : 0);
  }

 private:
  tagged_context const* context_ = nullptr;
  kelp::_KELP_row const* row_ = nullptr;
};

// Each test starts with a table of five rows and three columns. Columns "a", "b" and "c" have ids
// 1, 2 and 3, and "b" alone lacks a default. Odd rows store "a" and even rows store "b", so each
// row needs a default for some column and no row stores "c".
class KelpView : public ::testing::Test {
 protected:
  void SetUp() override {
    info_id = db.add_table("search info");
    info = db.table(info_id);
    info->add_col("a", dcol(1.5), _KELP_colflags(false, true));
    info->add_col("b", dcol(0.0), _KELP_colflags(false, false));
    info->add_col("c", dcol(-1.0), _KELP_colflags(false, true));
    for (int i = 1; i <= 5; ++i) {
      zeph::dbt_row row;
      // Row 2 stores 20 and row 4 stores 40 in "b". Rows 1, 3 and 5 store their own number in "a".
      if (i % 2 == 0) row.add<double>("b", 10.0 * i);
      else row.add<double>("a", i);
      add_row(row);
    }
  }

  unsigned long long add_row(zeph::dbt_row const& row) {
    unsigned long long id = 0;
    EXPECT_TRUE(info->insert(row, id));
    return id;
  }

  _KELP_standardview make(_V_enum kind) { return _KELP_standardview(info_id, info, context, kind); }
  // The list names the row ids that the view may show, in whatever order and with duplicates if
  // need be. An empty list is not the same for each kind: V_listed then shows nothing, the other
  // two show all rows.
  _KELP_standardview make(_V_enum kind, ids const& rows) {
    return _KELP_standardview(info_id, info, context, kind, rows);
  }

  kelp::database db;
  unsigned info_id = 0;
  // A borrowed pointer to the table inside db, used to check or change the table without going
  // through a view.
  kelp::standard_table* info = nullptr;
  tagged_context context{"node"};
};

// The second part of a position is the row id for a row iterator and the column id for a column or
// default iterator, so one helper serves them all.
template <class It>
std::vector<unsigned long long> forward(It it, It const& end) {
  std::vector<unsigned long long> out;
  for (; it != end; ++it) out.push_back(it.pos().second);
  return out;
}

// The walk starts at the end position, so it steps back before it reads. Stepping back past the
// first entry yields null_position, which ends the loop; an empty range reaches it on the first
// step.
template <class It>
std::vector<unsigned long long> backward(It it) {
  std::vector<unsigned long long> out;
  for (--it; it.pos() != kelp::null_position; --it) out.push_back(it.pos().second);
  return out;
}

std::vector<unsigned long long> reversed(std::vector<unsigned long long> v) { return {v.rbegin(), v.rend()}; }

// Taking the base class reference makes each walk go through the abstract interface, whichever
// view was made.
ids visible_rows(kelp::view const& v) { return forward(v.rows_begin(), v.rows_end()); }

TEST_F(KelpView, RowsWalkBothWaysForEveryKind) {
  struct row_case {
    char const* what;
    _KELP_standardview view;
    ids expected;
  };
  std::vector<row_case> cases{
      {"kind 0, no list", make(kelp::V_writable), {1, 2, 3, 4, 5}},
      {"kind 1, no list", make(kelp::V_readonly), {1, 2, 3, 4, 5}},
      {"kind 3, rows at construction", make(kelp::V_listed), {1, 2, 3, 4, 5}},
      {"kind 3, listed with duplicates", make(kelp::V_listed, {4, 2, 4}), {2, 4, 4}},
      {"kind 1, listed", make(kelp::V_readonly, {5, 1}), {1, 5}},
      {"kind 0, listed", make(kelp::V_writable, {3}), {3}},
      {"kind 3, empty list", make(kelp::V_listed, {}), {}},
  };
  for (auto& c : cases) {
    kelp::view const& v = c.view;
    EXPECT_EQ(forward(v.rows_begin(), v.rows_end()), c.expected) << c.what;
    EXPECT_EQ(backward(v.rows_end()), reversed(c.expected)) << c.what;
    for (auto it = v.rows_begin(); it != v.rows_end(); ++it) {
      bool error = true;
      // The addresses are compared, not the contents: the iterator and get_row must lead to the
      // same row object.
      EXPECT_EQ(&*it, &v.get_row(it.pos(), error)) << c.what;
      EXPECT_FALSE(error) << c.what;
    }
  }
  // The iterators come from two separate views, both alive until the whole expression ends. For an
  // empty list, begin and end must be equal even so.
  EXPECT_TRUE(make(kelp::V_listed, {}).rows_begin() == make(kelp::V_listed, {}).rows_end());
}

TEST_F(KelpView, ListedKindSeesOnlyRowsThatExistedAtConstruction) {
  auto v = make(kelp::V_listed);
  zeph::dbt_row row;
  row.add<double>("a", 6.0);
  add_row(row);
  EXPECT_EQ(visible_rows(v), (ids{1, 2, 3, 4, 5}));
  // A writable view without a list reads the table as it is now, so it includes row 6, which the
  // older listed view leaves out.
  EXPECT_EQ(visible_rows(make(kelp::V_writable)), (ids{1, 2, 3, 4, 5, 6}));
}

TEST_F(KelpView, DefaultsAndColumnsOfARowWalkBothWays) {
  auto v = make(kelp::V_writable);
  kelp::view const& base = v;
  // "b" has no default, so it shows only in rows that hold it.
  EXPECT_EQ(forward(base.defaults_begin(), base.defaults_end()), (ids{1, 3}));
  EXPECT_EQ(backward(base.defaults_end()), (ids{3, 1}));
  // Row 2 stores only "b", so ids 1 and 3 come from the defaults and are merged in id order with
  // the stored 2. Row 1 has no "b" to show, which leaves 1 and 3.
  EXPECT_EQ(forward(base.cols_begin(2), base.cols_end(2)), (ids{1, 2, 3}));
  EXPECT_EQ(backward(base.cols_end(2)), (ids{3, 2, 1}));
  EXPECT_EQ(forward(base.cols_begin(1), base.cols_end(1)), (ids{1, 3}));

  // Reading through the iterators: row 1 holds "a", the rest is defaults.
  std::vector<std::string> seen;
  for (auto it = base.cols_begin(1); it != base.cols_end(1); ++it) {
    std::ostringstream out;
    (*it).get()->print_contents(out);
    seen.push_back(out.str());
  }
  // The stored 1 hides the default 1.5 of "a", while -1 is the default of "c".
  EXPECT_EQ(seen, (std::vector<std::string>{"1", "-1"}));
  double def = 0;
  (*base.defaults_begin()).as<double>()->get(def);
  EXPECT_EQ(def, 1.5);
}

TEST_F(KelpView, IteratorCopiesStepOnTheirOwn) {
  auto v = make(kelp::V_listed, {1, 3, 5});
  auto a = v.rows_begin();
  ++a;
  // The two iterators must not share their state: b steps on to row 5 while a stays on row 3 and
  // then goes back to row 1.
  auto b = a;
  ++b;
  EXPECT_EQ(a.pos().second, 3u);
  EXPECT_EQ(b.pos().second, 5u);
  --a;
  EXPECT_EQ(a.pos().second, 1u);
  // Assignment must copy the state as well, so moving a on to the end leaves b on row 5.
  a = b;
  ++a;
  EXPECT_EQ(a, v.rows_end());
  EXPECT_EQ(b.pos().second, 5u);

  auto c = v.cols_begin(2);
  auto d = c;
  ++d;
  EXPECT_EQ(c.pos().second, 1u);
  EXPECT_EQ(d.pos().second, 2u);
  auto moved = std::move(d);
  ++moved;
  EXPECT_EQ(moved.pos().second, 3u);
}

TEST_F(KelpView, VisibilityFollowsKindAndList) {
  auto listed = make(kelp::V_listed, {4, 2, 4});
  EXPECT_EQ(listed.visible_rows(), (ids{2, 4, 4}));
  bool error = false;
  // Row 5 exists in the table but is not in the list. The view then returns the one shared empty
  // row, which is why its address can be compared.
  EXPECT_EQ(&listed.get_row(position(info_id, 5), error), &kelp::___empty_row_return);
  EXPECT_TRUE(error);

  auto all = make(kelp::V_writable);
  // Without a list there is nothing to extend or cut. Both calls still report success, and all
  // rows stay visible.
  EXPECT_TRUE(all.add_visible({3, 1}));
  EXPECT_TRUE(all.rm_visible({2}));
  EXPECT_EQ(visible_rows(all), (ids{1, 2, 3, 4, 5}));

  auto some = make(kelp::V_readonly, {2, 4});
  EXPECT_EQ(visible_rows(some), (ids{2, 4}));
  some.add_visible({3, 2});
  // The list is kept sorted and duplicates stay, so adding 3 and 2 to {2, 4} gives {2, 2, 3, 4}.
  EXPECT_EQ(some.visible_rows(), (ids{2, 2, 3, 4}));
  // Removing 2 drops both of its entries. The list is now empty, and for a read-only view that
  // lifts the restriction, so all five rows show again.
  some.rm_visible({2, 3, 4});
  EXPECT_EQ(visible_rows(some), (ids{1, 2, 3, 4, 5}));

  // A listed kind stays empty: it never falls back to all rows.
  auto none = make(kelp::V_listed, {2});
  none.rm_visible({2});
  EXPECT_EQ(visible_rows(none), ids{});
}

TEST_F(KelpView, InsertOnlyThroughWritableViewsAndOnlyWhatTheTableTakes) {
  std::vector<std::pair<std::string, _KELP_col>> good{{"a", dcol(7.0)}};
  std::vector<std::pair<std::string, _KELP_col>> bad{{"a", _KELP_col(typed_col<bool>(true))}};

  for (auto kind : {kelp::V_readonly, kelp::V_listed}) {
    auto v = make(kind);
    EXPECT_FALSE(v.insert(good)) << kind;
    EXPECT_EQ(info->row_count(), 5u) << kind;
  }

  // Row 9 does not exist, and the view accepts it in the list all the same. The inserted row gets
  // id 6 and is put in its sorted place between 2 and 9, so that the view can see what it has just
  // added.
  auto listed = make(kelp::V_writable, {2, 9});
  EXPECT_TRUE(listed.insert(good));
  EXPECT_EQ(listed.visible_rows(), (ids{2, 6, 9}));
  // The value is a bool but "a" holds doubles, so the table refuses the row and the list must not
  // gain an id.
  EXPECT_FALSE(listed.insert(bad));
  EXPECT_EQ(listed.visible_rows(), (ids{2, 6, 9}));
  EXPECT_EQ(info->row_count(), 6u);

  auto all = make(kelp::V_writable);
  EXPECT_TRUE(all.insert(good));
  // A view without a list must not start one on insertion, or it would suddenly show only the new
  // row. The new id is 7, so the refused row before it used up no id.
  EXPECT_TRUE(all.visible_rows().empty());
  EXPECT_EQ(visible_rows(all).back(), 7u);
}

TEST_F(KelpView, RemoveOnlyVisibleRowsThroughWritableViewsOnce) {
  auto listed = make(kelp::V_writable, {2, 3});
  EXPECT_FALSE(listed.remove(position(info_id, 4)));  // not visible
  EXPECT_TRUE(listed.remove(position(info_id, 2)));
  // The removed row leaves the list as well as the table, which drops from five rows to four.
  EXPECT_EQ(listed.visible_rows(), ids{3});
  EXPECT_EQ(info->row_count(), 4u);

  auto all = make(kelp::V_writable);
  EXPECT_TRUE(all.remove(position(info_id, 4)));
  EXPECT_FALSE(all.remove(position(info_id, 4)));  // already gone
  EXPECT_EQ(info->row_count(), 3u);

  EXPECT_FALSE(make(kelp::V_listed).remove(position(info_id, 1)));
  // Row 1 exists and is visible in both of these views, so the refusal comes from their kind
  // alone.
  EXPECT_FALSE(make(kelp::V_readonly).remove(position(info_id, 1)));
  EXPECT_EQ(info->row_count(), 3u);
}

TEST_F(KelpView, RawColumnsFallBackToDefaults) {
  auto v = make(kelp::V_listed, {1, 2});
  kelp::_KELP_row const* row_out = nullptr;
  bool error = true;
  double x = 0;

  // Row 2 stores 10.0 * 2 in "b", and row_out is set to the table's own row object, as the address
  // check shows.
  v.get_raw_col(position(info_id, 2), 2, row_out, error).as<double>()->get(x);
  EXPECT_FALSE(error);
  EXPECT_EQ(x, 20.0);
  EXPECT_EQ(row_out, &info->get_row(2, error));

  v.get_raw_col(position(info_id, 2), 1, row_out, error).as<double>()->get(x);
  EXPECT_FALSE(error);  // the default answered
  EXPECT_EQ(x, 1.5);

  EXPECT_TRUE(v.get_raw_col(position(info_id, 1), 2, row_out, error).empty());
  EXPECT_TRUE(error);  // no value and no default
  // Row 3 does store "a", and "a" has a default too, but the row is not in the list, so neither
  // may be returned.
  EXPECT_TRUE(v.get_raw_col(position(info_id, 3), 1, row_out, error).empty());
  EXPECT_TRUE(error);  // invisible row

  struct print_case {
    unsigned long long row, col;
    bool printed;
    std::string text;
  };
  for (auto const& c : std::vector<print_case>{{2, 2, true, "20"}, {2, 1, true, "1.5"}, {1, 2, false, ""},
                                               {3, 1, false, ""}}) {
    std::ostringstream out;
    // The flag starts with the wrong answer, so print_col has to set it in both directions.
    bool printed = !c.printed;
    v.print_col(out, position(info_id, c.row), c.col, printed);
    EXPECT_EQ(printed, c.printed) << c.row << ',' << c.col;
    EXPECT_EQ(out.str(), c.text) << c.row << ',' << c.col;
  }
}

TEST_F(KelpView, PrintColHandsContextAndRowToTheColumn) {
  // The row has two columns, and that count is what the probe prints after the colon. It becomes
  // row 6, after the fixture's five.
  std::vector<std::pair<std::string, _KELP_col>> row{{"probe", _KELP_col(context_probe())}, {"a", dcol(2.0)}};
  auto v = make(kelp::V_writable);
  ASSERT_TRUE(v.insert(row));
  // The id of "probe" comes from the table, since the view was made before the column existed.
  kelp::colinfo ci;
  info->get_colinfo("probe", ci);
  // The view's column snapshot predates the column, but rows still reach it.
  std::ostringstream out;
  bool printed = false;
  v.print_col(out, position(info_id, 6), std::get<1>(ci), printed);
  EXPECT_TRUE(printed);
  EXPECT_EQ(out.str(), "node:2");
}

// A view whose look-up reports success with a handle holding no column.
class hollow_view : public _KELP_standardview {
 public:
  using _KELP_standardview::_KELP_standardview;
  // The arguments are ignored and row is left unset. Error is false although the handle is empty,
  // a pairing meant to show that the flag alone is not enough.
  kelp::_KELP_col const& get_raw_col(position const&, unsigned long long const&, kelp::_KELP_row const*&,
                                     bool& error) const override {
    error = false;
    return kelp::___empty_col_return;
  }
};

TEST_F(KelpView, PrintColWithoutAColumnPrintsNothing) {
  hollow_view v(info_id, info, context, kelp::V_writable);
  std::ostringstream out;
  bool printed = true;
  v.print_col(out, position(info_id, 1), 1, printed);
  // print_col must also look at the handle itself before printing, and it must set the flag to
  // false when there is no column behind it.
  EXPECT_FALSE(printed);
  EXPECT_EQ(out.str(), "");
}

TEST_F(KelpView, ColumnsByNameAndId) {
  auto v = make(kelp::V_listed);
  EXPECT_TRUE(v.has_col("b"));
  EXPECT_FALSE(v.has_col("zz"));
  // A column position pairs the table id with the column id, and an unknown name gives
  // null_position.
  EXPECT_EQ(v.get_col_id("c"), position(info_id, 3));
  EXPECT_EQ(v.get_col_id("zz"), kelp::null_position);
  EXPECT_EQ(v.get_col_name(2), "b");
  EXPECT_EQ(v.get_col_name(9), "");
  EXPECT_EQ(v.get_coltype("a"), typeid(double));
  kelp::colinfo ci;
  EXPECT_EQ(v.get_colinfo("zz", ci), typeid(void));
  // An unknown name also overwrites the output with a cleared entry, so no data from an earlier
  // look-up remains in it.
  EXPECT_EQ(ci, kelp::colinfo(false, 0, _KELP_colflags(false, false)));
}

TEST_F(KelpView, CopiesAreIndependent) {
  auto v = make(kelp::V_readonly, {1, 2});
  std::unique_ptr<kelp::view> copy(v.new_copy());
  copy->rm_visible({1});
  EXPECT_EQ(visible_rows(*copy), ids{2});
  EXPECT_EQ(visible_rows(v), (ids{1, 2}));
  // release gives up the pointer's ownership first, so the copy is destroyed once, by the view's
  // own function. Until then the unique_ptr would have deleted it.
  v.destroy_copy(copy.release());
}

TEST_F(KelpView, DatabaseViewsByKind) {
  // Each pair is a table id and a row id. The rows are out of order and table 99 does not exist,
  // so the entry for it has no effect and "search info" is left with rows 2 and 4.
  std::vector<std::pair<unsigned, unsigned long long>> rows{{info_id, 4}, {99, 1}, {info_id, 2}};
  kelp::viewdbase listed(db, 3u, context, rows, kelp::V_listed);
  kelp::viewdbase readonly(db, 3u, context, rows, kelp::V_readonly);
  // The table is added after both database views were built. The listed one keeps to the tables it
  // knew, while the read-only one finds the new table when asked for it.
  auto point_id = db.add_table("point");
  zeph::dbt_row row;
  row.add<bool>("feasible", true);
  unsigned long long id = 0;
  db.table(point_id)->insert(row, id);

  ASSERT_NE(listed.get_view("search info"), nullptr);
  EXPECT_EQ(visible_rows(*listed.get_view("search info")), (ids{2, 4}));
  EXPECT_EQ(listed.get_view("point"), nullptr);  // added after the database view
  EXPECT_EQ(listed.get_view("none"), nullptr);
  EXPECT_EQ(listed.get_view(nullptr), nullptr);

  auto* later = readonly.get_view("point");
  ASSERT_NE(later, nullptr);
  EXPECT_EQ(visible_rows(*later), ids{id});
  // Asking again returns the same view object, so a pointer obtained earlier stays the one in use.
  EXPECT_EQ(readonly.get_view("point"), later);
  EXPECT_EQ(readonly.get_view("none"), nullptr);
  EXPECT_EQ(visible_rows(*readonly.get_view("search info")), (ids{2, 4}));
}

}  // namespace

namespace {

TEST_F(KelpView, RemovingRowsWhileWalkingAWritableView) {
  auto v = make(kelp::V_writable);
  ids seen;
  for (auto it = v.rows_begin(); it != v.rows_end(); ++it) {
    seen.push_back(it.pos().second);
    // The row under the iterator is removed before the loop steps on, so the step must work from
    // the id of a row that no longer exists. Rows 1, 3 and 5 go, and the walk still visits all
    // five.
    if (it.pos().second % 2 == 1) {
      EXPECT_TRUE(v.remove(it.pos()));
    }
  }
  EXPECT_EQ(seen, (ids{1, 2, 3, 4, 5}));
  EXPECT_EQ(visible_rows(v), (ids{2, 4}));
}

TEST_F(KelpView, AViewNeedsATable) {
  // The null table is refused in the constructor, so no view exists whose later calls would have
  // to check for it.
  EXPECT_THROW(_KELP_standardview(7, nullptr, context, kelp::V_writable), zeph::api_exception);
}

}  // namespace
