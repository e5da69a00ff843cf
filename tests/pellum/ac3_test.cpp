// The AC-3 propagator: queue discipline on counting operators, and
// propagation to a fixed point on small systems, where every solution stays
// inside the domains and an infeasible system is found out.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "pellum/AbstractPropagator.hpp"
#include "pellum/RelationalFunctions.hpp"
#include "tests/pellum/reference.hpp"

namespace pellum {
namespace {

// Narrows a variable and tells every live propagator when the domain shrank
// noticeably (by more than 1% of its width), which is what lets propagation
// stop on systems that would otherwise creep towards their fixed point.
void narrow(RealVariable& v, RealInterval const& to)
{
    RealInterval const old = v.range();
    RealInterval const now = old & to;
    if (now.is_empty()) throw Empty_Domain();
    v.range() = now;
    bool noticeable = !sameInterval(old, now) && (!std::isfinite(width(old)) || width(now) < 0.99 * width(old));
    if (!noticeable) return;
    for (auto p = Propagator::first_instance(); p != Propagator::last_instance(); ++p) (*p)->signalVarReduced(v);
}

// An operator whose step is given as a function, counting its runs.
class StepOperator : public NarrowingOperator {
public:
    StepOperator(std::vector<RealVariable*> args, std::function<void()> step)
        : NarrowingOperator(std::move(args)), _step(std::move(step))
    {
    }
    void operator()() override
    {
        ++runs;
        _step();
    }
    int runs = 0;

private:
    std::function<void()> _step;
};

// c = a * b.
StepOperator product(RealVariable& a, RealVariable& b, RealVariable& c)
{
    return StepOperator({&a, &b, &c}, [&a, &b, &c] {
        narrow(c, a.range() * b.range());
        narrow(a, Div(c.range(), b.range(), a.range()));
        narrow(b, Div(c.range(), a.range(), b.range()));
    });
}

void signalAll(AC3_Propagator& ac3, std::vector<RealVariable*> const& vars)
{
    for (RealVariable* v : vars) ac3.signalVarReduced(*v);
}

TEST(AC3Test, EmptyQueueAndUnknownVariables)
{
    AC3_Propagator ac3;
    EXPECT_TRUE(ac3.propagate());
    RealVariable lonely("lonely");
    ac3.signalVarReduced(lonely);
    EXPECT_TRUE(ac3.propagate());
}

TEST(AC3Test, EachOperatorQueuedOnceAtATime)
{
    RealVariable x("x"), y("y");
    StepOperator a({&x}, [] {}), b({&x, &y}, [] {});
    AC3_Propagator ac3;
    ac3.registerOperator(a);
    ac3.registerOperator(b);
    ac3.signalVarReduced(x);
    ac3.signalVarReduced(x);
    ac3.signalVarReduced(y);
    EXPECT_TRUE(ac3.propagate());
    EXPECT_EQ(a.runs, 1);
    EXPECT_EQ(b.runs, 1);
}

TEST(AC3Test, OperatorReducingItsOwnVariableRunsAgainBehindTheOthers)
{
    RealVariable x("x", RealInterval(0.0, 8.0));
    std::vector<char> order;
    StepOperator halve({&x}, [&] {
        order.push_back('h');
        if (x.range().hi > 2.0) narrow(x, RealInterval(0.0, x.range().hi / 2.0));
    });
    StepOperator watch({&x}, [&] { order.push_back('w'); });
    AC3_Propagator ac3;
    ac3.registerOperator(halve);
    ac3.registerOperator(watch);
    ac3.signalVarReduced(x);
    EXPECT_TRUE(ac3.propagate());
    // h reduces x and queues itself behind w; its second run reduces x again
    // and queues itself and then w, which has run meanwhile.
    EXPECT_EQ(std::string(order.begin(), order.end()), "hwhhw");
    EXPECT_TRUE(sameInterval(x.range(), RealInterval(0.0, 2.0)));
}

TEST(AC3Test, FailureLeavesTheRestQueuedAndOtherExceptionsPassOut)
{
    RealVariable x("x", RealInterval(0.0, 1.0));
    StepOperator fail({&x}, [] { throw Empty_Domain(); }), after({&x}, [] {});
    AC3_Propagator ac3;
    ac3.registerOperator(fail);
    ac3.registerOperator(after);
    ac3.signalVarReduced(x);
    EXPECT_FALSE(ac3.propagate());
    EXPECT_EQ(after.runs, 0);
    EXPECT_TRUE(ac3.propagate());
    EXPECT_EQ(after.runs, 1);
    EXPECT_EQ(fail.runs, 1);

    StepOperator odd({&x}, [] { throw std::runtime_error("odd"); });
    ac3.registerOperator(odd);
    ac3.signalVarReduced(x);
    EXPECT_FALSE(ac3.propagate());  // fail runs first
    EXPECT_THROW(ac3.propagate(), std::runtime_error);
    // odd is off the queue and may be queued again.
    ac3.signalVarReduced(x);
    EXPECT_FALSE(ac3.propagate());
    EXPECT_EQ(odd.runs, 1);
}

TEST(AC3Test, CircleAndLineNarrowToTheirCrossingAndKeepIt)
{
    RealVariable x("x", RealInterval(0.0, 2.0)), y("y", RealInterval(-2.0, 2.0));
    // x^2 + y^2 = 1 and y = 2x - 1/2.
    StepOperator circle({&x, &y}, [&] {
        narrow(x, N_root(RealInterval(1.0) - sqr(y.range()), 2, x.range()));
        narrow(y, N_root(RealInterval(1.0) - sqr(x.range()), 2, y.range()));
    });
    StepOperator line({&x, &y}, [&] {
        narrow(y, RealInterval(2.0) * x.range() - RealInterval(0.5));
        narrow(x, (y.range() + RealInterval(0.5)) / RealInterval(2.0));
    });
    AC3_Propagator ac3;
    ac3.registerOperator(circle);
    ac3.registerOperator(line);
    signalAll(ac3, {&x, &y});
    ASSERT_TRUE(ac3.propagate());
    // The crossing with x >= 0: x = (2 + sqrt(19)) / 10.
    test::mpfr_real const sx = (test::mpfr_real(2.0) + zeph::test::sqrt(test::mpfr_real(19.0))) / test::mpfr_real(10.0);
    test::mpfr_real const sy = test::mpfr_real(2.0) * sx - test::mpfr_real(0.5);
    EXPECT_TRUE(zeph::test::encloses(x.range(), sx));
    EXPECT_TRUE(zeph::test::encloses(y.range(), sy));
    EXPECT_LT(width(x.range()), 1e-3);
    EXPECT_LT(width(y.range()), 1e-3);
}

TEST(AC3Test, ProductChainKeepsEverySampledSolution)
{
    RealVariable x("x", RealInterval(1.0, 2.0)), y("y", RealInterval(1.0, 2.0)), z("z", RealInterval(0.0, 10.0)),
        w("w", RealInterval(5.0, 6.0));
    StepOperator xy = product(x, y, z), yz = product(y, z, w);
    AC3_Propagator ac3;
    ac3.registerOperator(xy);
    ac3.registerOperator(yz);
    signalAll(ac3, {&x, &y, &z, &w});
    ASSERT_TRUE(ac3.propagate());
    EXPECT_GT(y.range().lo, 1.0);  // y^2 x >= 5 needs y >= sqrt(5/2)
    // Dyadic samples multiply exactly: z = x y, w = y z.
    int kept = 0;
    for (int i = 16; i <= 32; ++i) {
        for (int j = 16; j <= 32; ++j) {
            double xs = i / 16.0, ys = j / 16.0, zs = xs * ys, ws = ys * zs;
            if (ws < 5.0 || ws > 6.0) continue;
            ++kept;
            EXPECT_TRUE(x.range().contains(xs) && y.range().contains(ys) && z.range().contains(zs) && w.range().contains(ws))
                << xs << " " << ys;
        }
    }
    EXPECT_GT(kept, 5);
    // At the fixed point no operator narrows noticeably any more.
    int const runs = xy.runs + yz.runs;
    xy();
    yz();
    EXPECT_TRUE(ac3.propagate());
    EXPECT_EQ(xy.runs + yz.runs, runs + 2);
}

TEST(AC3Test, InfeasibleSystemReportsAnEmptyDomain)
{
    RealVariable x("x", RealInterval(1.0, 2.0)), y("y", RealInterval(1.0, 2.0)), z("z", RealInterval(5.0, 6.0));
    StepOperator xy = product(x, y, z);
    AC3_Propagator ac3;
    ac3.registerOperator(xy);
    signalAll(ac3, {&x, &y, &z});
    EXPECT_FALSE(ac3.propagate());
}

// x <= 0.999 y and y <= 0.999 x creep towards 0 by a thousandth per step;
// propagation stops once the steps are no longer noticeable, with the
// solution x = y = 0 kept.
TEST(AC3Test, SlowNarrowingStops)
{
    RealVariable x("x", RealInterval(0.0, 1.0)), y("y", RealInterval(0.0, 1.0));
    StepOperator first({&x, &y}, [&] { narrow(x, RealInterval(0.0, 0.999) * y.range()); });
    StepOperator second({&x, &y}, [&] { narrow(y, RealInterval(0.0, 0.999) * x.range()); });
    AC3_Propagator ac3;
    ac3.registerOperator(first);
    ac3.registerOperator(second);
    signalAll(ac3, {&x, &y});
    EXPECT_TRUE(ac3.propagate());
    EXPECT_LT(first.runs + second.runs, 10);
    EXPECT_TRUE(x.range().contains(0.0) && y.range().contains(0.0));
}

}  // namespace
}  // namespace pellum
