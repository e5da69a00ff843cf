// The library's evaluators on a sum of many terms in several variables: a
// full natural extension against the univariate re-evaluation that reuses the
// cached terms without the designated variable, and the two reverse passes.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "pellum/AutomaticDifferentiator.hpp"
#include "pellum/RealBounder.hpp"
#include "pellum/RealUnivariateNaturalExtension.hpp"

namespace {

using namespace pellum;

// sum over i of exp(v_i * v_{i+1}) + sin(v_i) / (1 + sqr(v_{i+2})).
struct Sum {
    // The tree refers to these variables by raw pointer, and one variable occurs in many terms.
    // They are declared before root so that they are destroyed after it.
    std::vector<std::unique_ptr<RealVariable>> vars;
    std::unique_ptr<RealExpression> root;

    explicit Sum(int terms)
    {
        // Variable i ranges over [0.5 + i, 1 + i], from [0.5, 1] to [7.5, 8].
        for (int i = 0; i < 8; ++i) vars.push_back(std::make_unique<RealVariable>(RealInterval(0.5 + i, 1.0 + i)));
        RealExpression* e = new RealConstant(0.0);
        for (int i = 0; i < terms; ++i) {
            // The indices wrap around at 8: term 7 uses variables 7, 0 and 1.
            RealVariable* a = vars[i % 8].get();
            RealVariable* b = vars[(i + 1) % 8].get();
            RealVariable* c = vars[(i + 2) % 8].get();
            RealExpression* term = new RealBinaryPlus(
                new RealUnaryExp(new RealBinaryTimes(a, b)),
                new RealBinaryDiv(new RealUnarySin(a), new RealBinaryPlus(new RealConstant(1.0), new RealUnarySqr(c))));
            // The sum grows as a chain leaning to the left, so its depth rises with the number of
            // terms: 512 terms put 512 nested additions above the constant.
            e = new RealBinaryPlus(e, term);
        }
        root.reset(e);
    }
};

void BM_NaturalExtensionEval(benchmark::State& state)
{
    Sum sum(static_cast<int>(state.range(0)));
    std::unique_ptr<RealUnivNatuExte> natext(RealUnivNatuExte::build_from(*sum.root, sum.vars[0].get()));
    for (auto _ : state) benchmark::DoNotOptimize(natext->eval());
}
BENCHMARK(BM_NaturalExtensionEval)->Arg(64)->Arg(512);

void BM_UnivariateEval(benchmark::State& state)
{
    Sum sum(static_cast<int>(state.range(0)));
    // The designated variable, vars[0], occurs in the terms whose index is 0, 6 or 7 modulo 8. Of
    // 64 terms 24 contain it and 40 do not; of 512 it is 192 against 320.
    std::unique_ptr<RealUnivNatuExte> natext(RealUnivNatuExte::build_from(*sum.root, sum.vars[0].get()));
    for (auto _ : state) benchmark::DoNotOptimize(natext->univariate_eval());
}
BENCHMARK(BM_UnivariateEval)->Arg(64)->Arg(512);

void BM_BounderEvalAndGradient(benchmark::State& state)
{
    Sum sum(static_cast<int>(state.range(0)));
    std::unique_ptr<RealBounder> bounder(RealBounder::build_from(*sum.root, 1e-6, 1e-6));
    for (auto _ : state) {
        benchmark::DoNotOptimize(bounder->eval());
        // The seed 1 is the derivative of the sum with respect to itself. The pass comes after
        // eval, and both are timed together.
        bounder->eval_grad(RealInterval(1.0));
    }
}
BENCHMARK(BM_BounderEvalAndGradient)->Arg(64)->Arg(512);

void BM_ReverseModeGradient(benchmark::State& state)
{
    Sum sum(static_cast<int>(state.range(0)));
    // Declared before ad, which is given its address, so that it outlives ad.
    RealValuation grad;
    std::unique_ptr<ADCopy> ad(ADCopy::build_from(*sum.root, &grad));
    for (auto _ : state) {
        // Empties the valuation before each pair of passes, so that no entries of the previous
        // iteration remain in it.
        grad.clear();
        benchmark::DoNotOptimize(ad->eval());
        ad->ad_eval();
    }
}
BENCHMARK(BM_ReverseModeGradient)->Arg(64)->Arg(512);

}  // namespace
