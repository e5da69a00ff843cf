/*
 * Prints a model as text: a line of counts, then the nodes, the constraints and the objective. The
 * walk goes through the tables in number order and hands each node to write_node, which passes the
 * parameters of non-variable nodes on to write_params. Children, constraints and the objective
 * refer to a node as # and its number, which leads back to its node line.
 */
#include <ostream>
#include <utility>

#include "platform/core/decimal_text.hpp"
#include "platform/core/model.hpp"

namespace zeph {

namespace {

void write_params(std::ostream& os, const basic_alltype& p) {
  switch (p.kind()) {
    case alltype_double: os << p.nd(); break;
    case alltype_int: os << p.nn(); break;
    case alltype_interval: os << p.ni(); break;
    case alltype_double_vector:
    case alltype_int_vector:
    case alltype_interval_vector: {
      // The separator is empty for the first element and a comma from then on, so 1, 2 gives (1,
      // 2) and an empty vector gives ().
      os << '(';
      const char* sep = "";
      if (p.kind() == alltype_double_vector)
        for (double d : p.d()) os << std::exchange(sep, ", ") << d;
      else if (p.kind() == alltype_int_vector)
        for (int n : p.n()) os << std::exchange(sep, ", ") << n;
      else
        for (const interval& x : p.i()) os << std::exchange(sep, ", ") << x;
      os << ')';
      break;
    }
    default: os << p.type_name();
  }
}

void write_node(std::ostream& os, const expression_node& n, const model& m) {
  os << "node " << n.node_num << ": kind " << n.function_type;
  if (n.function_type == EXPRINFO_VARIABLE) {
    const int k = n.params.nn();
    os << " variable " << k;
    // The name list may be shorter than the variable count, so its size is tested before indexing.
    if (static_cast<std::size_t>(k) < m.variable_names().size() && !m.variable_names()[k].empty())
      os << " '" << m.variable_names()[k] << "'";
    if (m.anchor(static_cast<unsigned>(k)) != 0.0) os << " anchor " << e2D(m.anchor(static_cast<unsigned>(k)));
  } else if (!n.params.empty()) {
    os << " params ";
    write_params(os, n.params);
  }
  os << " bounds " << n.bounds;
  // The hex setting sticks to the stream; without the switch back, the numbers after it would
  // print in hex too.
  if (n.sem.property) os << " flags 0x" << std::hex << n.sem.property << std::dec;
  if (n.sem.addinfo) os << " addinfo " << n.sem.addinfo;
  os << " parents " << n.n_parents << " children [";
  for (std::size_t i = 0; i < n.child_nodes().size(); ++i)
    os << (i ? ", " : "") << n.coeffs[i] << "*#" << n.child_nodes()[i]->node_num;
  os << "]\n";
}

}  // namespace

void model::write(std::ostream& os) const {
  os << "model: " << number_of_nodes() << " nodes, " << number_of_variables() << " variables, "
     << constraints_.size() << " constraints\n";
  for (const auto& n : nodes_)
    if (!is_freed(n->node_num)) write_node(os, *n, *this);
  // The index is the constraint number, so numbers stay true where freed slots leave gaps.
  for (std::size_t i = 0; i < constraint_table_.size(); ++i) {
    if (constraint_table_[i].empty()) continue;
    os << "constraint " << i;
    if (!constraint_names_[i].empty()) os << " '" << constraint_names_[i] << "'";
    os << ": #" << constraint_table_[i]->node_num << " in " << constraint_table_[i]->bounds << '\n';
  }
  // Factor 0 comes first because the objective walker is dereferenced only when there is an
  // objective.
  if (objective_factor_ == 0)
    os << "objective: none\n";
  else
    os << "objective: " << (sense_ == sense::maximize ? "maximize (negated)" : "minimize") << " #"
       << objective_->node_num << " factor " << objective_factor_ << '\n';
}

}  // namespace zeph
