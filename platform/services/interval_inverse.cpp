#include "platform/services/interval_inverse.hpp"

#include <cmath>
#include <limits>

namespace zeph {

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
// std::pow is accurate to a few units in the last place; the outward steps
// below correct it, and give up (soundly) if something is badly off.
constexpr int max_steps = 64;

// Square roots, the most common inverse a propagation takes, are rounded
// outward exactly and at once: std::sqrt is correctly rounded, and the sign
// of r * r - a from one FMA (exact while r * r - a stays above the
// subnormals, hence the floor) says on which side of the root r lies.
constexpr double exact_square_residual_floor = 0x1p-900;

double root_down(double a, int n) {
  if (a == 0.0 || std::isinf(a)) return a;
  if (n == 2 && a >= exact_square_residual_floor) {
    const double r = std::sqrt(a);
    return std::fma(r, r, -a) > 0.0 ? std::nextafter(r, 0.0) : r;
  }
  double r = std::pow(a, 1.0 / n);
  for (int s = 0; power(interval(r), n).sup() > a; ++s) {
    if (s == max_steps) return 0.0;
    r = std::nextafter(r, 0.0);
  }
  return r;
}

double root_up(double b, int n) {
  if (b == 0.0 || std::isinf(b)) return b;
  if (n == 2 && b >= exact_square_residual_floor) {
    const double r = std::sqrt(b);
    return std::fma(r, r, -b) < 0.0 ? std::nextafter(r, inf) : r;
  }
  double r = std::pow(b, 1.0 / n);
  for (int s = 0; power(interval(r), n).inf() < b; ++s) {
    if (s == max_steps) return inf;
    r = std::nextafter(r, inf);
  }
  return r;
}

}  // namespace

interval nth_root(const interval& v, int n) {
  interval t = v;
  t.intersectwith(interval(0.0, inf));
  if (t.is_empty()) return t;
  return interval(root_down(t.inf(), n), root_up(t.sup(), n));
}

interval power_preimage(const interval& u, const interval& v, int n) {
  if (n % 2 == 1) {
    // Odd powers are monotone: invert each end with its sign.
    auto signed_root = [n](double t, bool up) {
      const double r = (t < 0.0) == up ? root_down(std::fabs(t), n) : root_up(std::fabs(t), n);
      return t < 0.0 ? -r : r;
    };
    if (v.is_empty()) return v;
    interval result(signed_root(v.inf(), false), signed_root(v.sup(), true));
    return result.intersectwith(u);
  }
  const interval root = nth_root(v, n);
  if (root.is_empty()) return root;
  interval positive = u, negative = u;
  positive.intersectwith(root);
  negative.intersectwith(-root);
  return positive.hullwith(negative);
}

}  // namespace zeph
