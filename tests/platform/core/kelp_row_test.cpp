// A row's column values against a std::map of the same entries: random
// insertions, overwrites and removals (in the middle, at either end, of
// absent ids), copies and moves must leave the same ids in the same order
// with the same values, and every look-up must agree, for ids that all fit
// in 16 bits and for ids that take a row past them.

#include "api/kelp_row.hpp"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using kelp::_KELP_col;
using kelp::_KELP_row_columns;

// A value that lives in the handle (a number) or on the heap (a string).
_KELP_col column_of(int v) {
  if (v % 3 == 0) return _KELP_col(kelp::typed_col<std::string>("s" + std::to_string(v)));
  return _KELP_col(kelp::typed_col<double>(v));
}

std::string text_of(kelp::column_cell const& c) {
  if (c.empty()) return "empty";
  if (auto const* d = c.as<double>()) {
    double v = 0;
    d->get(v);
    return std::to_string(v);
  }
  std::string s;
  c.as<std::string>()->get(s);
  return s;
}

void expect_same(_KELP_row_columns const& row, std::map<unsigned long long, int> const& oracle,
                 std::vector<unsigned long long> const& ids, int step) {
  ASSERT_EQ(row.size(), oracle.size()) << "step " << step;
  ASSERT_EQ(row.empty(), oracle.empty());
  auto o = oracle.begin();
  for (auto const& [id, value] : row) {
    ASSERT_EQ(id, o->first) << "step " << step;
    ASSERT_EQ(text_of(value), text_of(column_of(o->second))) << "step " << step;
    ++o;
  }
  for (unsigned long long const id : ids) {
    auto const found = row.find(id);
    bool const held = oracle.count(id) == 1;
    ASSERT_EQ(found != row.end(), held) << "id " << id << ", step " << step;
    ASSERT_EQ(row.count(id), held ? 1u : 0u);
    if (held) {
      EXPECT_EQ(found->first, id);
      EXPECT_EQ(text_of(found->second), text_of(row.at(id)));
    } else {
      EXPECT_THROW(row.at(id), std::out_of_range);
    }
  }
}

// Random steps over ids drawn from ids.
void agree_with_a_map(std::vector<unsigned long long> const& ids) {
  std::mt19937 rng(7);
  _KELP_row_columns row;
  std::map<unsigned long long, int> oracle;
  for (int step = 0; step < 3000; ++step) {
    unsigned long long const id = ids[std::uniform_int_distribution<std::size_t>(0, ids.size() - 1)(rng)];
    int const what = std::uniform_int_distribution<int>(0, 9)(rng);
    if (what < 5) {
      row[id] = column_of(step);
      oracle[id] = step;
    } else if (what < 8) {
      EXPECT_EQ(row.erase(id), oracle.erase(id));
    } else if (what == 8) {
      _KELP_row_columns copy(row);
      row = _KELP_row_columns();
      row = copy;  // the copy's own values, deep
      copy[id] = column_of(-1);
    } else {
      _KELP_row_columns moved(std::move(row));
      row = std::move(moved);
    }
    expect_same(row, oracle, ids, step);
  }
}

TEST(KelpRowColumns, AgreeWithAMapThroughInsertionsRemovalsCopiesAndMoves) {
  std::vector<unsigned long long> narrow;
  for (unsigned long long id = 0; id < 40; ++id) narrow.push_back(id);
  std::vector<unsigned long long> wide(narrow.begin(), narrow.begin() + 30);
  for (unsigned long long const id : {65534ULL, 65535ULL, 65536ULL, 65537ULL, 1ULL << 20, 0xffffffffULL})
    wide.push_back(id);
  for (auto const& ids : {narrow, wide}) agree_with_a_map(ids);
}

TEST(KelpRowColumns, AnInsertedColumnStartsEmptyAndAnIdPast32BitsIsRefused) {
  _KELP_row_columns row;
  row.reserve(3);
  EXPECT_TRUE(row[5].empty());
  EXPECT_TRUE(row[2].empty());
  EXPECT_EQ(row.size(), 2u);
  EXPECT_EQ(row.begin()->first, 2u);
  EXPECT_THROW(row[1ULL << 32], std::out_of_range);
  EXPECT_EQ(row.size(), 2u);
  EXPECT_EQ(row.find(1ULL << 32), row.end());
  // An iterator stays with the values when the row moves, as a map's does.
  auto const second = row.find(5);
  _KELP_row_columns moved(std::move(row));
  EXPECT_EQ(second->first, 5u);
  EXPECT_TRUE(second->second.empty());
}

}  // namespace
