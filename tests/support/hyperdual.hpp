#pragma once
// Second-order forward differentiation in high precision, as the independent
// reference for the interval derivative evaluators. A number carries a value
// v, its derivatives a and b along two directions, and the mixed second
// derivative c; seeding a = e_j and b = d gives the gradient entry j in a and
// entry j of the Hessian times d in c.

#include "tests/support/mpfr_real.hpp"

namespace zeph::test {

struct hyperdual {
  mpfr_real v, a, b, c;

  static hyperdual constant(double x);
  // The variable at x with derivatives da, db along the two directions.
  static hyperdual variable(double x, double da, double db);
};

hyperdual operator+(hyperdual const& x, hyperdual const& y);
hyperdual operator-(hyperdual const& x, hyperdual const& y);
hyperdual operator*(hyperdual const& x, hyperdual const& y);
hyperdual operator/(hyperdual const& x, hyperdual const& y);
hyperdual operator*(double k, hyperdual const& x);
hyperdual operator+(hyperdual const& x, double k);

hyperdual sqr(hyperdual const& x);
hyperdual sqrt(hyperdual const& x);
hyperdual exp(hyperdual const& x);
hyperdual log(hyperdual const& x);
hyperdual sin(hyperdual const& x);
hyperdual cos(hyperdual const& x);
hyperdual sinh(hyperdual const& x);
hyperdual atan2(hyperdual const& y, hyperdual const& x);
// x^n for an integer n.
hyperdual ipow(hyperdual const& x, int n);

}  // namespace zeph::test
