// Interval value, backward and forward interval gradients of real models
// against a plain double evaluation of the same graph (the reference for the
// ratios). The value and forward-gradient walks run over their flat orders;
// the "_recursive" variants walk the same graph recursively, for comparison
// in the same run.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "api/evaluators/func_id_eval.hpp"
#include "api/evaluators/ider_eval.hpp"
#include "api/evaluators/iderf_eval.hpp"
#include "api/evaluators/interval_eval.hpp"
#include "api/evaluators/short_cut_walk.hpp"
#include "bench/globallib_models.hpp"
#include "platform/services/double_eval.hpp"

namespace {

using namespace zeph;
using bench::loaded_model;
using bench::model_named;

// Times plain double, interval and gradient evaluation on the same named models. Each function
// fetches its model by reference before the timed loop, so loading and the setup of evaluators and
// vectors stay out of the measurement, while the interval evaluators are built anew for each walk
// inside it. The macro at the end registers the whole set for one model, which puts the double
// reference and the interval variants side by side in one run.
void double_value(benchmark::State& state, std::string const& name) {
  loaded_model& l = model_named(name);
  double_evaluator d(*l.m, l.roots);
  for (auto _ : state) benchmark::DoNotOptimize(d.evaluate(l.x));
}

// Starts a separate walk with a fresh evaluator at each root, so a node below several roots can be
// visited once per root.
void interval_value(benchmark::State& state, std::string const& name) {
  loaded_model& l = model_named(name);
  for (auto _ : state)
    for (auto const& r : l.roots)
      benchmark::DoNotOptimize(recursive_short_cut_walk(r, interval_eval(l.box, nullptr, *l.m, nullptr)));
}

// One walk from the graph's entry node: every node once, as the double
// evaluator does.
void interval_graph_value(benchmark::State& state, std::string const& name) {
  loaded_model& l = model_named(name);
  for (auto _ : state)
    benchmark::DoNotOptimize(recursive_short_cut_walk(l.m->entry(), interval_eval(l.box, nullptr, *l.m, nullptr)));
}

// Same start node and evaluator as interval_graph_value; only the walker differs, so the gap
// between the two is the cost of the walk.
void interval_graph_value_recursive(benchmark::State& state, std::string const& name) {
  loaded_model& l = model_named(name);
  for (auto _ : state)
    benchmark::DoNotOptimize(recursive_walk_only(l.m->entry(), interval_eval(l.box, nullptr, *l.m, nullptr)));
}

// One value pass per iteration serves the gradients of all roots.
void double_value_and_gradient(benchmark::State& state, std::string const& name) {
  loaded_model& l = model_named(name);
  double_evaluator d(*l.m, l.roots);
  std::vector<double> g(l.x.size());
  for (auto _ : state) {
    d.evaluate(l.x);
    for (std::size_t r = 0; r < l.roots.size(); ++r) {
      // add_gradient adds into g, so without clearing it each root's gradient would be summed onto
      // those of the roots before it.
      std::fill(g.begin(), g.end(), 0.0);
      d.add_gradient(r, 1.0, g);
    }
    benchmark::DoNotOptimize(g.data());
  }
}

// Needs two walks per root, in this order: the first is given l.partials to fill, the second reads
// them while it gathers the gradient in g.
void backward_gradient(benchmark::State& state, std::string const& name) {
  loaded_model& l = model_named(name);
  std::vector<interval> g(l.x.size());
  for (auto _ : state)
    for (auto const& r : l.roots) {
      recursive_short_cut_walk(r, func_id_eval(l.box, l.ranges, nullptr, l.partials, *l.m, nullptr));
      // Cleared for each root, so that g holds the gradient of one root and not a running sum.
      std::fill(g.begin(), g.end(), interval(0.0));
      recursive_short_cut_walk(r, ider_eval(l.partials, g, l.box, *l.m));
      benchmark::DoNotOptimize(g.data());
    }
}

// Needs one walk per root and no gradient vector from the caller: the result comes back from the
// walk itself.
void forward_gradient(benchmark::State& state, std::string const& name) {
  loaded_model& l = model_named(name);
  for (auto _ : state)
    for (auto const& r : l.roots)
      benchmark::DoNotOptimize(recursive_short_cut_walk(r, iderf_eval(l.box, l.ranges, *l.m, nullptr)));
}

// Differs from forward_gradient in the walker alone, so the two must keep the same evaluator
// arguments to stay comparable.
void forward_gradient_recursive(benchmark::State& state, std::string const& name) {
  loaded_model& l = model_named(name);
  for (auto _ : state)
    for (auto const& r : l.roots)
      benchmark::DoNotOptimize(recursive_walk_only(r, iderf_eval(l.box, l.ranges, *l.m, nullptr)));
}

// The name is used twice: as the label after the slash, as in double_value/ex8_1_7, and as the
// string passed to model_named. The last line has no semicolon, since the use supplies it. A new
// benchmark function runs only once it is added here.
#define ZEPH_EVAL_BENCH(name)                                     \
  BENCHMARK_CAPTURE(double_value, name, #name);                   \
  BENCHMARK_CAPTURE(interval_value, name, #name);                 \
  BENCHMARK_CAPTURE(interval_graph_value, name, #name);           \
  BENCHMARK_CAPTURE(interval_graph_value_recursive, name, #name); \
  BENCHMARK_CAPTURE(double_value_and_gradient, name, #name);      \
  BENCHMARK_CAPTURE(backward_gradient, name, #name);              \
  BENCHMARK_CAPTURE(forward_gradient, name, #name);               \
  BENCHMARK_CAPTURE(forward_gradient_recursive, name, #name)

// Each name must be one that model_named can find. Three models with eight functions each give 24
// benchmarks.
ZEPH_EVAL_BENCH(ex8_1_7);
ZEPH_EVAL_BENCH(ex14_2_7);
ZEPH_EVAL_BENCH(dispatch);

}  // namespace
