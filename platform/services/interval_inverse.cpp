#include "platform/services/interval_inverse.hpp"

#include <cmath>
#include <limits>

namespace zeph {

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
// std::cbrt and std::pow are accurate to a few units in the last place; the
// outward steps below correct them, and give up (soundly) if something is
// badly off.
constexpr int max_steps = 64;

// The n-th root of a >= 0 rounded in direction D. Square roots, the most
// common inverse a propagation takes, are rounded exactly and at once from
// the correctly rounded std::sqrt; fourth roots are square roots of square
// roots, each rounded the same way, so the composition stays on that side.
// Other roots start from an estimate and step outward until the candidate's
// power, rounded the other way, confirms it.
template <directed::toward D>
double root(double a, int n) {
  if (a == 0.0 || std::isinf(a)) return a;
  if (n == 2) return directed::root<D>(a);
  if (n == 4) return directed::root<D>(directed::root<D>(a));
  double r = n == 3 ? std::cbrt(a) : std::pow(a, 1.0 / n);
  constexpr bool down = D == directed::toward::down;
  const auto m = static_cast<unsigned long long>(n);
  for (int s = 0; down ? power_up(r, m) > a : power_down(r, m) < a; ++s) {
    if (s == max_steps) return down ? 0.0 : inf;
    r = directed::step<D>(r);
  }
  return r;
}

double root_down(double a, int n) { return root<directed::toward::down>(a, n); }
double root_up(double b, int n) { return root<directed::toward::up>(b, n); }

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
