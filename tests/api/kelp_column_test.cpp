// Typed kelp columns, type-erased values, column handles and rows under
// construction.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <vector>

#include "api/delta_column.hpp"
#include "api/kelp_delta_action.hpp"
#include "api/kelp_dbt_row.hpp"
#include "api/kelp_value.hpp"
#include "api/kelp_row.hpp"

namespace {

using kelp::_KELP_alltype;
using kelp::_KELP_alltype_base;
using kelp::typed_col;

template <class T>
std::unique_ptr<_KELP_alltype_base> erased(T const& v) {
  return std::make_unique<_KELP_alltype<T>>(new T(v));
}

template <class T>
std::string printed(T const& v) {
  std::ostringstream out;
  typed_col<T>(v).print_contents(out);
  return out.str();
}

// Every access path of a constant column hands out the held value, also after
// the column was copied through the polymorphic root.
template <class T>
void expect_constant_column(T const& v) {
  typed_col<T> original(v);
  std::unique_ptr<kelp::__KELP_colbase> copy(original.new_copy());
  auto const* col = dynamic_cast<kelp::_KELP_stdcol<T> const*>(copy.get());
  ASSERT_NE(col, nullptr);
  EXPECT_EQ(col->return_type_id(), typeid(T));

  T got{}, def{};
  col->get(got);
  col->def(def);
  EXPECT_EQ(got, v);
  EXPECT_EQ(def, v);
  T const* p = nullptr;
  col->get_ptr(p);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(*p, v);

  T* owned = nullptr;
  col->def_copy(owned);
  std::unique_ptr<T> owned_guard(owned);
  EXPECT_EQ(*owned, v);

  _KELP_alltype_base* wrapped = nullptr;
  col->get_copy(wrapped);
  std::unique_ptr<_KELP_alltype_base> guard(wrapped);
  EXPECT_EQ(wrapped->get_type(), typeid(T));
  EXPECT_TRUE(*wrapped == *erased(v));
}

TEST(KelpColumn, ConstantColumnsHandOutTheirValue) {
  expect_constant_column(2.5);
  expect_constant_column(true);
  expect_constant_column(7u);
  expect_constant_column(std::vector<double>{1.0, 2.5});
  expect_constant_column(std::vector<double>{});
}

TEST(KelpColumn, PrintsValuesWithTheStreamsOwnInsertion) {
  EXPECT_EQ(printed(2.5), "2.5");
  EXPECT_EQ(printed(7u), "7");
  EXPECT_EQ(printed(true), "1");
  EXPECT_EQ(printed(std::vector<double>{1.0, 2.5}), "1,2.5");
  EXPECT_EQ(printed(std::vector<double>{}), "");
  EXPECT_EQ(printed(std::vector<bool>{true, false}), "1,0");
}

TEST(KelpColumn, ErasedValuesCompareOnlyWithinOneType) {
  auto t = erased(true);
  EXPECT_TRUE(*t == *erased(true));
  EXPECT_FALSE(*t != *erased(true));
  EXPECT_TRUE(*t != *erased(false));
  EXPECT_FALSE(*t == *erased(false));
  // Another type has no answer: neither equal nor different.
  EXPECT_FALSE(*t == *erased(1u));
  EXPECT_FALSE(*t != *erased(1u));

  auto v = erased(std::vector<double>{1.0, 2.0});
  EXPECT_TRUE(*v == *erased(std::vector<double>{1.0, 2.0}));
  EXPECT_TRUE(*v != *erased(std::vector<double>{1.0}));
  EXPECT_TRUE(*v != *erased(std::vector<double>{1.0, 3.0}));
}

// A computed column implements only get/def; the copies go through them.
class doubling_col : public kelp::_KELP_colbase<double> {
 public:
  explicit doubling_col(double x) : x_(x) {}
  kelp::__KELP_colbase* new_copy() const override { return new doubling_col(x_); }
  void setcontext(kelp::_KELP_context const*, kelp::_KELP_row const*) override {}
  void get(double& out) const override { out = 2 * x_; }
  void def(double& out) const override { out = -x_; }
  void get_ptr(double const*& out) const override { out = nullptr; }

