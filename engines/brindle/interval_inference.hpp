#pragma once
// The interval-inference splitter: evaluates every constraint over the box
// with interval arithmetic, marks the constraints whose enclosure sticks out
// of their allowed range, scores the variables by how they occur in the
// marked constraints, and keeps the best-scored ones. Service "split"
// answers one multisplit delta that bisects all of them at once; service
// "hard variables" answers their indices. Optional entry "max splits"
// (unsigned, default 10) caps their number.

#include <span>
#include <vector>

#include "api/inference_engine.hpp"
#include "api/work_node.hpp"
#include "platform/core/model.hpp"

namespace zeph_im {

class interval_inference_statistics : public zeph::statistic_info {
 public:
  void calc_effectiveness(int) override { effectiveness = 1.0; }
};

class interval_inference : public zeph::inference_engine {
 public:
  // node_order (children before parents, by node number) is only read by
  // generate_marks; it may be null and must outlive the engine.
  explicit interval_inference(gptr<zeph::work_node> const& node,
                              std::vector<unsigned> const* node_order = nullptr);

  bool update_engine(gptr<zeph::work_node> const& node) override;
  zeph::ie_return_type infer(zeph::control_data const& data) override;
  zeph::statistic_info last_call_stat() override { return statistics; }
  zeph::statistic_info cumulative_stat() override { return statistics; }

  // The chosen variable indices, best first (the list is cleared first).
  void generate_split_variable(std::vector<unsigned>& chosen) const;

  // Marks a constraint (or the objective) whose enclosure sticks out of its
  // bounds: 1 on both marks when it sticks out equally far on both sides,
  // else 2 on the side it sticks out further; excess is that distance.
  // False (and nothing changed) when the enclosure lies inside.
  bool annotate_node(zeph::model::walker const& node, std::vector<unsigned>& lower,
                     std::vector<unsigned>& upper, zeph::interval enclosure, double& excess) const;

  // Occurrence counts of one variable in one constraint.
  struct variable_counts {
    unsigned variable = 0;
    unsigned count = 0;  // occurrences
    unsigned depth = 0;  // sum of product depths over the occurrences
    bool transcendental = false, even = false;
  };
  // The counts of the marked constraints in model order, one entry for each
  // variable a constraint holds: memory in proportion to the non-zeros, not
  // to constraints times variables. The rows are those kept for the model's
  // graph (constraint_counts), read in place: they hold while the graph
  // stays as it is.
  std::vector<std::span<variable_counts const>> generate_info(std::vector<unsigned> const& lower,
                                                              std::vector<unsigned> const& upper) const;

  // Pushes the lower and upper marks of the nodes down to the children that
  // determine the nodes' lower and upper bounds, walking the node order from
  // its last entry to its first. Does nothing without a node order.
  void generate_marks(std::vector<unsigned>& lower, std::vector<unsigned>& upper,
                      std::vector<zeph::interval> const& ranges) const;

  // (i, j): which ends (0 lower, 1 upper) of a and b attain the product's
  // lower end when lower_mark is set; with only upper_mark set, the ends
  // that attain its upper end; (0, 0) when neither is set. The first pair in
  // the order (0,0), (0,1), (1,0), (1,1) wins ties.
  std::vector<unsigned> find_product_index(zeph::interval a, zeph::interval b, unsigned lower_mark,
                                           unsigned upper_mark) const;

  interval_inference_statistics statistics;
  zeph::model const* model = nullptr;               // the bound node's; null: no model
  std::vector<zeph::interval> const* ranges = nullptr;  // the bound node's ranges
  std::vector<unsigned> const* node_order = nullptr;
  unsigned max_splits = 10;

 private:
  void bind(gptr<zeph::work_node> const& node);
  // Scores of the variables from the marks, the excess list and the counts
  // of the marked constraints.
  std::vector<double> constraint_scores(std::vector<unsigned> const& lower,
                                        std::vector<unsigned> const& upper,
                                        std::vector<double> excess, double largest_excess) const;
};

}  // namespace zeph_im
