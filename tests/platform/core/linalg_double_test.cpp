/*
 * Checks sparse vectors and matrices of doubles, and the matrix-vector product, on cases where
 * stored zeros, sizes and the dense flag matter. Vectors are built by writing entries through the
 * index operator, and the results are judged by their stored indices and values as well as by what
 * they read as. A stored zero counts as an entry, so two vectors with equal values can still
 * differ in pattern. Failed size checks arrive as exceptions whose condition and place are
 * compared as text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "api/linalg_matvec.hpp"
#include "api/sparse_matrix.hpp"
#include "api/sparse_vector.hpp"
#include "tests/support/printed.hpp"

using linalg::matrix;
using dvec = linalg::sparse_vector<double>;
using zeph::testing::printed;

namespace {

// Each listed pair is stored, even when its value is 0.0, which lets tests set up explicit zeros.
dvec entries(int size, std::vector<std::pair<int, double>> const& stored) {
  dvec v(size);
  for (auto [i, x] : stored) v[i] = x;
  return v;
}

}  // namespace

TEST(SparseVectorDouble, WritableAccessGrowsConstAccessRefuses) {
  dvec v(4);
  (void)v[9];  // taking the proxy alone makes room
  EXPECT_EQ(v.size(), 10);
  EXPECT_EQ(v.nnz(), 0);

  // A const vector cannot grow, so index 9 with size 4 fails its check and the size stays 4.
  const dvec w(4);
  try {
    (void)w[9];
    ADD_FAILURE() << "no assertion";
  } catch (mtl::assertion const& e) {
    EXPECT_EQ(e.condition(), "i < this->size()");
    EXPECT_EQ(e.where(), "compressed1D::operator[]");
  }
  EXPECT_EQ(w.size(), 4);
}

TEST(SparseVectorDouble, SumTakesTheLargerSizeAndKeepsCancellations) {
  double const nan = std::numeric_limits<double>::quiet_NaN();
  dvec a = entries(3, {{0, 1.0}, {1, 0.0}, {2, nan}});
  dvec b = entries(5, {{0, -1.0}, {3, 2.0}, {4, 0.0}});
  dvec s = a + b;
  EXPECT_EQ(s.size(), 5);
  EXPECT_EQ(s.indices(), (std::vector<int>{0, 2, 3}));  // 1 + (-1) stays, 0 + 0 and a stored 0 beyond do not
  EXPECT_EQ(s[0], 0.0);
  // NaN is unequal to itself, so an equality check could not pass here.
  EXPECT_TRUE(std::isnan(s[2]));
  EXPECT_EQ(s[3], 2.0);
  EXPECT_FALSE(s.dense);
}

TEST(SparseVectorDouble, ScalingByZeroKeepsThePattern) {
  dvec v = entries(6, {{1, 3.0}, {5, -2.0}});
  // The flag is set on the operand to show that the product does not inherit it.
  v.dense = true;
  dvec z = 0.0 * v;
  EXPECT_EQ(z.size(), 6);
  EXPECT_EQ(z.indices(), v.indices());
  EXPECT_EQ(z.values(), (std::vector<double>{0.0, 0.0}));
  EXPECT_FALSE(z.dense);
}

TEST(SparseVectorDouble, AssignmentIsDeepAndTakesTheFlag) {
  dvec source = entries(3, {{2, 1.5}});
  source.dense = true;
  dvec target = entries(7, {{6, 1.0}});
  // The target shrinks from 7 to 3 and loses its entry at 6, which would now lie out of range.
  target = source;
  EXPECT_EQ(target.size(), 3);
  EXPECT_TRUE(target.dense);
  target[0] = 4.0;
  EXPECT_EQ(source.nnz(), 1);
  dvec const& alias = target;
  // This is self-assignment, and it must not clear the entries before copying them.
  target = alias;
  EXPECT_EQ(target.nnz(), 2);
}

TEST(SparseVectorDouble, PrintsSparseDenseAndZeroForms) {
  dvec v = entries(5, {{0, 1.5}, {4, -2.0}});
  EXPECT_EQ(printed(v), "[(0):1.5,(4):-2]");
  v.dense = true;
  EXPECT_EQ(printed(v), "[1.5,0,0,0,-2]");
  dvec none(3);
  EXPECT_EQ(printed(none), "[ Zero ]");
  none.dense = true;
  EXPECT_EQ(printed(none), "[0,0,0]");
  EXPECT_EQ(printed(dvec()), "[ Zero ]");
  EXPECT_EQ(printed(entries(2, {{1, 0.0}})), "[(1):0]");  // stored zeros show
}

TEST(MatrixDouble, AssignmentCopiesEveryEntryAndTheDimensions) {
  matrix<double> m(2, 3);
  // This zero is stored on purpose, so the copy has to cope with an explicit zero entry.
  m(1, 2) = 0.0;
  m(0, 0) = 5.0;
  m.dense = true;
  matrix<double> copy(7, 7);
  copy(6, 6) = 1.0;
  copy = m;
  EXPECT_EQ(copy.nrows(), 2);
  EXPECT_EQ(copy.ncols(), 3);
  EXPECT_TRUE(copy == m);
  EXPECT_TRUE(copy.dense);
  copy(0, 1) = 2.0;
  EXPECT_FALSE(copy == m);
}

TEST(MatrixDouble, MatvecClearsYThenChecksSizesThenAdds) {
  matrix<double> A(2, 3);
  A(0, 0) = 1.0;
  A(0, 2) = 2.0;
  A(1, 1) = -1.0;
  std::vector<double> x{1.0, 2.0, 3.0};
  std::vector<double> y{7.0, 8.0, 9.0};  // longer than needed: the tail is cleared
  linalg::linalg_matvec(A, x, y);
  // Row 0 gives 1 * 1 + 2 * 3 = 7 and row 1 gives -1 * 2 = -2. The old 7 and 8 are gone, so the
  // product is added to zeros.
  EXPECT_EQ(y, (std::vector<double>{7.0, -2.0, 0.0}));

  double const inf = std::numeric_limits<double>::infinity();
  std::vector<double> poisoned{inf, 1.0};
  linalg::linalg_matvec(A, x, poisoned);
  EXPECT_TRUE(std::isnan(poisoned[0]));  // inf * 0 is NaN and stays so
  EXPECT_EQ(poisoned[1], -2.0);

  struct bad_case {
    std::size_t x_size, y_size;
    std::string condition;
  };
  // A has 2 rows and 3 columns, so a y of size 1 breaks the first condition and an x of size 2 the
  // second.
  for (bad_case const& c : {bad_case{3, 1, "A.nrows() <= zz.size()"},
                            bad_case{2, 2, "A.ncols() <= xx.size()"}}) {
    std::vector<double> xs(c.x_size, 1.0), ys(c.y_size, 5.0);
    try {
      linalg::linalg_matvec(A, xs, ys);
      ADD_FAILURE() << "no assertion for " << c.condition;
    } catch (mtl::assertion const& e) {
      EXPECT_EQ(e.condition(), c.condition);
      EXPECT_EQ(e.where(), "mtl::mult()");
    }
    // A caller that catches the exception finds y already zeroed, not with its old values of 5.
    EXPECT_EQ(ys, std::vector<double>(c.y_size, 0.0)) << "cleared before the check";
  }
}
