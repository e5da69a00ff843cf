// Projection of a bounder subterm onto a target value. It is a steering step:
// single-valued inverses keep every solution, but where an inverse has several
// pieces one is kept by fixed rules, a division fixes its numerator near the
// lower end of its range, and sums, differences and products split the target
// between their operands in proportion to the operands' widths.
#include <cmath>
#include <limits>
#include <optional>

#include "pellum/RealBounder.hpp"
#include "pellum/RelationalFunctions.hpp"

namespace pellum {

namespace {


// The operand's value with infinite bounds replaced by +-2^53, so that widths
// and split points stay finite.
RealInterval clamped(RealInterval const& v)
{
    if (v.is_empty()) return v;
    return RealInterval(clampedToFixedPoint(v.lo), clampedToFixedPoint(v.hi));
}

// The two candidate pieces x & s and x & -s of an even inverse: one of them
// if the other is empty, their hull if they meet, else the preferred one.
RealInterval chooseBranch(RealInterval const& x, RealInterval const& s, bool keepNegative)
{
    RealInterval P = x & s, N = x & -s;
    if (P.is_empty() && N.is_empty()) throw Empty_Domain();
    if (N.is_empty()) return P;
    if (P.is_empty()) return N;
    if (!(P & N).is_empty()) return P | N;
    return keepNegative ? N : P;
}

// Two pieces A1 (right of a critical point) and A2 (left of it): the one
// that is not empty, their hull if they meet, else the left one.
RealInterval choosePiece(RealInterval const& A1, RealInterval const& A2)
{
    if (A1.is_empty() && A2.is_empty()) throw Empty_Domain();
    if (A2.is_empty()) return A1;
    if (A1.is_empty()) return A2;
    if (!(A1 & A2).is_empty()) return A1 | A2;
    return A2;
}

using Inverse = RealInterval (*)(RealInterval const&, RealInterval const&);

// sin, cos and tan: critical points (k + shift) pi, where the function turns
// (or, for tan, has a pole).
void projectPeriodic(RealBounder& operand, RealInterval const& target, double shift, Inverse inv)
{
    RealInterval X = clamped(operand.read_val_t());
    RealInterval K = X / pi() - RealInterval(shift);
    double first = std::ceil(K.lo), last = std::floor(K.hi);
    if (!(first <= last)) {
        operand.proj(inv(target, X));
    } else if (first == last) {
        RealInterval c = (RealInterval(first) + RealInterval(shift)) * pi();
        RealInterval right = inv(target, RealInterval(c.lo, X.hi));
        RealInterval left = inv(target, RealInterval(X.lo, c.hi));
        operand.proj(choosePiece(right, left));
    } else {
        // The first monotone piece between two critical points inside X.
        RealInterval piece = (RealInterval(first, first + 1.0) + RealInterval(shift)) * pi();
        operand.proj(inv(target, piece));
    }
}

// Sums and differences give each operand a share of the target in proportion
// to its width: a for the left one, b for the right one (a + b holds 1).
struct ProportionalSplit {
    RealInterval X, Y, a, b;
};

// The shares, or none when both operands are points (each operand is then
// projected onto its own value).
std::optional<ProportionalSplit> proportionalSplit(RealBounder& left, RealBounder& right)
{
    RealInterval X = clamped(left.read_val_t()), Y = clamped(right.read_val_t());
    double wx = width(X), wy = width(Y);
    RealInterval W = RealInterval(wx) + RealInterval(wy);
    if (W.hi == 0.0) {
        left.proj(X);
        right.proj(Y);
        return std::nullopt;
    }
    return ProportionalSplit{X, Y, RealInterval(wx) / W, RealInterval(wy) / W};
}

int exponentOrEmpty(RealInterval const& r)
{
    std::optional<int> n = exponentOf(r);
    if (!n) throw Empty_Domain();
    return *n;
}

}  // namespace

void RealBoundFixedValue::proj(RealInterval const& target)
{
    if ((val_t & target).is_empty()) throw Empty_Domain();
}

void RealBoundVariable::proj(RealInterval const& target)
{
    RealInterval s = val_t & target;
    if (s.is_empty()) throw Empty_Domain();
    RealInterval& domain = _var.range();
    // A domain narrower than delta counts as fixed.
    if (!(width(domain) >= delta)) return;
    // The domain may have shrunk since the last eval (through another
    // occurrence of the variable); an empty result is a failure, never a domain.
    RealInterval narrowed = domain & s;
    if (narrowed.is_empty()) throw Empty_Domain();
    domain = narrowed;
}

template <> void RealBoundUnaryPlus::proj(RealInterval const& target) { _leaf->proj(target & _leaf->read_val_t()); }
template <> void RealBoundUnaryMinus::proj(RealInterval const& target) { _leaf->proj(-target & _leaf->read_val_t()); }
template <> void RealBoundUnaryLog::proj(RealInterval const& target) { _leaf->proj(exp(target) & _leaf->read_val_t()); }
template <> void RealBoundUnaryExp::proj(RealInterval const& target) { _leaf->proj(log(target) & _leaf->read_val_t()); }
template <> void RealBoundUnarySqrt::proj(RealInterval const& target) { _leaf->proj(sqr(target) & _leaf->read_val_t()); }
template <> void RealBoundUnaryASin::proj(RealInterval const& target) { _leaf->proj(sin(target) & _leaf->read_val_t()); }
template <> void RealBoundUnaryACos::proj(RealInterval const& target) { _leaf->proj(cos(target) & _leaf->read_val_t()); }
template <> void RealBoundUnaryATan::proj(RealInterval const& target) { _leaf->proj(tan(target) & _leaf->read_val_t()); }

template <> void RealBoundUnarySqr::proj(RealInterval const& target)
{
    _leaf->proj(chooseBranch(_leaf->read_val_t(), sqrt(target), true));
}

template <> void RealBoundUnarySin::proj(RealInterval const& target) { projectPeriodic(*_leaf, target, 0.5, Asin); }
template <> void RealBoundUnaryCos::proj(RealInterval const& target) { projectPeriodic(*_leaf, target, 0.0, Acos); }
template <> void RealBoundUnaryTan::proj(RealInterval const& target) { projectPeriodic(*_leaf, target, 0.5, Atan); }

// Odd powers are one-to-one, so their inverse is the real root itself; even
// powers have the two branches +-s.
template <> void RealBoundBinaryPow::proj(RealInterval const& target)
{
    int n = exponentOrEmpty(_right->read_val_t());
    RealInterval const& x = _left->read_val_t();
    if (n % 2 != 0) {
        RealInterval roots = N_root(target, n, x);
        if (roots.is_empty()) throw Empty_Domain();
        _left->proj(roots);
    } else {
        _left->proj(chooseBranch(x, N_root(target, n, positives()), false));
    }
}

template <> void RealBoundBinaryNthRoot::proj(RealInterval const& target)
{
    _left->proj(pow(target, exponentOrEmpty(_right->read_val_t())));
}

template <> void RealBoundBinaryPlus::proj(RealInterval const& target)
{
    if (auto s = proportionalSplit(*_left, *_right)) {
        RealInterval off = s->b * RealInterval(s->X.lo) - s->a * RealInterval(s->Y.lo);
        _left->proj((s->a * target + off) & s->X);
        _right->proj((s->b * target - off) & s->Y);
    }
}

template <> void RealBoundBinaryMinus::proj(RealInterval const& target)
{
    if (auto s = proportionalSplit(*_left, *_right)) {
        RealInterval off = s->b * RealInterval(s->X.hi) + s->a * RealInterval(s->Y.lo);
        _left->proj((off + s->a * target) & s->X);
        _right->proj((off - s->b * target) & s->Y);
    }
}

template <> void RealBoundBinaryTimes::proj(RealInterval const& target)
{
    RealInterval X = clamped(_left->read_val_t()), Y = clamped(_right->read_val_t());
    double wx = width(X), wy = width(Y);
    RealInterval t = target;
    if (wx == 0.0) {
        _left->proj(X);
        _right->proj((t / X) & Y);
        return;
    }
    if (wy == 0.0) {
        _left->proj((t / Y) & X);
        _right->proj(Y);
        return;
    }
    if (t.contains(0.0)) {
        // Only the products that X and Y can form matter: over [1, 2]^2 the
        // target [-1, 1] still holds the solution x = y = 1.
        t = t & (X * Y);
        if (t.is_empty()) throw Empty_Domain();
    }
    if (t.contains(0.0)) {
        if (X.contains(0.0)) {
            double y0 = Y.lo == 0.0 ? Y.hi : Y.lo;
            _left->proj((t / RealInterval(y0)) & X);
            _right->proj(RealInterval(y0));
            return;
        }
        if (Y.contains(0.0)) {
            double x0 = X.lo == 0.0 ? X.hi : X.lo;
            _left->proj(RealInterval(x0));
            _right->proj((t / RealInterval(x0)) & Y);
            return;
        }
        // Neither factor holds 0, so every product has the sign of X * Y and
        // only the target's part of that sign (0 excluded) is reachable.
        double tiny = std::numeric_limits<double>::denorm_min();
        bool positive = (X.lo > 0.0) == (Y.lo > 0.0);
        t = t & (positive ? RealInterval(tiny, INF) : RealInterval(-INF, -tiny));
        if (t.is_empty()) throw Empty_Domain();
    }
    // Both operands move in the ratio of their widths: up from (xl, yl) for a
    // positive target, x down from xu and y up from yl otherwise.
    RealInterval rho = RealInterval(wx) / RealInterval(wy);
    RealInterval A, B;
    if (t.lo > 0.0) {
        A = rho * RealInterval(Y.lo) - RealInterval(X.lo);
        B = -(t * rho);
    } else {
        A = -(rho * RealInterval(Y.lo)) - RealInterval(X.hi);
        B = t * rho;
    }
    RealInterval r1, r2;
    xx_ax_b_roots(A, B, r1, r2);
    RealInterval P1 = r1 & X, P2 = r2 & X;
    RealInterval x;
    if (!P1.is_empty() && !P2.is_empty()) {
        x = (P1 & P2).is_empty() ? P1 : (P1 | P2);
    } else if (!P1.is_empty()) {
        x = P1;
    } else if (!P2.is_empty()) {
        x = P2;
    } else {
        throw Empty_Domain();
    }
    _left->proj(x);
    _right->proj((t / x) & Y);
}

template <> void RealBoundBinaryDiv::proj(RealInterval const& target)
{
    RealInterval X = _left->read_val_t() & (target * _right->read_val_t());
    RealInterval Y = _right->read_val_t() & Div(X, target, _right->read_val_t());
    // The numerator is fixed near the lower end of what is left of it.
    RealInterval numerator = RealInterval(0.0, epsilon) + RealInterval(X.lo);
    _left->proj(numerator);
    _right->proj(Div(numerator, target, Y));
}

void xx_ax_b_roots(RealInterval const& A, RealInterval const& B, RealInterval& r1, RealInterval& r2)
{
    RealInterval D = sqrt(sqr(A) - B * RealInterval(4.0));
    if (A.hi < 0.0) {
        r1 = (B * RealInterval(2.0)) / (D - A);
        r2 = (D - A) * RealInterval(0.5);
    } else if (A.lo > 0.0) {
        r1 = (A + D) * RealInterval(-0.5);
        r2 = (B * RealInterval(-2.0)) / (A + D);
    } else {
        r1 = (A + D) * RealInterval(-0.5);
        r2 = (D - A) * RealInterval(0.5);
    }
}

}  // namespace pellum
