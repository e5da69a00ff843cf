// The two compiled variants of interval multiplication, division and sums
// of scaled terms. The bounds' error tests need a fused multiply-add;
// compiled for generic x86_64 it is a library call per bound, so a second
// copy of the same code is compiled for processors that have the
// instruction, and the first call picks the copy the processor can run.
// Both give the same results: the library's fma is exact as well.

#include "platform/core/interval.hpp"

namespace zeph::detail {
namespace {

ZEPH_DIRECTED interval multiply(interval const& a, interval const& b)
{
    using directed::mul_down;
    using directed::mul_up;
    // Empty intervals have NaN bounds, for which every sign test below is false, so they would be
    // handled as if they straddled 0.
    if (a.is_empty() || b.is_empty()) return interval::empty();
    double l, h;
    // The signs of the operands tell which pair of bounds gives each extreme, so two products are
    // enough unless both operands straddle 0. For a = [2, 3] and b = [-1, 4] the ends are 3 * -1 =
    // -3 and 3 * 4 = 12.
    if (a.lo >= 0.0) {
        if (b.lo >= 0.0) {
            l = mul_down(a.lo, b.lo), h = mul_up(a.hi, b.hi);
        } else if (b.hi <= 0.0) {
            l = mul_down(a.hi, b.lo), h = mul_up(a.lo, b.hi);
        } else {
            l = mul_down(a.hi, b.lo), h = mul_up(a.hi, b.hi);
        }
    } else if (a.hi <= 0.0) {
        if (b.lo >= 0.0) {
            l = mul_down(a.lo, b.hi), h = mul_up(a.hi, b.lo);
        } else if (b.hi <= 0.0) {
            l = mul_down(a.hi, b.hi), h = mul_up(a.lo, b.lo);
        } else {
            l = mul_down(a.lo, b.hi), h = mul_up(a.lo, b.lo);
        }
    } else if (b.lo >= 0.0) {
        l = mul_down(a.lo, b.hi), h = mul_up(a.hi, b.hi);
    } else if (b.hi <= 0.0) {
        l = mul_down(a.hi, b.lo), h = mul_up(a.lo, b.lo);
    } else {
        // With 0 inside both operands either mixed product can be the lowest and either
        // like-signed one the highest. [-2, 3] * [-1, 4] compares -8 with -3 and 2 with 12, giving
        // [-8, 12].
        double l1 = mul_down(a.lo, b.hi), l2 = mul_down(a.hi, b.lo);
        double h1 = mul_up(a.lo, b.lo), h2 = mul_up(a.hi, b.hi);
        l = l1 < l2 ? l1 : l2;
        h = h1 > h2 ? h1 : h2;
    }
    // This constructor restores the normal form, for example when a lower bound has become
    // +infinity and must be pulled back to DBL_MAX.
    return interval(l, h);
}

ZEPH_DIRECTED interval divide(interval const& a, interval const& b)
{
    using directed::div_down;
    using directed::div_up;
    using directed::infinity;
    if (a.is_empty() || b.is_empty()) return interval::empty();
    double l, h;
    // With a positive divisor, a bound of the numerator moves furthest from 0 when divided by b.lo
    // and least when divided by b.hi: [2, 6] / [2, 4] gives [2/4, 6/2] = [0.5, 3].
    if (b.lo > 0.0) {
        if (a.lo >= 0.0) {
            l = div_down(a.lo, b.hi), h = div_up(a.hi, b.lo);
        } else if (a.hi <= 0.0) {
            l = div_down(a.lo, b.lo), h = div_up(a.hi, b.hi);
        } else {
            l = div_down(a.lo, b.lo), h = div_up(a.hi, b.lo);
        }
    } else if (b.hi < 0.0) {
        if (a.lo >= 0.0) {
            l = div_down(a.hi, b.hi), h = div_up(a.lo, b.lo);
        } else if (a.hi <= 0.0) {
            l = div_down(a.hi, b.lo), h = div_up(a.lo, b.hi);
        } else {
            l = div_down(a.hi, b.hi), h = div_up(a.lo, b.hi);
        }
    } else if (b.lo == 0.0 && b.hi == 0.0) {
        // Tested before the zero numerator, so [0, 0] / [0, 0] also gives the whole line and not
        // [0, 0].
        l = -infinity, h = infinity;
    } else if (a.lo == 0.0 && a.hi == 0.0) {
        l = 0.0, h = 0.0;
    } else if (b.lo == 0.0) {  // b = [0, positive]
        if (a.lo >= 0.0) {
            // Divisors close to 0 make the quotient grow without limit, so only the end at b.hi is
            // computed: [1, 2] / [0, 4] gives [0.25, +inf]. The infinite end is written directly,
            // so no division by a zero bound takes place.
            l = div_down(a.lo, b.hi), h = infinity;
        } else if (a.hi <= 0.0) {
            l = -infinity, h = div_up(a.hi, b.hi);
        } else {
            l = -infinity, h = infinity;
        }
    } else if (b.hi == 0.0) {  // b = [negative, 0]
        if (a.lo >= 0.0) {
            // The mirror case, where small negative divisors send the quotient to -infinity: [1,
            // 2] / [-4, 0] gives [-inf, -0.25].
            l = -infinity, h = div_up(a.lo, b.lo);
        } else if (a.hi <= 0.0) {
            l = div_down(a.hi, b.lo), h = infinity;
        } else {
            l = -infinity, h = infinity;
        }
    } else {
        // 0 lies strictly inside the divisor, so quotients run off to both infinities and one
        // interval cannot show a gap between them; extended_division returns the two parts
        // separately.
        l = -infinity, h = infinity;
    }
    return interval(l, h);
}

ZEPH_DIRECTED interval scale(double c, interval const& x)
{
    using directed::mul_down;
    using directed::mul_up;
    if (x.is_empty()) return interval::empty();
    if (c > 0.0) return interval(mul_down(c, x.lo), mul_up(c, x.hi));
    // A negative factor swaps the ends: -2 * [1, 3] is [-6, -2]. The caller must have ruled out
    // zero, infinite and NaN factors.
    return interval(mul_down(c, x.hi), mul_up(c, x.lo));
}

// c x as the scalar operator* gives it, and x itself for c = 1.
ZEPH_DIRECTED interval term(double c, interval const& x)
{
    if (c == 1.0) return x;
    // c - c is 0 for a finite c and NaN for an infinite or NaN one, so this admits just the
    // factors that scale can take. The others go through the point interval of c, which is empty
    // for a NaN.
    if (c != 0.0 && c - c == 0.0) return scale(c, x);
    return multiply(interval(c), x);
}

// acc + c_0 x_0 + ... + c_{k-1} x_{k-1} one term at a time: the same bounds
// as a fold of operator+ and operator*, without a call through a kernel
// pointer per term.
ZEPH_DIRECTED interval sum(interval acc, double const* c, std::size_t k, interval const* values, unsigned const* index)
{
    // Each addition rounds outward, so the bounds can depend on the order of the terms; reordering
    // or grouping them would break the match with the operator fold. An empty term makes the whole
    // sum empty, and k = 0 returns acc unchanged.
    for (std::size_t i = 0; i < k; ++i) acc = acc + term(c[i], index == nullptr ? values[i] : values[index[i]]);
    return acc;
}

ZEPH_DIRECTED void terms(double const* c, std::size_t k, interval const* values, interval* out)
{
    // Each element is read before its own slot is written and is not needed afterwards, so out may
    // be the same array as values.
    for (std::size_t i = 0; i < k; ++i) out[i] = term(c[i], values[i]);
}

interval scale_generic(double c, interval const& x) { return scale(c, x); }
interval multiply_generic(interval const& a, interval const& b) { return multiply(a, b); }
interval divide_generic(interval const& a, interval const& b) { return divide(a, b); }
interval sum_generic(interval acc, double const* c, std::size_t k, interval const* values, unsigned const* index)
{
    return sum(acc, c, k, values, index);
}
void terms_generic(double const* c, std::size_t k, interval const* values, interval* out) { terms(c, k, values, out); }

#if defined(__x86_64__) || defined(__i386__)
#define ZEPH_HAS_FUSED_VARIANT 1
// The attribute lets the compiler emit fma instructions in this function, which a processor
// without them cannot execute. It may therefore be reached only after processor_has_fma() has
// returned true.
__attribute__((target("fma"))) interval multiply_fused(interval const& a, interval const& b) { return multiply(a, b); }
__attribute__((target("fma"))) interval scale_fused(double c, interval const& x) { return scale(c, x); }
__attribute__((target("fma"))) interval divide_fused(interval const& a, interval const& b) { return divide(a, b); }
__attribute__((target("fma"))) interval sum_fused(interval acc, double const* c, std::size_t k,
                                                  interval const* values, unsigned const* index)
{
    return sum(acc, c, k, values, index);
}
__attribute__((target("fma"))) void terms_fused(double const* c, std::size_t k, interval const* values, interval* out)
{
    terms(c, k, values, out);
}

bool processor_has_fma()
{
    // The first kernel call may come from a static initialiser, so the processor data is set up
    // explicitly before it is queried.
    __builtin_cpu_init();
    return __builtin_cpu_supports("fma");
}
#else
#define ZEPH_HAS_FUSED_VARIANT 0
bool processor_has_fma() { return false; }
#endif

// Sets all five pointers together, so whichever kernel is called first settles the variant for the
// others too. It does not check the processor; callers pass true only after that test.
void choose_variant(bool fused)
{
#if ZEPH_HAS_FUSED_VARIANT
    if (fused) {
        multiply_kernel = multiply_fused;
        divide_kernel = divide_fused;
        scale_kernel = scale_fused;
        sum_kernel = sum_fused;
        terms_kernel = terms_fused;
        return;
    }
#endif
    multiply_kernel = multiply_generic;
    divide_kernel = divide_generic;
    scale_kernel = scale_generic;
    sum_kernel = sum_generic;
    terms_kernel = terms_generic;
}

// The kernels start here, so that no static initialiser elsewhere can meet
// an unset pointer.
interval multiply_first(interval const& a, interval const& b)
{
    // The choice overwrites multiply_kernel, so the call below reaches the selected variant and
    // not this function again; later products skip this step.
    choose_variant(processor_has_fma());
    return multiply_kernel(a, b);
}

interval divide_first(interval const& a, interval const& b)
{
    choose_variant(processor_has_fma());
    return divide_kernel(a, b);
}

interval scale_first(double c, interval const& x)
{
    choose_variant(processor_has_fma());
    return scale_kernel(c, x);
}

interval sum_first(interval acc, double const* c, std::size_t k, interval const* values, unsigned const* index)
{
    choose_variant(processor_has_fma());
    return sum_kernel(acc, c, k, values, index);
}

void terms_first(double const* c, std::size_t k, interval const* values, interval* out)
{
    choose_variant(processor_has_fma());
    terms_kernel(c, k, values, out);
}

}  // namespace

// A function's address is a constant initialiser, so these pointers are set before any dynamic
// initialisation runs in the program.
interval (*scale_kernel)(double, interval const&) = scale_first;
void (*terms_kernel)(double const*, std::size_t, interval const*, interval*) = terms_first;
interval (*sum_kernel)(interval, double const*, std::size_t, interval const*, unsigned const*) = sum_first;
interval_kernel multiply_kernel = multiply_first;
interval_kernel divide_kernel = divide_first;

bool use_fused_multiply_add(bool fused)
{
    // A refused request leaves the current choice as it was. An accepted one also replaces the
    // start functions, so no automatic selection follows it.
    if (fused && !processor_has_fma()) return false;
    choose_variant(fused);
    return true;
}

}  // namespace zeph::detail