 private:
  double x_;
};

TEST(KelpColumn, ComputedColumnCopiesAreFilledThroughGetAndDef) {
  doubling_col col(1.5);
  double* got = nullptr;
  col.get_copy(got);
  std::unique_ptr<double> g1(got);
  EXPECT_EQ(*got, 3.0);

  _KELP_alltype_base* def = nullptr;
  col.def_copy(def);
  std::unique_ptr<_KELP_alltype_base> g2(def);
  EXPECT_TRUE(*def == *erased(-1.5));

  std::ostringstream out;
  col.print_contents(out);
  EXPECT_EQ(out.str(), "");
}

// A column small enough lives in the handle itself, others on the heap: a
// number, a string, an interval and a computed column go through copies,
// moves and assignments between handles of each kind, and every handle
// reads what it was given, in a column of its own.
TEST(KelpColumn, HandleCopiesAndMovesKeepTheirColumn) {
  auto text = [](kelp::_KELP_col const& c) {
    std::ostringstream out;
    std::unique_ptr<kelp::__KELP_colbase> copy(c.get()->new_copy());
    copy->print_contents(out);
    double v = 0;
    if (auto const* d = c.as<double>()) d->get(v);
    return out.str() + "|" + std::to_string(v);
  };
  std::vector<kelp::_KELP_col> const samples{
      kelp::_KELP_col(typed_col<double>(2.5)), kelp::_KELP_col(typed_col<std::string>("a longer text than sixteen")),
      kelp::_KELP_col(typed_col<zeph::interval>(zeph::interval(1, 2))), kelp::_KELP_col(doubling_col(4.0)),
      // A zero value beside the column's own bookkeeping, and a small column
      // handed over on the heap, whose copies the handles may keep in place.
      kelp::_KELP_col(typed_col<double>(0.0)),
      kelp::_KELP_col(std::unique_ptr<kelp::__KELP_colbase>(new typed_col<double>(-1.0))),
      // Columns made where the handle keeps them: in place, and on the heap.
      kelp::_KELP_col::made<typed_col<double>>(3.5),
      kelp::_KELP_col::made<typed_col<std::string>>("made on the heap, too long for the room")};
  for (kelp::_KELP_col const& a : samples) {
    for (kelp::_KELP_col const& b : samples) {
      kelp::_KELP_col copy(a);
      ASSERT_FALSE(copy.empty());
      EXPECT_NE(copy.get(), a.get());
      EXPECT_EQ(text(copy), text(a));
      kelp::_KELP_col moved(std::move(copy));
      EXPECT_TRUE(copy.empty());
      EXPECT_EQ(text(moved), text(a));
      kelp::_KELP_col target(b);
      target = moved;
      EXPECT_EQ(text(target), text(a));
      EXPECT_NE(target.get(), moved.get());
      kelp::_KELP_col other(b);
      other = std::move(target);
      EXPECT_TRUE(target.empty());
      EXPECT_EQ(text(other), text(a));
      auto const& self = other;
      other = self;
      EXPECT_EQ(text(other), text(a));
      other = kelp::_KELP_col();
      EXPECT_TRUE(other.empty());
    }
  }
  kelp::_KELP_col b(samples[0]);
  EXPECT_EQ(b.as<bool>(), nullptr);
  kelp::_KELP_col none;
  kelp::_KELP_col none_copy(none);
  EXPECT_TRUE(none_copy.empty());
  b = none;
  EXPECT_TRUE(b.empty());
}

// Rows keep their values in cells, the data model passes them in handles:
// each copies (deeply) and moves into the other, and a cell is a handle less
// its virtual table pointer.
TEST(KelpColumn, HandlesAndCellsCopyAndMoveIntoEachOther) {
  static_assert(sizeof(kelp::column_cell) == 2 * sizeof(void*));
  static_assert(sizeof(kelp::_KELP_col) == 3 * sizeof(void*));
  auto number = [](kelp::column_cell const& c) {
    double v = 0;
    c.as<double>()->get(v);
    return v;
  };
  for (kelp::_KELP_col const& sample :
       {kelp::_KELP_col::made<typed_col<double>>(2.5), kelp::_KELP_col(doubling_col(4.0))}) {
    kelp::_KELP_col handle(sample);
    kelp::column_cell cell;
    cell = handle;
    EXPECT_NE(cell.get(), handle.get());
    EXPECT_EQ(number(cell), number(sample));
    kelp::column_cell moved;
    moved = std::move(handle);
    EXPECT_TRUE(handle.empty());
    EXPECT_EQ(number(moved), number(sample));
    kelp::_KELP_col back(cell);
    EXPECT_NE(back.get(), cell.get());
    EXPECT_EQ(number(back), number(sample));
    kelp::_KELP_col taken(std::move(moved));
    EXPECT_TRUE(moved.empty());
    EXPECT_EQ(number(taken), number(sample));
  }
}

TEST(KelpColumn, RowUnderConstructionKeepsEveryEntryInOrder) {
  zeph::dbt_row row;
  row.add<double>("logvol", 1.0);
  row.add<double>("logvol", 2.0);
  row.add<bool>("feasible", true);
  ASSERT_EQ(row.columns.size(), 3u);
  std::vector<std::string> names;
  std::vector<std::string> values;
  for (auto const& spec : row.columns) {
    names.push_back(spec.name);
    std::ostringstream out;
    spec.column.get()->print_contents(out);
    values.push_back(out.str());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"logvol", "logvol", "feasible"}));
  EXPECT_EQ(values, (std::vector<std::string>{"1", "2", "1"}));
}

