/*
 * Checks linalg::matrix through its element access, its row storage, copies, equality and
 * printing. Writing m(r, c) stores an entry even for a zero, while reading leaves the stored
 * entries as they are. Equality goes by what is stored but printing goes by value, so a stored
 * zero makes two matrices differ and still prints as zero.
 */
#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "api/sparse_matrix.hpp"

using linalg::matrix;
using zeph::interval;

namespace {

template <class T>
std::string printed(const matrix<T>& m) {
  std::ostringstream os;
  os << m;
  return os.str();
}

// Row 2 is written before row 0, so the printing test also shows that entries come out in row
// order.
matrix<double> sparse3x3() {
  matrix<double> m(3, 3);
  m(2, 0) = -1;
  m(0, 2) = 1.5;
  return m;
}

}  // namespace

TEST(SparseMatrix, CopyIsDeepAndKeepsEveryStoredEntryAndTheFlag) {
  matrix<double> source = sparse3x3();
  source(1, 1) = 0.0;  // an explicit zero is an entry like any other
  source.dense = true;
  matrix<double> copy(source);
  EXPECT_EQ(copy.nnz(), 3);
  EXPECT_TRUE(copy == source);
  EXPECT_TRUE(copy.dense);
  copy(0, 0) = 7;
  // source is not const, so this read uses the writable access; the count of 3 on the next line
  // shows that reading stores nothing.
  EXPECT_EQ(source(0, 0), 0.0);
  EXPECT_EQ(source.nnz(), 3);

  matrix<double> assigned;
  assigned = source;
  EXPECT_TRUE(assigned == source);
  // Self-assignment through a reference: an assignment that cleared its target before reading
  // would lose the entries.
  const matrix<double>& alias = assigned;
  assigned = alias;
  EXPECT_TRUE(assigned == source);

  matrix<interval> empty(3, 4);
  matrix<interval> empty_copy(empty);
  EXPECT_EQ(empty_copy.nrows(), 3);
  EXPECT_EQ(empty_copy.ncols(), 4);
  EXPECT_EQ(empty_copy.nnz(), 0);
}

TEST(SparseMatrix, RowsKeepColumnsSorted) {
  matrix<int> m(2, 5);
  // Columns arrive as 4, 0, 2 with values 14, 10, 12 and must be stored as 0, 2, 4 with 10, 12,
  // 14.
  for (int c : {4, 0, 2}) m(1, c) = c + 10;
  m(0, 3) = 1;
  const auto& s = m.storage();
  EXPECT_EQ(s.row_end(0) - s.row_begin(0), 1);
  int expected = 0;
  for (int k = s.row_begin(1); k < s.row_end(1); ++k, expected += 2) {
    EXPECT_EQ(s.column(k), expected);
    EXPECT_EQ(s.value(k), expected + 10);
  }
}

// Entries written in any order read back like a dense array, rows stay sorted,
// and a copy equals its source.
TEST(SparseMatrix, AgreesWithADenseArrayUnderRandomWrites) {
  std::mt19937 rng(3);
  for (int round = 0; round < 50; ++round) {
    const int rows = 1 + static_cast<int>(rng() % 7), cols = 1 + static_cast<int>(rng() % 7);
    matrix<int> m(rows, cols);
    std::vector<int> dense(static_cast<std::size_t>(rows * cols), 0);
    for (int w = 0; w < 20; ++w) {
      const int r = static_cast<int>(rng() % rows), c = static_cast<int>(rng() % cols);
      // Values run from 1 to 100, so a lost write cannot pass for the 0 of an absent entry.
      const int v = 1 + static_cast<int>(rng() % 100);
      m(r, c) = v;
      dense[static_cast<std::size_t>(r * cols + c)] = v;
    }
    const auto& s = m.storage();
    for (int r = 0; r < rows; ++r) {
      // Strictly rising columns also rule out a cell stored twice after repeated writes.
      for (int k = s.row_begin(r); k + 1 < s.row_end(r); ++k)
        EXPECT_LT(s.column(k), s.column(k + 1));
      for (int c = 0; c < cols; ++c)
        EXPECT_EQ(static_cast<const matrix<int>&>(m)(r, c), dense[static_cast<std::size_t>(r * cols + c)]);
    }
    EXPECT_EQ(s.row_end(rows - 1), m.nnz());
    EXPECT_TRUE(matrix<int>(m) == m);
  }
}

TEST(SparseMatrix, AccessOutsideTheDimensionsIsRefused) {
  matrix<double> m(2, 2);
  EXPECT_THROW(m(2, 0) = 1.0, linalg::assertion);
  // The cast to const selects the reading access, which must check its indices as the writing one
  // does.
  EXPECT_THROW((void)static_cast<const matrix<double>&>(m)(0, -1), linalg::assertion);
  EXPECT_EQ(m.nnz(), 0);
}

TEST(SparseMatrix, EqualityIsStructural) {
  EXPECT_TRUE(matrix<double>(0, 5) == matrix<double>(0, 5));
  EXPECT_FALSE(matrix<double>(2, 5) == matrix<double>(5, 2));
  matrix<double> with_zero(2, 2), without(2, 2);
  with_zero(0, 1) = 0.0;
  EXPECT_FALSE(with_zero == without);
  matrix<double> nan(1, 1);
  // NaN differs from itself, so even an exact copy compares unequal; two empty intervals, below,
  // do compare equal.
  nan(0, 0) = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(nan == matrix<double>(nan));

  matrix<interval> a(1, 2), b(1, 2);
  a(0, 1) = interval::empty();
  b(0, 1) = interval::empty();
  EXPECT_TRUE(a == b);
  b(0, 1) = interval(1, 2);
  EXPECT_FALSE(a == b);
}

TEST(SparseMatrix, PrintsSparseDenseAndZeroForms) {
  matrix<double> m = sparse3x3();
  EXPECT_EQ(printed(m), "[(0,2):1.5,(2,0):-1]");
  m.dense = true;
  EXPECT_EQ(printed(m), "[[0,0,1.5],[0,0,0],[-1,0,0]]");

  matrix<double> zeros(3, 3);
  zeros(1, 1) = 0.0;
  EXPECT_EQ(printed(zeros), "[ Zero ]");
  matrix<interval> point_zero(2, 2);
  point_zero(0, 0) = interval(0, 0);
  EXPECT_EQ(printed(point_zero), "[ Zero ]");
  EXPECT_EQ(printed(matrix<int>(0, 0)), "[ Zero ]");
  EXPECT_EQ(printed(matrix<int>(3, 0)), "[ Zero ]");
  matrix<std::string> names(2, 2);
  names(1, 0) = "x";
  names(0, 0) = "";
  EXPECT_EQ(printed(names), "[(1,0):x]");
}
