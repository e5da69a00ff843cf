// The cost of the rows derived from pairs of linear equality rows, against
// the propagation that holds them: quistor builds its propagation for every
// box, so building the derived rows must stay a small part of that; a run
// narrows by them once per round.
//
// Models: wall (two linear rows sharing free variables) and a generated
// worst case of the caps: many rows, each of many free variables, all
// sharing them.

#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/services/gams_reader.hpp"
#include "platform/services/interval_propagation.hpp"
#include "platform/services/linear_eliminations.hpp"

namespace {

using namespace zeph;

// rows equality rows over the same n free variables, coefficients 1..n
// shifted per row, and a product row so the model is not linear.
std::string dense_free_rows(int rows, int n) {
  std::ostringstream t;
  t << "Variables objvar";
  for (int j = 0; j < n; ++j) t << ", x" << j;
  t << ";\nEquations f";
  for (int i = 0; i < rows; ++i) t << ", g" << i;
  t << ";\nf.. objvar =E= x0*x1;\n";
  for (int i = 0; i < rows; ++i) {
    t << "g" << i << "..";
    for (int j = 0; j < n; ++j) t << (j ? " + " : " ") << (1 + (i + j) % n) << "*x" << j;
    t << " =E= " << i << ";\n";
  }
  t << "Model m /all/; Solve m using nlp minimizing objvar;\n";
  return t.str();
}

std::unique_ptr<model> load(std::string const& which) {
  if (which == "wall") return gams::read_model(std::string(ZEPH_SHARED_DIR) + "/problems/globallib/wall.gms");
  return gams::read_model_text(dense_free_rows(16, 16), "dense.gms");
}

std::vector<model::walker> roots_of(model const& m) {
  std::vector<model::walker> roots = m.constraints();
  roots.push_back(m.objective());
  return roots;
}

void build_propagation(benchmark::State& state, std::string const& which) {
  auto const m = load(which);
  for (auto _ : state) benchmark::DoNotOptimize(std::make_unique<interval_propagation>(*m));
}

void build_eliminations(benchmark::State& state, std::string const& which) {
  auto const m = load(which);
  auto const roots = roots_of(*m);
  for (auto _ : state) {
    linear_eliminations const e(*m, roots);
    benchmark::DoNotOptimize(e.size());
  }
  state.counters["rows"] = static_cast<double>(linear_eliminations(*m, roots).size());
}

// Every variable in [-10, 10].
std::vector<interval> small_box(model const& m) {
  std::vector<interval> start;
  for (unsigned k = 0; k < m.number_of_nodes(); ++k) start.push_back(m.node(k).bounds);
  for (unsigned j = 0; j < m.number_of_variables(); ++j) start[m.var(j)->node_num] = interval(-10.0, 10.0);
  return start;
}

// A whole run (sweeps, derived rows, row test) on a fresh propagation, as
// quistor makes one per box.
void build_and_run(benchmark::State& state, std::string const& which) {
  auto const m = load(which);
  std::vector<interval> const start = small_box(*m);
  for (auto _ : state) {
    std::vector<interval> r = start;
    benchmark::DoNotOptimize(interval_propagation(*m).run(r));
  }
}

void narrow_once(benchmark::State& state, std::string const& which) {
  auto const m = load(which);
  linear_eliminations const e(*m, roots_of(*m));
  std::vector<interval> const start = small_box(*m);
  std::vector<unsigned> changed;
  for (auto _ : state) {
    std::vector<interval> r = start;
    changed.clear();
    benchmark::DoNotOptimize(e.narrow(r, changed));
  }
}

}  // namespace

BENCHMARK_CAPTURE(build_propagation, wall, std::string("wall"));
BENCHMARK_CAPTURE(build_and_run, wall, std::string("wall"));
BENCHMARK_CAPTURE(build_eliminations, wall, std::string("wall"));
BENCHMARK_CAPTURE(narrow_once, wall, std::string("wall"));
BENCHMARK_CAPTURE(build_propagation, dense_16x16, std::string("dense"));
BENCHMARK_CAPTURE(build_and_run, dense_16x16, std::string("dense"));
BENCHMARK_CAPTURE(build_eliminations, dense_16x16, std::string("dense"));
BENCHMARK_CAPTURE(narrow_once, dense_16x16, std::string("dense"));
