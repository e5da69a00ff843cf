#pragma once
// Library problems loaded once per benchmark program, with a small box around
// the known optimum and the stores the interval evaluators need.

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "api/evaluators/func_id_eval.hpp"
#include "api/evaluators/prep_id_eval.hpp"
#include "api/evaluators/short_cut_walk.hpp"
#include "platform/services/gams_reader.hpp"

namespace zeph::bench {

struct loaded_model {
  std::unique_ptr<model> m;
  std::vector<model::walker> roots;  // the constraints and the objective
  std::vector<double> x;             // the known optimum
  std::vector<interval> box, ranges;
  partials_store partials;

  explicit loaded_model(std::string const& name) {
    const std::string dir = std::string(ZEPH_SHARED_DIR) + "/problems/globallib/";
    m = gams::read_model(dir + name + ".gms");
    gams::read_known_optimum(*m, dir + name + ".inc");
    x = m->known_optima().at(0);
    for (double v : x) box.emplace_back(v - 1e-3 * (1 + std::abs(v)), v + 1e-3 * (1 + std::abs(v)));
    roots = m->constraints();
    if (m->objective_factor() != 0) roots.push_back(m->objective());
    ranges.assign(m->number_of_nodes(), interval(-INFINITY, INFINITY));
    partials.resize(m->number_of_nodes());
    recursive_short_cut_walk(m->entry(), prep_id_eval(partials));
  }
};

inline loaded_model& model_named(std::string const& name) {
  static std::map<std::string, std::unique_ptr<loaded_model>> cache;
  auto& slot = cache[name];
  if (!slot) slot = std::make_unique<loaded_model>(name);
  return *slot;
}

}  // namespace zeph::bench
