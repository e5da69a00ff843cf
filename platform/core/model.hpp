#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "api/basic_alltype.hpp"
#include "api/sparse_matrix.hpp"
#include "platform/core/dag_walker.hpp"
#include "platform/core/expression_node.hpp"
#include "platform/core/interval.hpp"
#include "platform/core/load_poll.hpp"

namespace zeph {

// A byte string equal for equal parameter values; none for kinds that no
// built-in node kind uses (nodes with such parameters are never shared).
std::optional<std::string> params_signature(const basic_alltype& p);

// A problem as an expression graph: nodes numbered densely from 0, an entry
// node (number 0) that is the parent of every root, of the objective and of
// every constraint, and an exit node (number 1) that is the single child of
// every variable and constant node, so that walks meet a leaf only there.
//
// The model owns its nodes. Variables are only appended, so variable numbers
// handed out stay valid. A node or constraint may be removed (a relaxation
// model drops the rows of the box before): its number is freed and handed
// out again, the largest freed number first, before any fresh one.
//
// Numbering, by role:
//   node table         node_walker(num); it is also the node list ordered by
//                      number. A freed slot holds an inert filler node (no
//                      links, kind EXPRINFO_GHOST) that no walk from the entry
//                      reaches and topological_order() leaves out, so that
//                      code visiting every number never meets a null node.
//   variable table     var(index)
//   constraint table   constraint(number); an empty walker fills a freed slot.
//                      constraints() is the list in model order, without
//                      fillers.
//   node-to-constraint node_to_constraint()
//   counters           next node number = number_of_nodes(), variable count =
//                      number_of_variables(), next constraint number =
//                      constraint_table_size(); the freed node and constraint
//                      numbers are max-heaps (freed_node_numbers(),
//                      freed_constraint_numbers()). The counters belong to one
//                      model: no model shares its numbering with another.
class model {
 public:
  using walker = wisp::_DG_walker<expression_node>;

  // The sense the problem was stated in; the objective itself is always
  // minimized, so results are shown to the user multiplied back by it.
  enum class sense { minimize = 1, maximize = -1 };

  model();
  model(const model&) = delete;
  model& operator=(const model&) = delete;
  ~model();

  // --- graph -------------------------------------------------------------
  walker entry() const { return walker(nodes_[0].get()); }
  walker exit() const { return walker(nodes_[1].get()); }
  unsigned number_of_nodes() const { return static_cast<unsigned>(nodes_.size()); }
  // The node with that number; a number out of range is a data error.
  // Inline: the propagation and the evaluators ask for a node at every step.
  expression_node& node(unsigned num) const {
    if (num >= nodes_.size()) [[unlikely]] node_out_of_range(num);
    return *nodes_[num];
  }
  walker node_walker(unsigned num) const { return walker(&node(num)); }
  // Every node once, each child before all of its parents; freed slots are
  // left out. The poll, when given, counts each node placed: ordering a
  // model of a million nodes takes tenths of a second.
  std::vector<unsigned> topological_order(load_poll poll = {}) const;
  // Changes whenever a node is added, linked, unlinked or removed, or the
  // graph is simplified, and is never the same for two models: code that
  // keeps data derived from the graph (an evaluation order) compares it to
  // know whether that data still applies.
  std::uint64_t graph_version() const { return graph_version_; }
  // True when num is a freed node number not handed out again.
  bool is_freed(unsigned num) const;
  // Removes a node that only the entry node has as parent, and that is no
  // variable, constraint or objective; its children that lose their last
  // parent become roots. Its number is freed; walkers of the node are no
  // longer valid.
  void remove_node(walker node);
  const std::vector<unsigned>& freed_node_numbers() const { return freed_nodes_; }

