/*
 * Carries interval Taylor coefficients through arithmetic and elementary functions. A function
 * takes coefficient 0 from the interval function of the same kind and builds higher ones by
 * recurrences on coefficients already finished, so the loops over k must run upward. Operations on
 * two series require equal degrees and drop terms beyond that degree. Storage and degree are set
 * together in allocate, which also zeroes the coefficients because many recurrences accumulate
 * into their result.
 */
#include "api/evaluators/diffI.hpp"

#include <algorithm>
#include <iostream>
#include <limits>
#include <string>

#include "api/evaluators/node_math.hpp"
#include "api/exceptions.hpp"
#include "api/interval_functions.hpp"

namespace {

zeph::interval const zero(0.0);

constexpr long long max_product_form_exponent = 64;

zeph::interval entire()
{
    double const inf = std::numeric_limits<double>::infinity();
    return zeph::interval(-inf, inf);
}

}  // namespace

void diffI::check_same_degree(char const* op, int left, int right)
{
    if (left == right)
        return;
    std::string const text = std::string(op) + " degree not the same: " + std::to_string(left) +
                             " != " + std::to_string(right);
    std::cerr << text << '\n';
    throw zeph::api_exception(zeph::api_programming_error, "diffI: " + text);
}

void diffI::allocate(int deg)
{
    if (deg < 0)
        throw zeph::api_exception(zeph::api_data_error,
                                  "diffI: negative degree " + std::to_string(deg));
    degree = deg;
    // Degree 4 needs five coefficients and stays inline; degree 5 needs six and goes to the heap.
    // Since data() picks the storage by whether heap is set, this must precede the fill.
    heap.reset(deg + 1 > inline_coefficients ? new zeph::interval[deg + 1] : nullptr);
    std::fill(data(), data() + deg + 1, zero);
}

diffI::diffI(double x, int deg)
{
    allocate(deg);
    // The constant is stored as given: the clamping rule of the interval
    // constructor would turn an infinite constant into a different number.
    data()[0] = zeph::interval(x, x);
}

diffI::diffI(int deg) { allocate(deg); }

diffI::diffI() : diffI(4) {}

diffI::diffI(diffI const& other)
{
    allocate(other.degree);
    std::copy(other.data(), other.data() + degree + 1, data());
}

diffI& diffI::operator=(diffI const& other)
{
    if (this == &other)
        return *this;
    // Assignment does not resize: a target of another degree raises an error, so its degree has to
    // be changed with setDeg beforehand.
    check_same_degree("=", degree, other.degree);
    std::copy(other.data(), other.data() + degree + 1, data());
    return *this;
}

diffI::~diffI() = default;

diffI& diffI::setDeg(int deg)
{
    // The old coefficients are saved first because allocate overwrites them.
    diffI const old(*this);
    allocate(deg);
    std::copy(old.data(), old.data() + std::min(old.degree, deg) + 1, data());
    return *this;
}

diffI operator+(diffI const& a, double const& c)
{
    diffI r(a);
    r[0] = a[0] + c;
    return r;
}

diffI operator+(diffI const& a, diffI const& b)
{
    diffI::check_same_degree("+", a.deg(), b.deg());
    diffI r(a.deg());
    for (int k = 0; k <= a.deg(); ++k)
        r[k] = a[k] + b[k];
    return r;
}

diffI operator*(double const& c, diffI const& a)
{
    diffI r(a.deg());
    for (int k = 0; k <= a.deg(); ++k)
        r[k] = c * a[k];
    return r;
}

diffI operator*(diffI const& a, double const& c) { return c * a; }

diffI operator/(diffI const& a, double const& c)
{
    diffI r(a.deg());
    for (int k = 0; k <= a.deg(); ++k)
        r[k] = a[k] / c;
    return r;
}

diffI operator*(diffI const& a, diffI const& b)
{
    diffI::check_same_degree("*", a.deg(), b.deg());
    diffI r(a.deg());
    for (int k = 0; k <= a.deg(); ++k)
        for (int i = 0; i <= k; ++i)
            r[k] += a[i] * b[k - i];
    return r;
}

diffI operator/(double const& c, diffI const& a)
{
    diffI r(a.deg());
    r[0] = c / a[0];
    // From r * a = c, each higher coefficient is minus the sum of r[j] * a[k - j] over a[0]. For 1
    // / (2 + t), r[0] is 0.5 and r[1] is -0.5 * 0.5 = -0.25.
    zeph::interval const minus_inverse = -1.0 / a[0];
    for (int k = 1; k <= a.deg(); ++k) {
        for (int j = 0; j < k; ++j)
            r[k] += r[j] * a[k - j];
        r[k] = minus_inverse * r[k];
    }
    return r;
}

diffI square(diffI const& a)
{
    int const n = a.deg();
    diffI r(n);
    r[0] = zeph::sqr(a[0]);
    // Each symmetric pair is taken once and doubled, and an even k adds its middle term as a
    // square: r[4] = 2 a0 a4 + 2 a1 a3 + a2^2.
    for (int k = 1; k <= n; ++k) {
        r[k] = (2.0 * a[0]) * a[k];
        for (int i = 1; 2 * i < k; ++i)
            r[k] += (2.0 * a[i]) * a[k - i];
        if (k % 2 == 0)
            r[k] += zeph::sqr(a[k / 2]);
    }
    return r;
}

diffI exp(diffI const& a)
{
    diffI r(a.deg());
    r[0] = zeph::exp(a[0]);
    // Follows from r' = a' r: k * r[k] is the sum of i * a[i] * r[k - i].
    for (int k = 1; k <= a.deg(); ++k)
        for (int i = 1; i <= k; ++i)
            r[k] += ((double(i) * a[i]) * r[k - i]) / double(k);
    return r;
}

