// The good-point search: moves good subterms (every variable once, the whole
// expression strictly monotone in them) to the end of their range that lowers
// the expression, by projection, until the remaining good subterms all cover
// the whole expression; then tries each of those and keeps the best box.
#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>

#include "pellum/RealBounder.hpp"

namespace pellum {

namespace {

using VariableSet = std::vector<RealVariable*>;

VariableSet united(VariableSet const& a, VariableSet const& b)
{
    VariableSet r;
    std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(r), std::less<>());
    return r;
}

VariableSet without(VariableSet const& a, VariableSet const& b)
{
    VariableSet r;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(r), std::less<>());
    return r;
}

// A subterm qualifies when no variable repeats in it and its derivative
// enclosure keeps a sign (an empty enclosure holds no 0).
bool qualifies(VariableSet const& all, VariableSet const& single, RealInterval const& derivative)
{
    return all.size() == single.size() && !derivative.contains(0.0);
}

// The change of a bound moved one double up (or down), as a point interval.
RealInterval stepUp(double a) { return RealInterval(std::nextafter(a, INF) - a); }
RealInterval stepDown(double a) { return RealInterval(a - std::nextafter(a, -INF)); }
RealInterval stepAcross(double a) { return RealInterval(std::nextafter(a, INF) - std::nextafter(a, -INF)); }


std::vector<RealInterval> domainsOf(VariableSet const& vars)
{
    std::vector<RealInterval> domains;
    for (RealVariable* v : vars) domains.push_back(v->range());
    return domains;
}

void setDomains(VariableSet const& vars, std::vector<RealInterval> const& domains)
{
    for (std::size_t i = 0; i < vars.size(); ++i) vars[i]->range() = domains[i];
}

bool sameDomains(std::vector<RealInterval> const& a, std::vector<RealInterval> const& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), sameInterval);
}

// Every move narrows some domain or ends the steering, and this caps the
// number of moves, so the search always ends.
constexpr int max_steering_moves = 1000;

}  // namespace

std::vector<RealBounder*> RealBoundFixedValue::find_good_subterms()
{
    all_vars_t.clear();
    sing_oc_vars_t.clear();
    return {};
}

std::vector<RealBounder*> RealBoundVariable::find_good_subterms()
{
    all_vars_t.clear();
    sing_oc_vars_t.clear();
    // A variable at most delta wide counts as fixed.
    if (!(width(_var.range()) > delta)) return {};
    all_vars_t = sing_oc_vars_t = {&_var};
    if (val_df_dt.contains(0.0)) return {};
    return {this};
}

std::vector<RealBounder*> RealUnaryBounder::find_good_subterms()
{
    std::vector<RealBounder*> goods = _leaf->find_good_subterms();
    all_vars_t = _leaf->read_all_vars_t();
    sing_oc_vars_t = _leaf->read_sing_oc_vars_t();
    if (qualifies(all_vars_t, sing_oc_vars_t, val_df_dt)) return {this};
    return goods;
}

std::vector<RealBounder*> RealBinaryBounder::find_good_subterms()
{
    std::vector<RealBounder*> goods = _left->find_good_subterms();
    std::vector<RealBounder*> right_goods = _right->find_good_subterms();
    VariableSet const& la = _left->read_all_vars_t();
    VariableSet const& ra = _right->read_all_vars_t();
    sing_oc_vars_t = united(without(_left->read_sing_oc_vars_t(), ra), without(_right->read_sing_oc_vars_t(), la));
    all_vars_t = united(la, ra);
    if (qualifies(all_vars_t, sing_oc_vars_t, val_df_dt)) return {this};
    goods.insert(goods.end(), right_goods.begin(), right_goods.end());
    return goods;
}

RealInterval RealBoundConstant::left_epsilon() const { return abs(val_df_dt) * stepAcross(val_t.lo); }
RealInterval RealBoundConstant::right_epsilon() const { return abs(val_df_dt) * stepAcross(val_t.hi); }
RealInterval RealBoundInterval::left_epsilon() const { return abs(val_df_dt) * stepUp(val_t.lo); }
RealInterval RealBoundInterval::right_epsilon() const { return abs(val_df_dt) * stepDown(val_t.hi); }
RealInterval RealBoundVariable::left_epsilon() const { return abs(val_df_dt) * stepUp(val_t.lo); }
RealInterval RealBoundVariable::right_epsilon() const { return abs(val_df_dt) * stepDown(val_t.hi); }

RealInterval RealBinaryBounder::left_epsilon() const
{
    RealInterval r = _right->left_epsilon();
    return _left->left_epsilon() + r;
}

RealInterval RealBinaryBounder::right_epsilon() const
{
    RealInterval r = _right->right_epsilon();
    return _left->right_epsilon() + r;
}

void RealBounder::moveToFavourableEnd()
{
    // The windows need the derivatives of this subterm itself at its leaves;
    // those of the whole expression are put back afterwards.
    RealInterval d = val_df_dt;
    eval_grad(RealInterval(1.0));
    RealInterval L = RealInterval(0.0) | left_epsilon();
    RealInterval R = RealInterval(0.0) | right_epsilon();
    eval_grad(d);
    if (val_df_dt.lo >= 0.0) {
        proj(L + RealInterval(clampedToFixedPoint(val_t.lo)));
    } else {
        proj(-(R - RealInterval(clampedToFixedPoint(val_t.hi))));
    }
}

RealInterval RealBounder::go_to_good_point()
{
    eval();
    eval_grad(RealInterval(1.0));
    std::vector<RealBounder*> goods = find_good_subterms();
    bool stalled = false;
    for (int moves = 0;; ++moves) {
        if (goods.empty()) {
            for (RealVariable* v : all_vars_t) v->range() = RealInterval(midP(v->range()));
            return eval();
        }
        bool coverAll = std::all_of(goods.begin(), goods.end(),
                                    [&](RealBounder* g) { return g->all_vars_t == all_vars_t; });
        if (coverAll || stalled || moves == max_steering_moves) break;
        auto single = std::find_if(goods.begin(), goods.end(),
                                   [](RealBounder* g) { return g->all_vars_t.size() == 1; });
        RealBounder* g = single != goods.end() ? *single : goods.front();
        VariableSet const vars = all_vars_t;
        std::vector<RealInterval> before = domainsOf(vars);
        g->moveToFavourableEnd();
        // A move that narrows nothing (a good subterm without variables, or a
        // window wider than its domains) would be chosen again and again.
        stalled = sameDomains(before, domainsOf(vars));
        eval();
        eval_grad(RealInterval(1.0));
        goods = find_good_subterms();
    }

    // Final trials: each good subterm in turn from the same box; keep the
    // box with the lowest upper bound if it beats the current one.
    RealInterval best(val_t.hi);
    VariableSet const vars = all_vars_t;
    std::vector<RealInterval> const saved = domainsOf(vars);
    std::vector<RealInterval> bestDomains = saved;
    for (RealBounder* g : goods) {
        g->moveToFavourableEnd();
        RealInterval v = eval();
        if (v.hi < best.lo) {
            best = v;
            bestDomains = domainsOf(vars);
        }
        setDomains(vars, saved);
        eval();
    }
    setDomains(vars, bestDomains);
    return best;
}

}  // namespace pellum
