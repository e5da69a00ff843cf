/*
 * Checks sparse_vector, mostly with interval entries: element access, sums, products, copies,
 * equality, printing and adding in place. Access depends on constness: the const operator[]
 * refuses an index beyond the length, while the writable one grows the vector to include it.
 * Equality compares values over the whole length and ignores whether a zero is stored, so tests
 * that care about stored entries look at indices() or nnz() instead.
 */
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>

#include "api/sparse_vector.hpp"
#include "tests/support/mpfr_real.hpp"

using linalg::sparse_vector;
using zeph::interval;
using ivec = sparse_vector<interval>;

namespace {

::testing::AssertionResult same(const interval& a, const interval& b) {
  // Reports both intervals' bounds on failure, which a bare boolean check would not show.
  if (linalg::element<interval>::same(a, b)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "[" << a.inf() << "," << a.sup() << "] vs [" << b.inf() << "," << b.sup() << "]";
}

ivec length3_with_entry_at_1() {
  ivec v(3);
  v[1] = interval(2, 3);
  return v;
}

}  // namespace

TEST(SparseVector, ConstReadGivesZeroForAbsentEntriesAndRefusesBeyondTheLength) {
  // The const matters: on a writable vector v[3] would extend the length to 4 instead of throwing.
  const ivec v = length3_with_entry_at_1();
  EXPECT_TRUE(same(v[0], interval(0, 0)));
  EXPECT_TRUE(same(v[1], interval(2, 3)));
  EXPECT_TRUE(same(v[2], interval(0, 0)));
  for (int bad : {3, -1}) {
    try {
      (void)v[bad];
      ADD_FAILURE() << "no assertion at " << bad;
    } catch (const linalg::assertion& e) {
      EXPECT_EQ(e.where(), "compressed1D::operator[]");
      // The exception carries the text of the check that failed: -1 fails the lower one, 3 the
      // upper one.
      EXPECT_EQ(e.condition(), bad < 0 ? "i >= 0" : "i < this->size()");
      EXPECT_EQ(e.type(), zeph::api_data_error);
    }
  }
}

TEST(SparseVector, WritingGrowsTheLengthAndStoresZerosToo) {
  ivec v = length3_with_entry_at_1();
  // Index 5 lies beyond length 3, so the length becomes 6; indices 2 to 4 stay absent and read as
  // zero.
  v[5] = interval(1, 1);
  EXPECT_EQ(v.size(), 6);
  v[0] = interval(0, 0);
  EXPECT_EQ(v.indices(), (std::vector<int>{0, 1, 5}));
  v[1] = interval(4, 4);  // overwrites
  EXPECT_EQ(v.nnz(), 3);
  // The length becomes 8 but nnz() stays 3: growing the vector and storing an entry are separate
  // effects.
  interval read = v[7];  // reading through the writable access also grows
  EXPECT_TRUE(same(read, interval(0, 0)));
  EXPECT_EQ(v.size(), 8);
  EXPECT_EQ(v.nnz(), 3);
  v[2] = v[1];  // copies the value, not the proxy
  EXPECT_TRUE(same(v[2], interval(4, 4)));
}

TEST(SparseVector, SumKeepsEntriesWhereEitherOperandIsNonZero) {
  ivec a(2), b(4);
  a[0] = interval(1, 1);
  b[0] = interval(-1, -1);        // cancels: stored as [0, 0]
  a[1] = interval(0, 0);          // both zero at 1: nothing stored
  b[2] = interval(0, 0);          // zero beyond the shorter: dropped
  b[3] = interval(2, 5);          // carried over
  // The operands decide what is stored, not the result: index 0 stays although [1, 1] + [-1, -1]
  // gives [0, 0]. The length is that of the longer operand.
  ivec s = a + b;
  EXPECT_EQ(s.size(), 4);
  EXPECT_EQ(s.indices(), (std::vector<int>{0, 3}));
  EXPECT_TRUE(same(s[0], interval(0, 0)));
  EXPECT_TRUE(same(s[3], interval(2, 5)));
  EXPECT_TRUE(b + a == s);

  // Adding in place must also extend a from length 2 to 4, or the entry at 3 would have no room.
  a += b;
  EXPECT_TRUE(a == s);
}

TEST(SparseVector, ProductKeepsEveryStoredIndex) {
  ivec v(4);
  v[1] = interval(2, 3);
  v[3] = interval(-1, 1);
  // Unlike the sum, scaling drops nothing: both indices remain stored although their values become
  // [0, 0].
  ivec z = interval(0, 0) * v;
  EXPECT_EQ(z.size(), 4);
  EXPECT_EQ(z.indices(), (std::vector<int>{1, 3}));
  EXPECT_TRUE(same(z[1], interval(0, 0)));
  v *= interval(2, 2);
  EXPECT_TRUE(same(v[1], interval(4, 6)));
  EXPECT_TRUE(same(v[3], interval(-2, 2)));
}

// The vector operations must keep the interval enclosure property entry by
// entry: sampled real sums and products lie in the computed entries.
TEST(SparseVector, ArithmeticEnclosesSampledPoints) {
  std::mt19937_64 rng(7);
  using namespace zeph::test;
  for (int round = 0; round < 200; ++round) {
    // With lengths 3 and 5, indices 3 and 4 exist in b alone, so the sum is also tested past the
    // end of a.
    ivec a(3), b(5);
    a[round % 3] = random_interval(rng);
    b[round % 5] = random_interval(rng);
    b[4] = random_interval(rng);
    const interval x = random_interval(rng);
    const ivec sum = a + b;
    const ivec scaled = x * b;
    for (int i = 0; i < 5; ++i) {
      // a is writable, so reading a[3] would lengthen it; the guard supplies the zero that an
      // absent entry stands for.
      const interval ai = i < 3 ? a[i] : interval(0, 0);
      // The reference sum is formed in mpfr_real, since a plain double sum would bring in rounding
      // of its own.
      for (double p : sample_points(ai, 2, rng))
        for (double q : sample_points(b[i], 2, rng))
          EXPECT_TRUE(encloses(sum[i], mpfr_real(p) + mpfr_real(q))) << i;
      for (double t : sample_points(x, 2, rng))
        for (double q : sample_points(b[i], 2, rng))
          EXPECT_TRUE(encloses(scaled[i], mpfr_real(t) * mpfr_real(q))) << i;
    }
  }
}

TEST(SparseVector, CopiesAreIndependent) {
  ivec source = length3_with_entry_at_1();
  ivec copy(source);
  copy[1] = interval(9, 9);
  copy[2] = interval(1, 1);
  // Comparing with a newly built vector reveals a leak from either write to the copy: the
  // overwritten index 1 or the added index 2.
  EXPECT_TRUE(source == length3_with_entry_at_1());
  copy = source;
  EXPECT_TRUE(copy == source);
  const ivec& alias = copy;
  copy = alias;
  EXPECT_TRUE(copy == source);
}

TEST(SparseVector, EqualityComparesDenseViews) {
  sparse_vector<double> a(3), b(3);
  a[1] = 0.0;  // a stored zero equals a missing entry
  EXPECT_TRUE(a == b);
  b[2] = 1.0;
  EXPECT_FALSE(a == b);
  EXPECT_FALSE(sparse_vector<double>(3) == sparse_vector<double>(4));
}

TEST(SparseVector, PrintsSparseDenseAndZeroForms) {
  const struct {
    int length;
    bool dense;
    std::string text;
  } cases[] = {
      {0, false, "[ Zero ]"},
      {5, false, "[(0):1.5,(4):-2]"},
      {5, true, "[1.5,0,0,0,-2]"},
  };
  for (const auto& c : cases) {
    sparse_vector<double> v(c.length);
    // Writing v[4] would grow an empty vector to length 5, so the case of length 0 must skip the
    // writes.
    if (c.length) {
      // The higher index is written first, yet the text must list index 0 first.
      v[4] = -2;
      v[0] = 1.5;
    }
    v.dense = c.dense;
    std::ostringstream os;
    os << v;
    EXPECT_EQ(os.str(), c.text);
  }
  std::ostringstream os;
  os << sparse_vector<double>(2) << (0.0 * sparse_vector<double>(2));
  EXPECT_EQ(os.str(), "[ Zero ][ Zero ]");
}

// Adding in place gives the values a fresh merge gives, whatever the order
// the entries come in (beyond the last one, among them, before them), over
// different lengths and with zeros that must not become entries.
TEST(SparseVector, AddMappedEqualsTheMerge) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> index(0, 40), length(1, 41), coin(0, 3);
  std::uniform_real_distribution<double> value(-2, 2);
  const auto scale = [](const interval& e) { return interval(-1.5) * e; };
  const auto identity = [](const interval& e) { return e; };
  for (int round = 0; round < 200; ++round) {
    // acc is kept through five additions, so later parts meet entries left by earlier ones.
    ivec acc(length(rng));
    for (int part = 0; part < 5; ++part) {
      ivec w(length(rng));
      for (int k = 0; k < 6; ++k) {
        // The remainder keeps i inside w; a larger index would grow w past the length drawn for
        // it.
        const int i = index(rng) % w.size();
        const double a = value(rng);
        w[i] = coin(rng) == 0 ? interval(0.0) : interval(a, a + 0.25);
      }
      // The expected result must be computed first, because add_mapped changes acc.
      const ivec expected = linalg::merged(acc, identity, w, scale, identity);
      acc.add_mapped(w, scale);
      // A length mismatch has to end the test here: expected is const, so reading past its end
      // below would throw.
      ASSERT_EQ(acc.size(), expected.size());
      for (int i = 0; i < acc.size(); ++i) EXPECT_TRUE(same(acc[i], expected[i])) << round << " " << i;
    }
  }
}