diffI log(diffI const& a)
{
    diffI r(a.deg());
    r[0] = zeph::log(a[0]);
    // Follows from a r' = a', so r[2] = (a[2] - r[1] * a[1] / 2) / a[0].
    for (int k = 1; k <= a.deg(); ++k) {
        for (int j = 1; j < k; ++j)
            r[k] -= ((double(j) * r[j]) * a[k - j]) / double(k);
        r[k] = (r[k] + a[k]) / a[0];
    }
    return r;
}

diffI sqrt(diffI const& a)
{
    diffI s(a.deg());
    s[0] = zeph::sqrt(a[0]);
    // Solves s * s = a for s[k] after removing the products of lower coefficients. For 4 + 4t this
    // gives s[0] = 2, s[1] = 4 * 0.5 / 2 = 1 and s[2] = -1 * 0.5 / 2 = -0.25.
    for (int k = 1; k <= a.deg(); ++k) {
        zeph::interval t = a[k];
        for (int j = 1; 2 * j < k; ++j)
            t -= 2.0 * (s[j] * s[k - j]);
        if (k % 2 == 0)
            t -= zeph::sqr(s[k / 2]);
        s[k] = (t * 0.5) / s[0];
    }
    return s;
}

void sin_cos(diffI const& a, diffI& sine, diffI& cosine)
{
    int const n = a.deg();
    // Working in locals lets a be the same object as sine or cosine. Both outputs must already
    // have the degree of a, or the assignments at the end raise an error.
    diffI s(n), c(n);
    s[0] = zeph::sin(a[0]);
    c[0] = zeph::cos(a[0]);
    for (int m = 1; m <= n; ++m)
        for (int j = 1; j <= m; ++j) {
            zeph::interval const jh = double(j) * a[j];
            s[m] += (jh * c[m - j]) / double(m);
            c[m] -= (jh * s[m - j]) / double(m);
        }
    sine = s;
    cosine = c;
}

// The derivative of the angle, (b a' - a b') / (a^2 + b^2), has no pole where
// b vanishes and no jump between quadrants, so integrating its series gives
// every coefficient above 0 whatever quadrant the box lies in.
diffI atan2(diffI const& a, diffI const& b)
{
    diffI::check_same_degree("/", b.deg(), a.deg());
    int const n = a.deg();
    diffI r(n);
    r[0] = zeph::atan2(a[0], b[0]);
    // Degree 0 has no derivative series, and n - 1 would be a negative degree, which allocate
    // refuses.
    if (n == 0)
        return r;

    diffI num(n - 1), den(n - 1), da(n - 1), db(n - 1);
    for (int k = 0; k < n; ++k) {
        da[k] = double(k + 1) * a[k + 1];
        db[k] = double(k + 1) * b[k + 1];
    }
    // The derivatives have one coefficient fewer, so the operands are shortened to pass the degree
    // check in the products.
    diffI a_low(a), b_low(b);
    a_low.setDeg(n - 1);
    b_low.setDeg(n - 1);
    diffI const cross = b_low * da;
    diffI const cross2 = a_low * db;
    diffI const norm_a = square(a_low);
    diffI const norm_b = square(b_low);
    for (int k = 0; k < n; ++k) {
        num[k] = cross[k] - cross2[k];
        den[k] = norm_a[k] + norm_b[k];
    }
    // Series quotient num / den, one coefficient at a time.
    diffI q(n - 1);
    for (int k = 0; k < n; ++k) {
        zeph::interval t = num[k];
        for (int i = 0; i < k; ++i)
            t -= q[i] * den[k - i];
        q[k] = t / den[0];
        // Integration moves coefficient k up one place and divides it by k + 1.
        r[k + 1] = q[k] / double(k + 1);
    }
    return r;
}

diffI power(diffI const& a, long long m)
{
    int const n = a.deg();
    if (m == 0)
        return diffI(1.0, n);
    diffI r(n);
    r[0] = zeph::wide_power(a[0], m);
    if (n >= 1)
        r[1] = (double(m) * zeph::wide_power(a[0], m - 1)) * a[1];
    // Coefficients 1 and 2 are written without dividing by a[0], so for positive powers they stay
    // usable where the base can vanish.
    if (n >= 2)
        r[2] = (double(m) * zeph::wide_power(a[0], m - 2)) *
               ((double(m - 1) / 2.0) * zeph::sqr(a[1]) + a[0] * a[2]);
    for (int k = 3; k <= n; ++k) {
        // The recurrence divides by a_0; over a box where the base can
        // vanish it gives no information, and the product form below
        // (for positive powers) is then the enclosure that counts.
        if (a[0].contains(0.0)) {
            r[k] = entire();
            continue;
        }
        // Follows from a r' = m a' r. For (2 + t)^3 at k = 3 the weights are 9, 5 and 1; only i =
        // 2 meets a nonzero a[k - i], giving 1 * 6 * 1 / 3 = 2, and dividing by a[0] = 2 leaves 1.
        for (int i = 0; i < k; ++i) {
            double const weight = double(m) * k - double(i) * (double(m) + 1.0);
            r[k] += ((weight * r[i]) * a[k - i]) / double(k);
        }
        r[k] = r[k] / a[0];
    }
    // The product form costs m - 1 multiplications: it only narrows, so a
    // large exponent goes without it rather than take that long.
    if (m >= 1 && m <= max_product_form_exponent) {
        diffI p(a);
        for (long long i = 1; i < m; ++i)
            p = p * a;
        // Both forms enclose the true coefficient, so their intersection does too; it also
        // replaces the unbounded entries set above.
        for (int k = 0; k <= n; ++k)
            r[k].intersectwith(p[k]);
    }
    return r;
}
