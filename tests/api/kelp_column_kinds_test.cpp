// Every value kind a comparison hook can store: the constant column prints,
// copies and hands out its value, the type-erased copies compare within one
// kind only, and the tagged value carries the kind through copies.

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "api/basic_alltype.hpp"
#include "api/kelp_column.hpp"

namespace {

using kelp::_KELP_alltype;
using kelp::_KELP_alltype_base;
using kelp::typed_col;
using kelp::value_traits;
using zeph::interval;

// Only the diagonal is assigned, and the expected texts below name no off-diagonal entry.
template <class T>
linalg::matrix<T> two_by_two(T const& a, T const& d) {
  linalg::matrix<T> m(2, 2);
  m(0, 0) = a;
  m(1, 1) = d;
  return m;
}

// Two different values of T and how the first prints.
template <class T>
struct sample;

// Braces do not shield commas from the preprocessor, so a braced list such as bvec{true, false,
// true} must be wrapped in parentheses when passed as A or B. Each call of a() or b() builds a
// fresh value.
#define SAMPLE(T, A, B, TEXT)                       \
  template <>                                       \
  struct sample<T> {                                \
    static T a() { return A; }                      \
    static T b() { return B; }                      \
    static constexpr char const* printed = TEXT;    \
  }

using bvec = std::vector<bool>;
using ivec = std::vector<int>;
using uvec = std::vector<unsigned>;
using dvec = std::vector<double>;
using xvec = std::vector<interval>;
using svec = std::vector<std::string>;
using dmat = linalg::matrix<double>;
using imat = linalg::matrix<int>;
using xmat = linalg::matrix<interval>;
using smat = linalg::matrix<std::string>;

SAMPLE(double, 2.5, -1.0, "2.5");
SAMPLE(int, -7, 7, "-7");
SAMPLE(unsigned, 7u, 8u, "7");
SAMPLE(bool, true, false, "1");
// The second value is a prefix of the first, so equality must look at the length too; several
// vector samples do the same.
SAMPLE(std::string, "x y", "x", "x y");
// Both intervals share the lower end, so a comparison that looked at that end alone would call
// them equal.
SAMPLE(interval, interval(1, 2), interval(1, 3), "[1, 2]");
SAMPLE(bvec, (bvec{true, false, true}), (bvec{true}), "1,0,1");
SAMPLE(ivec, (ivec{-1, 2}), (ivec{-1}), "-1,2");
// Same elements in another order, which must count as different.
SAMPLE(uvec, (uvec{3, 4}), (uvec{4, 3}), "3,4");
// The second value is the empty vector, so the unequal case also covers comparing against no
// elements.
SAMPLE(dvec, (dvec{0.5, 2}), (dvec{}), "0.5,2");
SAMPLE(xvec, (xvec{interval(0, 1), interval(2)}), (xvec{interval(0, 1)}), "[0, 1],[2, 2]");
SAMPLE(svec, (svec{"a", "bc"}), (svec{"a", "b"}), "a,bc");
SAMPLE(dmat, two_by_two(1.5, -1.0), two_by_two(1.5, 0.0), "[(0,0):1.5,(1,1):-1]");
SAMPLE(imat, two_by_two(3, 4), two_by_two(3, 5), "[(0,0):3,(1,1):4]");
// The zero interval at (1,1) is absent from the expected text, while the nonzero -1 of the double
// matrix is printed.
SAMPLE(xmat, two_by_two(interval(0, 1), interval(0.0)), two_by_two(interval(0, 1), interval(1)),
       "[(0,0):[0, 1]]");
// A default-built string at (1,1) is likewise left out of the text.
SAMPLE(smat, two_by_two(std::string("p"), std::string()), two_by_two(std::string("p"), std::string("q")),
       "[(0,0):p]");

template <class T>
class column_kind : public ::testing::Test {};

using kinds = ::testing::Types<double, int, unsigned, bool, std::string, interval, bvec, ivec, uvec,
                               dvec, xvec, svec, dmat, imat, xmat, smat>;
// Each typed test below is built once per listed kind. A new kind needs an entry here, a SAMPLE
// and a specialization of read, or the tests do not build.
TYPED_TEST_SUITE(column_kind, kinds);

// Equality is taken from value_traits, so the checks need no operator== on T itself.
template <class T>
bool same(T const& x, T const& y) {
  return value_traits<T>::equal(x, y);
}

// The wrapper gets a heap copy rather than the address of v, because callers pass temporaries that
// end with the full expression.
template <class T>
std::unique_ptr<_KELP_alltype_base> erased(T const& v) {
  return std::make_unique<_KELP_alltype<T>>(new T(v));
}

// The value is followed from the column through a polymorphic copy to every way of reading it: by
// reference, as an owned object and as a type-erased one.
TYPED_TEST(column_kind, PrintsCopiesAndHandsOutItsValue) {
  using T = TypeParam;
  T const a = sample<T>::a();
  typed_col<T> const column(a);
  std::ostringstream out;
  column.print_contents(out);
  EXPECT_EQ(out.str(), sample<T>::printed);

  // new_copy returns the untyped root, so the cast is needed to reach the typed accessors. The
  // assertion stops the test before a null pointer is used.
  std::unique_ptr<kelp::__KELP_colbase> copy(column.new_copy());
  auto const* col = dynamic_cast<kelp::_KELP_colbase<T> const*>(copy.get());
  ASSERT_NE(col, nullptr);
  EXPECT_EQ(col->return_type_id(), typeid(T));
  // Both targets start as the other sample, so an accessor that wrote nothing would be caught.
  T got = sample<T>::b(), def = sample<T>::b();
  col->get(got);
  col->def(def);
  EXPECT_TRUE(same(got, a));
  EXPECT_TRUE(same(def, a));
  // The pointer's type picks the overload: a T* receives a plain object, the base pointer further
  // down a type-erased one. The caller owns either and hands it to a unique_ptr.
  T* owned = nullptr;
  col->get_copy(owned);
  std::unique_ptr<T> owned_guard(owned);
  EXPECT_TRUE(same(*owned, a));

  _KELP_alltype_base* wrapped = nullptr;
  col->def_copy(wrapped);
  std::unique_ptr<_KELP_alltype_base> guard(wrapped);
  EXPECT_EQ(wrapped->get_type(), typeid(T));
  // Both operators are checked for both outcomes, since != is not simply the negation of == once
  // the kinds differ.
  EXPECT_TRUE(*wrapped == *erased(a));
  EXPECT_FALSE(*wrapped != *erased(a));
  EXPECT_FALSE(*wrapped == *erased(sample<T>::b()));
  EXPECT_TRUE(*wrapped != *erased(sample<T>::b()));
}

TYPED_TEST(column_kind, ValuesOfAnotherKindAreNeitherEqualNorDifferent) {
  using T = TypeParam;
  // Both arms of the choice below give a pointer to the erased base, so one variable can hold
  // either kind. The comparisons run in both directions because each operand may be the one on the
  // left.
  auto const mine = erased(sample<T>::a());
  // A kind that is never T: a matrix of strings, or for that kind a double.
  auto const other = std::is_same_v<T, smat> ? erased(2.5) : erased(sample<smat>::a());
  EXPECT_FALSE(*mine == *other);
  EXPECT_FALSE(*mine != *other);
  EXPECT_FALSE(*other == *mine);
  EXPECT_FALSE(*other != *mine);
}

// The kinds of the tagged value and the accessor that reads each.
template <class T>
T const& read(zeph::basic_alltype const& v);
// The readers for double, int, unsigned, bool and interval copy into a static to have something to
// return a reference to. The next call for the same kind overwrites it, so use one result before
// asking for another.
template <> double const& read(zeph::basic_alltype const& v) { static double d; return d = v.nd(); }
template <> int const& read(zeph::basic_alltype const& v) { static int n; return n = v.nn(); }
template <> unsigned const& read(zeph::basic_alltype const& v) { static unsigned u; return u = v.nu(); }
template <> bool const& read(zeph::basic_alltype const& v) { static bool b; return b = v.nb(); }
template <> interval const& read(zeph::basic_alltype const& v) { static interval x; return x = v.ni(); }
// From here on the accessor's result is passed straight through, which needs an accessor returning
// a reference that outlives this call.
template <> std::string const& read(zeph::basic_alltype const& v) { return v.s(); }
template <> bvec const& read(zeph::basic_alltype const& v) { return v.b(); }
template <> ivec const& read(zeph::basic_alltype const& v) { return v.n(); }
template <> uvec const& read(zeph::basic_alltype const& v) { return v.u(); }
template <> dvec const& read(zeph::basic_alltype const& v) { return v.d(); }
template <> xvec const& read(zeph::basic_alltype const& v) { return v.i(); }
template <> svec const& read(zeph::basic_alltype const& v) { return v.sv(); }
template <> dmat const& read(zeph::basic_alltype const& v) { return v.m(); }
template <> imat const& read(zeph::basic_alltype const& v) { return v.nm(); }
template <> xmat const& read(zeph::basic_alltype const& v) { return v.im(); }
template <> smat const& read(zeph::basic_alltype const& v) { return v.sm(); }

// The value goes from v to copy to assigned, and then copy is overwritten. If assigned or v shared
// storage with copy, the reads at the end would show it.
TYPED_TEST(column_kind, TaggedValueKeepsItsKindThroughCopies) {
  using T = TypeParam;
  zeph::basic_alltype const v(sample<T>::a());
  zeph::basic_alltype copy(v);
  // Starts default-built, so the assignment has to change the kind as well as the value.
  zeph::basic_alltype assigned;
  assigned = copy;
  copy = zeph::basic_alltype();
  EXPECT_EQ(assigned.kind(), v.kind());
  EXPECT_TRUE(same(read<T>(assigned), sample<T>::a()));
  EXPECT_TRUE(same(read<T>(v), sample<T>::a()));
}

}  // namespace
