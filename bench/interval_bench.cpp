// Cost of the interval operations next to the same double operations, over
// arrays of operands so that nothing folds away.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "platform/core/interval.hpp"

namespace {

// The length of all four operand arrays. The timed loop in run counts to it and does not ask the
// vectors for their size, so the arrays must never be shorter.
constexpr std::size_t count = 1024;

// Operand pairs in two forms: a and b as doubles, x and y as intervals whose lower ends are those
// same doubles, so both series work on like magnitudes. Values start at 0.5 and widths stay within
// 0.1, so every interval is positive and no divisor contains zero.
struct operands {
    std::vector<double> a, b;
    std::vector<zeph::interval> x, y;

    operands()
    {
        // The fixed seed gives every run of the program the same operands. One generator feeds all
        // the draws, so reordering the four lines of the loop would change the data.
        std::mt19937_64 rng(42);
        std::uniform_real_distribution<double> value(0.5, 4.0), spread(0.0, 0.1);
        for (std::size_t i = 0; i < count; ++i) {
            a.push_back(value(rng));
            b.push_back(value(rng));
            x.emplace_back(a.back(), a.back() + spread(rng));
            y.emplace_back(b.back(), b.back() + spread(rng));
        }
    }
};

// Built on the first call and shared by all the benchmarks. The callers fetch it as an argument of
// run, hence before the timed loop starts.
operands const& data()
{
    static operands const d;
    return d;
}

// One pass applies op to every pair of operands.
template <class T, class Op>
void run(benchmark::State& state, std::vector<T> const& a, std::vector<T> const& b, Op op)
{
    for (auto _ : state) {
        // Each result is passed to DoNotOptimize by itself; otherwise the compiler could drop the
        // operations whose results nobody reads.
        for (std::size_t i = 0; i < count; ++i) benchmark::DoNotOptimize(op(a[i], b[i]));
    }
    // An item is one application of op, so the item rate is per operation, whereas the reported
    // time is for a pass of 1024.
    state.SetItemsProcessed(state.iterations() * count);
}

template <class Op>
void run_doubles(benchmark::State& state, Op op)
{
    run(state, data().a, data().b, op);
}

template <class Op>
void run_intervals(benchmark::State& state, Op op)
{
    run(state, data().x, data().y, op);
}

}  // namespace

static void double_add(benchmark::State& s) { run_doubles(s, [](double a, double b) { return a + b; }); }
static void double_sub(benchmark::State& s) { run_doubles(s, [](double a, double b) { return a - b; }); }
static void double_mul(benchmark::State& s) { run_doubles(s, [](double a, double b) { return a * b; }); }
static void double_div(benchmark::State& s) { run_doubles(s, [](double a, double b) { return a / b; }); }
// The functions of one argument take a second operand and ignore it, so that they fit the
// two-operand call in run.
static void double_exp(benchmark::State& s) { run_doubles(s, [](double a, double) { return std::exp(a); }); }
static void double_sin(benchmark::State& s) { run_doubles(s, [](double a, double) { return std::sin(a); }); }

using zeph::interval;
static void interval_add(benchmark::State& s) { run_intervals(s, [](interval const& a, interval const& b) { return a + b; }); }
static void interval_sub(benchmark::State& s) { run_intervals(s, [](interval const& a, interval const& b) { return a - b; }); }
static void interval_mul(benchmark::State& s) { run_intervals(s, [](interval const& a, interval const& b) { return a * b; }); }
static void interval_div(benchmark::State& s) { run_intervals(s, [](interval const& a, interval const& b) { return a / b; }); }
static void interval_exp(benchmark::State& s) { run_intervals(s, [](interval const& a, interval const&) { return zeph::exp(a); }); }
static void interval_sin(benchmark::State& s) { run_intervals(s, [](interval const& a, interval const&) { return zeph::sin(a); }); }

// Registered in pairs, so that each interval operation is reported right below its double
// counterpart.
BENCHMARK(double_add);
BENCHMARK(interval_add);
BENCHMARK(double_sub);
BENCHMARK(interval_sub);
BENCHMARK(double_mul);
BENCHMARK(interval_mul);
BENCHMARK(double_div);
BENCHMARK(interval_div);
BENCHMARK(double_exp);
BENCHMARK(interval_exp);
BENCHMARK(double_sin);
BENCHMARK(interval_sin);
