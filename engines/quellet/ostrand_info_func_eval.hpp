#pragma once
// Double value of every node of a model's expression graph at one point:
// the info generator's evaluator, driven by zeph::recursive_short_cut_walk.
// Plain double arithmetic (no enclosures); truth-valued kinds give 1 for
// true and 0 for false (IN also -1 for outside).

#include <memory>
#include <vector>

#include "api/evaluators/cached_forward_evaluator_base.hpp"
#include "platform/core/model.hpp"

namespace zeph {

// Working storage of one node visit. A child's visit starts afresh, so the
// kept terms and bin counters are not copied into the children's evaluators.
struct func_eval_scratch {
  double term = 0.0;               // SCPROD's pending factor, -59's square
  std::vector<double> kept;        // ALLDIFF: the terms seen so far
  std::vector<unsigned> bins;      // HISTOGRAM: hits per bin

  func_eval_scratch() = default;
  func_eval_scratch(func_eval_scratch const& o) : term(o.term) {}
  func_eval_scratch& operator=(func_eval_scratch const& o) {
    term = o.term;
    kept.clear();
    bins.clear();
    return *this;
  }
};

struct func_eval_type {
  std::vector<double> const* point = nullptr;  // one value per variable
  std::vector<double>* cache = nullptr;        // one value per node, may be null
  zeph::model const* model = nullptr;
  func_eval_scratch scratch;
  double value = 0.0;  // the value of the node under evaluation so far
  int child = 0;       // the child whose value the next update receives
  // Which cache entries an earlier step wrote: only those may be read back.
  std::shared_ptr<std::vector<char>> written;
};

class func_eval final
    : public cached_forward_evaluator_base<func_eval_type, expression_node, double,
                                           model::walker> {
 public:
  // cache: null turns caching off. written: the record of filled cache
  // entries; pass the same one to later walks over the same cache to reuse
  // their values, or null for a record that starts empty. changed: the
  // variables that differ from the point the cache was filled at.
  func_eval(std::vector<double> const& point, std::vector<double>* cache,
            zeph::model const& m, variable_indicator const* changed,
            std::shared_ptr<std::vector<char>> written = nullptr);

  model::walker short_cut_to(expression_node const& n) override;
  bool is_cached(expression_node const& n) override;
  void initialize() override {}
  int initialize(expression_node const& n) override;
  void calculate(expression_node const& n) override;
  void retrieve_from_cache(expression_node const& n) override;
  int update(expression_node const& n, double const& v) override;
  int update(double const& r) override;
  double calculate_value(bool) override { return eval_data.value; }

 private:
  int step(expression_node const& n, double v);
  int step_truth(expression_node const& n, double v);
  int step_histogram(expression_node const& n, double t);
  int step_level(expression_node const& n, double t);
};

}  // namespace zeph