  // --- variables ---------------------------------------------------------
  unsigned number_of_variables() const { return static_cast<unsigned>(variables_.size()); }
  // Appends variable number number_of_variables() with the given bounds and
  // property bits (ex_original for the problem's own variables).
  walker add_variable(const std::string& name, const interval& bounds,
                      unsigned property = ex_original);
  // The node of variable index; missing variables up to index are created
  // free, unnamed and without property bits.
  walker variable(unsigned index);
  // The node of an existing variable; an index out of range is a data error.
  walker var(unsigned index) const {
    if (index >= variables_.size()) [[unlikely]] variable_out_of_range(index);
    return walker(variables_[index]);
  }
  // Names of the variables that have one, by variable number (may be shorter
  // than the variable count).
  const std::vector<std::string>& variable_names() const { return variable_names_; }
  // The problem's own variable number index is anchor(index) plus this
  // variable (0 unless set): a variable whose range lies far from 0 against
  // its width is carried as its offset from a round double in that range, so
  // that constants near it combine with it exactly and its points may lie
  // between the doubles of its own magnitude. Points and ranges shown to the
  // user, and points read from the user, are shifted by it.
  double anchor(unsigned index) const { return index < anchors_.size() ? anchors_[index] : 0.0; }
  void set_anchor(unsigned index, double a);

  // --- nodes -------------------------------------------------------------
  // A constant node with value v; equal values share one node.
  walker constant(double v);
  // A new operator node of the given kind over the children (at least one),
  // numbered with the largest freed node number, else a fresh one. Empty
  // coeffs means 1.0 per child; an empty params value means the double 1.0
  // for a product and 0.0 for every other kind. The node is hung below the
  // entry, then linked to its children; children that were roots (other
  // than constraints and the objective, which stay below the entry) stop
  // being roots.
  walker nary(const std::vector<walker>& children, int type,
              const std::vector<double>& coeffs = {}, const basic_alltype& params = {});
  // As nary, but returns the node built before from the same kind, children,
  // coefficients and parameters when there is one, so that equal
  // sub-expressions exist once.
  walker shared_nary(const std::vector<walker>& children, int type,
                     const std::vector<double>& coeffs = {}, const basic_alltype& params = {});
  // A linear-form node: row `number_of_linear_forms()` of the linear-form
  // matrix gets the (variable, coefficient) entries, and the node reads it.
  walker linear_form(const std::vector<std::pair<unsigned, double>>& entries);

  // --- constraints -------------------------------------------------------
  // Registers node as a constraint with the given range; the node's bounds
  // are narrowed to it, and a constraint linear in the variables is flagged
  // ex_linear. The number is the largest freed constraint number, else the
  // next fresh one. Returns the constraint number.
  unsigned add_constraint(walker node, const interval& range, const std::string& name = "");
  // Removes constraint number; the node stays in the graph (below the entry
  // only while it has no other parent). Its number is freed.
  void remove_constraint(unsigned number);
  // In model order, without freed slots.
  const std::vector<walker>& constraints() const { return constraints_; }
  // By constraint number; an empty walker for a freed number.
  walker constraint(unsigned number) const;
  unsigned constraint_table_size() const { return static_cast<unsigned>(constraint_table_.size()); }
  // By constraint number (empty for a freed number).
  const std::vector<std::string>& constraint_names() const { return constraint_names_; }
  // Node number -> number of the (last) constraint that node stands for.
  const std::map<unsigned, unsigned>& node_to_constraint() const { return node_to_constraint_; }
  const std::vector<unsigned>& freed_constraint_numbers() const { return freed_constraints_; }

  // --- objective ---------------------------------------------------------
  // factor 1: minimize the node; 0: no objective (the node is ignored). The
  // objective node carries ex_objective.
  void set_objective(walker node, int factor, sense s = sense::minimize);
  walker objective() const { return objective_; }
  int objective_factor() const { return objective_factor_; }
  sense objective_sense() const { return sense_; }

