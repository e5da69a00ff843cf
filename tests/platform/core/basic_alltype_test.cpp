/*
 * Exercises a tagged value that holds one of seventeen kinds, from a scalar interval to a matrix
 * of strings. The tests construct values, read them through the typed accessors and compare either
 * the payload or the exact error text. Reads are not passive: the int and unsigned vector reads
 * convert the stored vector, and an empty vector takes on the element type asked for, so several
 * tests check kind() after a read. The later tests cover ownership, with self-assignment, deep
 * copies and the shared empty value.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "api/basic_alltype.hpp"

using namespace zeph;

namespace {

// The message of the api_exception that f raises, with its code checked.
std::string data_error_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const api_exception& e) {
    EXPECT_EQ(e.type(), api_data_error);
    return e.what();
  }
  // Reached only when f returned normally. An exception of another type is not caught here and
  // leaves the helper.
  ADD_FAILURE() << "no exception";
  return "";
}

// Builds the expected error text. The kinds start at -5, so adding 5 turns a kind into its
// position in the name table: the empty kind, 0, is found at position 5. In the cases below the
// prefix is "2" for the int and unsigned reads, which accept each other's kind, and "1" for the
// others.
std::string mismatch(const char* prefix, alltype_kind requested, alltype_kind held) {
  return std::string("api/basic_alltype/") + prefix + ": Basic alltype " +
         basic_alltype::__basic_alltype_name[requested + 5] + " requested, type was " +
         basic_alltype::__basic_alltype_name[held + 5];
}

linalg::matrix<interval> small_matrix() {
  linalg::matrix<interval> m(2, 3);
  m(0, 1) = interval(1, 2);
  m(1, 2) = interval(-1, 0);
  return m;
}

}  // namespace

// One value of every kind: construction tags it, and copying, moving and
// destroying each kind keeps the payload (the sanitizer run catches leaks and
// double frees of any kind).
TEST(BasicAlltype, EveryKindSurvivesCopyAndMove) {
  // The order of this list is part of the test: the value at position k must have kind k - 5, so
  // the first is an interval (-5) and the last a string matrix (11).
  const std::vector<basic_alltype> values = {
      interval(1, 2), 2.5, 3u, -4, true, basic_alltype(),
      std::vector<bool>{true}, std::vector<int>{1}, std::vector<unsigned>{2u},
      std::vector<double>{0.5}, std::vector<interval>{interval(0, 1)},
      std::vector<std::string>{"a"}, "text", linalg::matrix<double>(1, 1),
      linalg::matrix<int>(2, 2), small_matrix(), linalg::matrix<std::string>(1, 2)};
  ASSERT_EQ(values.size(), 17u);
  for (std::size_t k = 0; k < values.size(); ++k) {
    const int kind = static_cast<int>(k) - 5;
    EXPECT_EQ(values[k].kind(), kind);
    EXPECT_EQ(values[k].type_name(), basic_alltype::__basic_alltype_name[k]);
    basic_alltype copy(values[k]);
    // The source is inspected after the move on purpose: a moved-from value must become the empty
    // kind.
    basic_alltype moved(std::move(copy));
    EXPECT_EQ(moved.kind(), kind);
    EXPECT_TRUE(copy.empty());
    // Starting from an int makes the assignment replace a payload of another kind in nearly all
    // rounds.
    basic_alltype assigned = 7;
    assigned = moved;
    EXPECT_EQ(assigned.kind(), kind);
  }
  EXPECT_EQ(values[0].ni().inf(), 1);
  EXPECT_EQ(values[0].ni().sup(), 2);
  EXPECT_EQ(values[11].sv(), std::vector<std::string>{"a"});
  EXPECT_EQ(values[12].s(), "text");
  EXPECT_TRUE(values[15].im() == small_matrix());
}

TEST(BasicAlltype, SizesAreUnsignedAndMustFit32Bits) {
  std::size_t count = 12;
  basic_alltype v = count;
  EXPECT_EQ(v.kind(), alltype_unsigned);
  EXPECT_EQ(v.nu(), 12u);
  // 4294967296 is one more than the largest 32-bit unsigned value. The shift is done in
  // std::size_t because shifting a 32-bit operand by 32 would be undefined.
  std::size_t too_big = std::size_t(1) << 32;
  EXPECT_EQ(data_error_of([&] { basic_alltype w(too_big); }),
            "api/basic_alltype: 4294967296 out of range for unsigned integer");
  EXPECT_EQ(data_error_of([] { basic_alltype w(static_cast<const char*>(nullptr)); }),
            "api/basic_alltype: null string");
}

TEST(BasicAlltype, IntAndUnsignedScalarsConvertWhenTheyFit) {
  // 2147483647 is the largest int and still converts; 2147483648, tried below, is the first
  // unsigned value that must raise.
  EXPECT_EQ(basic_alltype(2147483647u).nn(), 2147483647);
  EXPECT_EQ(basic_alltype(0).nu(), 0u);
  EXPECT_EQ(basic_alltype(-3).nn(), -3);
  EXPECT_EQ(data_error_of([] { basic_alltype(2147483648u).nn(); }),
            "api/basic_alltype/nn() Unsigned integer out of range for signed integer");
  EXPECT_EQ(data_error_of([] { basic_alltype(-1).nu(); }),
            "api/basic_alltype/nu(): Signed integer out of range for unsigned integer");
}

TEST(BasicAlltype, KindMismatchNamesBothKinds) {
  // Each case pairs a read with the text it must raise. The empty value satisfies none of the
  // reads tried on it, and an empty int matrix is refused as a string matrix: taking the requested
  // element type is a privilege of empty vectors.
  const struct {
    std::function<void()> read;
    std::string message;
  } cases[] = {
      {[] { basic_alltype(3).nd(); }, mismatch("1", alltype_double, alltype_int)},
      {[] { basic_alltype(1.0).nn(); }, mismatch("2", alltype_int, alltype_double)},
      {[] { basic_alltype(true).nu(); }, mismatch("2", alltype_unsigned, alltype_bool)},
      {[] { basic_alltype().nb(); }, mismatch("1", alltype_bool, alltype_empty)},
      {[] { basic_alltype().ni(); }, mismatch("1", alltype_interval, alltype_empty)},
      {[] { basic_alltype().s(); }, mismatch("1", alltype_string, alltype_empty)},
      {[] { basic_alltype(std::vector<int>{1}).d(); },
       mismatch("1", alltype_double_vector, alltype_int_vector)},
      {[] { basic_alltype(std::vector<double>{1}).n(); },
       mismatch("2", alltype_int_vector, alltype_double_vector)},
      {[] { basic_alltype("x").u(); }, mismatch("2", alltype_unsigned_vector, alltype_string)},
      {[] { basic_alltype(2.0).i(); }, mismatch("1", alltype_interval_vector, alltype_double)},
      {[] { basic_alltype(small_matrix()).m(); },
       mismatch("1", alltype_double_matrix, alltype_interval_matrix)},
      {[] { basic_alltype(linalg::matrix<int>()).sm(); },
       mismatch("1", alltype_string_matrix, alltype_int_matrix)},
  };
  for (const auto& c : cases) EXPECT_EQ(data_error_of(c.read), c.message);
}

TEST(BasicAlltype, EmptyVectorTakesTheRequestedElementTypeAndKeepsIt) {
  // Each read changes the stored kind, and the vector stays open to another change as long as it
  // is empty.
  basic_alltype v = std::vector<int>{};
  EXPECT_TRUE(v.d().empty());
  EXPECT_EQ(v.kind(), alltype_double_vector);
  EXPECT_TRUE(v.n().empty());
  EXPECT_EQ(v.kind(), alltype_int_vector);
  EXPECT_TRUE(v.sv().empty());
  EXPECT_TRUE(v.b().empty());
  EXPECT_TRUE(v.i().empty());
  EXPECT_EQ(v.kind(), alltype_interval_vector);
  // A string is no vector, even an empty one.
  EXPECT_EQ(data_error_of([] { basic_alltype("").d(); }),
            mismatch("1", alltype_double_vector, alltype_string));
}

TEST(BasicAlltype, IntAndUnsignedVectorsConvertAndAreStoredSo) {
  basic_alltype v = std::vector<unsigned>{1, 2, 3};
  // The conversion happens in the stored vector itself, not in a temporary, so kind() changes with
  // it and u() has to convert back.
  EXPECT_EQ(v.n(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(v.kind(), alltype_int_vector);
  EXPECT_EQ(v.u(), (std::vector<unsigned>{1, 2, 3}));
  EXPECT_EQ(v.kind(), alltype_unsigned_vector);
}

TEST(BasicAlltype, VectorOutOfRangeLeavesTheValueAsItWas) {
  // The first element fits an int and the second does not, so the failure comes midway. The
  // conversion must be all or nothing: kind and both elements have to survive it.
  basic_alltype big = std::vector<unsigned>{1, 4294967295u};
  EXPECT_EQ(data_error_of([&] { big.n(); }),
            "api/basic_alltype/n() Unsigned integer out of range for signed integer");
  EXPECT_EQ(big.kind(), alltype_unsigned_vector);
  EXPECT_EQ(big.u(), (std::vector<unsigned>{1, 4294967295u}));

  basic_alltype negative = std::vector<int>{0, -1};
  EXPECT_EQ(data_error_of([&] { negative.u(); }),
            "api/basic_alltype/u(): Signed integer out of range for unsigned integer");
  EXPECT_EQ(negative.n(), (std::vector<int>{0, -1}));
}

TEST(BasicAlltype, AssigningFromItsOwnPayloadIsSafe) {
  basic_alltype v = std::vector<double>{1.5, 2.5};
  v = v.d();  // the new vector is copied before the old one goes
  EXPECT_EQ(v.d(), (std::vector<double>{1.5, 2.5}));
  const basic_alltype& alias = v;
  // Self-assignment has to keep the payload; releasing the old one before copying would destroy
  // the source as well.
  v = alias;
  EXPECT_EQ(v.d(), (std::vector<double>{1.5, 2.5}));
  basic_alltype& same_value = v;
  // A move normally empties its source, but here source and target are one object, which must keep
  // its value.
  v = std::move(same_value);
  EXPECT_EQ(v.d(), (std::vector<double>{1.5, 2.5}));
}

TEST(BasicAlltype, CopiesOwnTheirPayload) {
  basic_alltype source = small_matrix();
  basic_alltype copy = source;
  // The accessor returns a const reference, so the cast is needed to write into the copy's matrix.
  // If the two values shared a payload, the source would change too.
  const_cast<linalg::matrix<interval>&>(copy.im())(0, 0) = interval(5, 6);
  EXPECT_TRUE(source.im() == small_matrix());
  EXPECT_FALSE(copy.im() == small_matrix());
}

TEST(BasicAlltype, SharedEmptyValueIsOneObjectOfTheEmptyKind) {
  // Comparing addresses shows that every call returns a reference to the same object, so callers
  // can recognise the shared value by identity.
  EXPECT_EQ(&basic_alltype_empty(), &basic_alltype_empty());
  EXPECT_TRUE(basic_alltype_empty().empty());
  EXPECT_EQ(basic_alltype_empty().type_name(), "empty");
}
