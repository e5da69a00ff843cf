#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "api/basic_alltype.hpp"
#include "api/variable_indicator.hpp"
#include "platform/core/expression_kinds.hpp"
#include "platform/core/interval.hpp"

namespace zeph {

class model;

// Property bits of a node's semantics, tested with `expression_node::is`,
// which is true when the node carries any bit of the mask. One layout serves
// every mask the engines and strategies test:
//
//   bit     name                     set on
//   0x0001  ex_linear                a constraint linear in the variables
//   0x0002  ex_added_linear          a linear row a program added (cut, relaxation row)
//   0x0004  ex_objective             the objective node
//   0x0008  ex_objective_cut         a constraint bounding the objective from above
//   0x0010  ex_objective_row         the objective listed as a constraint of its own
//   0x0040  ex_kj_other              a multiplier or non-derivative row of the KJ system
//   0x0080  ex_kj_derivative         a derivative row of the Karush-John system
//   0x0100  ex_original              a variable or constraint of the problem as read
//   0x8000  ex_integer               a variable restricted to integer values
//
// Masks: 3 (ex_linear_constraint) linear constraint, 28 (ex_objective_mask)
// objective, 128 derivative row, 0x11E (ex_evaluated_constraint) a
// constraint the built-in engine encloses: an original one or one a program
// added with a bit of 0x02..0x10, which is no derivative condition.
inline constexpr unsigned ex_linear = 0x0001;
inline constexpr unsigned ex_added_linear = 0x0002;
inline constexpr unsigned ex_objective = 0x0004;
inline constexpr unsigned ex_objective_cut = 0x0008;
inline constexpr unsigned ex_objective_row = 0x0010;
inline constexpr unsigned ex_kj_other = 0x0040;
inline constexpr unsigned ex_kj_derivative = 0x0080;
inline constexpr unsigned ex_original = 0x0100;
inline constexpr unsigned ex_integer = 0x8000;

inline constexpr unsigned ex_linear_constraint = ex_linear | ex_added_linear;  // 3
inline constexpr unsigned ex_objective_mask = ex_objective | ex_objective_cut | ex_objective_row;  // 28
inline constexpr unsigned ex_evaluated_constraint =
    ex_original | ex_added_linear | ex_objective | ex_objective_cut | ex_objective_row;  // 0x11E

static_assert(ex_linear_constraint == 3 && ex_objective_mask == 28 && ex_evaluated_constraint == 0x11E);

// What a node means for the problem, beyond the function it computes: the
// fifteen semantic annotations, in this order and with these defaults. Where
// a field's role is fixed in this system it has a descriptive name; the
// others carry their default for code that reads the record field by field
// and are named by position (annotation_N is the N-th field).
struct node_semantics {
  int annotation_1 = 2;
  // The ex_* property bits; every bit lies in the low sixteen.
  std::uint16_t property = 0;
  // Set to annotation_relaxation_row on the rows a relaxation generator
  // writes into its target model.
  int annotation_3 = 6;
  // -1 marks the objective multiplier among the variables; on a derivative
  // row, v <= -3 names the variable node number -3 - v it differentiates.
  int addinfo = 0;
  bool annotation_5 = false;
  bool annotation_6 = false;
  bool annotation_7 = false;
  int annotation_8 = 0;
  bool annotation_9 = true;
  int annotation_10 = -1;
  int annotation_11 = 0;
  int annotation_12 = 0;
  int annotation_13 = -1;
  int annotation_14 = 0;
  int annotation_15 = 0;
};

inline constexpr int annotation_relaxation_row = 1;
static_assert((ex_integer | ex_original | 0xFFu) <= 0xFFFFu, "property bits must fit sixteen bits");

// Evaluation callbacks of a user-defined kind: slot k belongs to evaluator k,
// a null slot means no callback for that evaluator. Each evaluator converts
// its slot back to its own signature.
using user_callback = void (*)();
struct user_evaluator_holder {
  const user_callback* table = nullptr;
};

// One vertex of a model's expression graph. The model creates, links and
// numbers the nodes; evaluators read the public fields and walk the links
// through `wisp::_DG_walker`.
class expression_node {
 public:
  expression_node() = default;
  expression_node(const expression_node&) = delete;
  expression_node& operator=(const expression_node&) = delete;
  virtual ~expression_node() = default;

  // User functions (kind > 0) compute through these; the defaults stand for
  // a function that is identically zero.
  virtual double f_evaluate(int /*index*/, int /*nn*/, const std::vector<double>& /*x*/,
                            const variable_indicator& /*vi*/, double /*a*/, double /*b*/,
                            std::vector<double>* /*grad*/) const {
    return 0.0;
  }
  virtual interval i_evaluate(int /*index*/, int /*nn*/, const std::vector<interval>& /*x*/,
                              const variable_indicator& /*vi*/, interval /*a*/, interval /*b*/,
                              std::vector<interval>* /*grad*/) const {
    return interval(0.0, 0.0);
  }
  virtual interval cp_evaluate(int /*index*/, int /*nn*/, const std::vector<interval>& /*x*/,
                               const variable_indicator& /*vi*/, interval /*a*/, interval /*b*/,
                               std::vector<interval>* /*grad*/) const {
    return interval(0.0, 0.0);
  }

  unsigned node_num = 0;
  int function_type = EXPRINFO_GHOST;
  unsigned n_parents = 0;   // equals parent_nodes().size()
  unsigned n_children = 0;  // equals child_nodes().size()
  std::vector<double> coeffs;  // one per child, in child order
  basic_alltype params;
  interval bounds{-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
  node_semantics sem;
  variable_indicator var_indicator{0};
  user_evaluator_holder* user_evaluators = nullptr;  // not owned

  // True when the node carries any of the property bits of mask.
  bool is(unsigned mask) const { return (sem.property & mask) != 0; }

  // Graph links, one entry per edge: a child used twice appears twice.
  const std::vector<expression_node*>& child_nodes() const {
    if (unlinked_children_ != 0) close_unlinked_places();
    return children_;
  }
  const std::vector<expression_node*>& parent_nodes() const { return parents_; }

 private:
  friend class model;
  // The model unlinks a root from the entry node as soon as it gets a
  // parent. Erasing from the entry's long child list each time would shift
  // it over and over (quadratic in the model's size), so the place is only
  // emptied and the empty places are closed up, in order, at the next read.
  void close_unlinked_places() const;

  mutable std::vector<expression_node*> children_;
  std::vector<expression_node*> parents_;
  mutable unsigned unlinked_children_ = 0;
  // Place of this node among the entry node's children, or not_on_entry: a
  // node with many parents (a multiplier) must not search them on each use.
  static constexpr unsigned not_on_entry = ~0u;
  mutable unsigned entry_place_ = not_on_entry;
};

}  // namespace zeph