  // --- further data ------------------------------------------------------
  // Known optimal points: key -> one value per variable.
  std::map<int, std::vector<double>>& known_optima() { return known_optima_; }
  const std::map<int, std::vector<double>>& known_optima() const { return known_optima_; }
  // Start levels of the variables as the problem file gave them, by
  // variable number (0 where none was given).
  std::vector<double>& start_point() { return start_point_; }
  const std::vector<double>& start_point() const { return start_point_; }
  // One row per linear form, one column per variable.
  const linalg::matrix<double>& linear_forms() const { return linear_forms_; }
  unsigned number_of_linear_forms() const { return static_cast<unsigned>(linear_rows_.size()); }
  unsigned linear_form_columns() const { return number_of_variables(); }

  // --- simplification ---------------------------------------------------
  // Simplifies the graph in place without changing any enclosure: with
  // fold_constants, an operator node over constants whose value the interval
  // arithmetic gives as one exact double becomes that constant; nodes of the
  // same kind over the same children with the same coefficients, parameters,
  // bounds and flags become one; nodes that neither a constraint, the
  // objective nor a variable reaches go. Constraints, the objective and the
  // variables stay (with their variable numbers); the remaining nodes are
  // numbered anew in their old order, so node numbers taken before (work
  // nodes, ranges) no longer apply and no node number is freed any more.
  // Constraint numbers stay.
  void basic_simplify(bool fold_constants);

  // Readable dump of the graph, one node per line, then constraints and
  // objective.
  void write(std::ostream& os) const;

 private:
  // A node's kind, child numbers, coefficients' bits and parameter
  // signature in one vector of words (the signature eight bytes a word),
  // led by the counts that keep the packing one-to-one: a large model keeps
  // one key per node, and one allocation each costs less than three.
  using share_key = std::vector<std::uint64_t>;
  static share_key make_share_key(int type, const std::vector<unsigned>& children,
                                  const std::vector<double>& coeffs, const std::string& signature);
  // Hashed rather than ordered: a large model looks a key up per node it
  // builds, and comparing long child lists down a tree costs more than
  // hashing each key once.
  struct share_key_hash {
    std::size_t operator()(const share_key& k) const;
  };

  // Numbers and stores a node prepared by the caller.
  expression_node& install(std::unique_ptr<expression_node> n);
  expression_node& new_node(int type);
  void free_node_slot(unsigned num);
  void link(expression_node& parent, expression_node& child);
  bool is_anchor(const expression_node& n) const;
  void unlink_from_entry(expression_node& child);
  void hang_on_entry(expression_node& root);
  void check_owned(walker w, const char* where) const;
  void rebuild_linear_forms();
  void graph_changed();
  // Simplification steps (model_simplify.cpp).
  void replace_uses(expression_node& old_node, expression_node& new_node);
  void fold_and_merge(bool fold_constants);
  std::vector<char> reached_from_roots() const;
  void keep_only(const std::vector<char>& keep);

  [[noreturn]] void node_out_of_range(unsigned num) const;
  [[noreturn]] void variable_out_of_range(unsigned index) const;
  std::vector<std::unique_ptr<expression_node>> nodes_;
  std::uint64_t graph_version_ = 0;
  std::vector<expression_node*> variables_;
  std::vector<std::string> variable_names_;
  std::vector<double> anchors_;
  std::map<std::uint64_t, unsigned> constants_;
  std::unordered_map<share_key, unsigned, share_key_hash> shared_;
  std::vector<unsigned> freed_nodes_;        // max-heap
  std::vector<walker> constraints_;
  std::vector<walker> constraint_table_;
  std::vector<std::string> constraint_names_;
  std::vector<unsigned> freed_constraints_;  // max-heap
  std::map<unsigned, unsigned> node_to_constraint_;
  walker objective_;
  int objective_factor_ = 0;
  sense sense_ = sense::minimize;
  std::map<int, std::vector<double>> known_optima_;
  std::vector<double> start_point_;
  std::vector<std::vector<std::pair<unsigned, double>>> linear_rows_;
  linalg::matrix<double> linear_forms_;
};

}  // namespace zeph