class named_delta : public zeph::delta_base {
 public:
  named_delta() : delta_base("change bounds") {}
  zeph::delta_base* new_copy() const override {
    ++copies;
    return new named_delta(*this);
  }
  bool apply(zeph::work_node&, zeph::undelta_base*&, unsigned long long const&) const override { return false; }
  bool operator==(zeph::delta_base const&) const override { return true; }
  bool operator!=(zeph::delta_base const&) const override { return false; }

  static inline int copies = 0;
};

// A change of the box may name every node of a large graph: the row copies
// it once, however its column is handed on.
TEST(KelpColumn, RowCopiesADeltaOnce) {
  zeph::delta const d{named_delta()};
  zeph::dbt_row row;
  named_delta::copies = 0;
  row.add("delta", d);
  EXPECT_EQ(named_delta::copies, 1);
  zeph::dbt_row moved(std::move(row));
  EXPECT_EQ(named_delta::copies, 1);
  zeph::delta const* held = nullptr;
  ASSERT_EQ(moved.columns.size(), 1u);
  moved.columns.front().column.as<zeph::delta>()->get_ptr(held);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ((*held)->action(), "change bounds");
  EXPECT_NE(held->get(), d.get());
}

TEST(KelpColumn, DeltaActionReadsTheRowsDeltaOrNothing) {
  kelp::_KELP_row row;
  row.columns[4] = kelp::_KELP_col(typed_col<zeph::delta>(zeph::delta(named_delta())));
  row.columns[5] = kelp::_KELP_col(typed_col<zeph::delta>(zeph::delta()));
  row.columns[6] = kelp::_KELP_col(typed_col<double>(1.0));

  EXPECT_EQ(zeph::delta_get_action(4, &row)(), "change bounds");
  EXPECT_EQ(zeph::delta_get_action(4, &row).def(), "change bounds");
  for (unsigned long long col : {5ull, 6ull, 7ull}) EXPECT_EQ(zeph::delta_get_action(col, &row)(), "") << col;
  EXPECT_EQ(zeph::delta_get_action(4, nullptr)(), "");
}

}  // namespace

namespace {

TEST(KelpColumn, IntervalValuesCompareEmptyAsEqual) {
  using zeph::interval;
  auto empty = erased(interval::empty());
  EXPECT_TRUE(*empty == *erased(interval::empty()));
  EXPECT_FALSE(*empty != *erased(interval::empty()));
  EXPECT_TRUE(*empty != *erased(interval(1.0, 2.0)));
  EXPECT_TRUE(*erased(interval(1.0, 2.0)) == *erased(interval(1.0, 2.0)));
  EXPECT_TRUE(*erased(interval(1.0, 2.0)) != *erased(interval(1.0, 3.0)));
  // Vectors compare their elements by the same rule.
  auto v = erased(std::vector<interval>{interval::empty(), interval(0.0, 1.0)});
  EXPECT_TRUE(*v == *erased(std::vector<interval>{interval::empty(), interval(0.0, 1.0)}));
}

}  // namespace
