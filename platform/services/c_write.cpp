// The model as C source: each function evaluates the nodes below its root
// in an order that puts children first, one temporary per node.

#include <ostream>
#include <sstream>

#include "api/exceptions.hpp"
#include "api/work_node.hpp"
#include "platform/core/expression_kinds.hpp"
#include "platform/core/model.hpp"
#include "platform/services/c_numbers.hpp"
#include "platform/services/graph_order.hpp"
#include "platform/services/report_modules.hpp"

namespace zeph_rm {

namespace {

// Turns model nodes into C text with the names set in c_write. It keeps references to the module
// and the model, so it must not outlive either.
class c_emitter {
 public:
  c_emitter(c_write const& texts, zeph::model const& m, bool multipliers)
      : t_(texts), m_(m), multipliers_(multipliers) {
    // The count of original variables is the offset at which multiplier indices begin.
    for (unsigned j = 0; j < m.number_of_variables(); ++j)
      if (m.var(j)->is(zeph::ex_original)) ++n_original_;
  }

  std::string parameters() const {
    std::string p = t_.array_type + " " + t_.variable_array;
    if (multipliers_) p += ", " + t_.array_type + " " + t_.multiplier_array;
    return p;
  }

  // Statements computing root's value into its temporary; returns its name.
  std::string body(std::ostream& out, zeph::model::walker root, char const* indent) const {
    // Children come first, so each temporary is declared before an expression uses it, and a node
    // with several parents is computed once and then named.
    for (unsigned k : zeph::order_below(m_, {root})) {
      zeph::expression_node const& n = m_.node(k);
      out << indent << t_.value_type << " " << temp(k) << " = " << expression(n) << ";\n";
    }
    return temp(root->node_num);
  }

 private:
  std::string temp(unsigned k) const { return t_.index_name + std::to_string(k); }

  std::string number(double v) const {
    std::ostringstream s;
    write_c_number(s, v);
    return s.str();
  }

  std::string variable(zeph::expression_node const& n) const {
    unsigned const j = static_cast<unsigned>(n.params.nn());
    // With multipliers on, a variable that is not original is read from the second array: with 3
    // originals, variable 5 becomes element 2. This numbering relies on the originals having the
    // lowest indices. With multipliers off, every variable keeps its own index in the one array.
    if (multipliers_ && !m_.var(j)->is(zeph::ex_original))
      return t_.multiplier_array + "[" + std::to_string(j - n_original_) + "]";
    return t_.variable_array + "[" + std::to_string(j) + "]";
  }

  // c_i * child_i
  std::string scaled(zeph::expression_node const& n, std::size_t i) const {
    return "(" + number(n.coeffs.at(i)) + " * " + temp(n.child_nodes().at(i)->node_num) + ")";
  }
  // c_0 * child_0 + nd, the argument of the unary kinds
  std::string argument(zeph::expression_node const& n) const {
    // The outer brackets double as the call's brackets when a function name is put in front:
    // "sqrt" followed by this text is a complete call.
    return "(" + scaled(n, 0) + " + " + number(n.params.nd()) + ")";
  }
  // The start value keeps the expression valid when the node has no children.
  std::string fold(zeph::expression_node const& n, std::string start, char const* op) const {
    for (std::size_t i = 0; i < n.child_nodes().size(); ++i) start += std::string(" ") + op + " " + scaled(n, i);
    return start;
  }

  // The text becomes the whole right side of one declaration, so sums and products need no
  // brackets around them. Children appear as temporaries, which keeps the text short however deep
  // the graph is.
  std::string expression(zeph::expression_node const& n) const {
    using namespace zeph;
    std::size_t const k = n.child_nodes().size();
    switch (n.function_type) {
      case EXPRINFO_CONSTANT: return number(n.params.nd());
      case EXPRINFO_VARIABLE: return variable(n);
      case EXPRINFO_SUM: return fold(n, number(n.params.nd()), "+");
      case EXPRINFO_LINEAR:
      case EXPRINFO_LIN: return fold(n, "0.0", "+");
      case EXPRINFO_PROD: {
        // The constant factor is in nd; coeffs are not read for this kind, nor for the reciprocal
        // and the quotient.
        std::string p = number(n.params.nd());
        for (std::size_t i = 0; i < k; ++i) p += " * " + temp(n.child_nodes()[i]->node_num);
        return p;
      }
      case EXPRINFO_MAX:
      case EXPRINFO_MIN: {
        std::string best = number(n.params.nd());
        char const* f = n.function_type == EXPRINFO_MAX ? "fmax(" : "fmin(";
        // Each child wraps the text so far, since fmax and fmin take two arguments: two children
        // give fmax(fmax(nd, s0), s1). The constant nd takes part in the comparison.
        for (std::size_t i = 0; i < k; ++i) best = f + best + ", " + scaled(n, i) + ")";
        return best;
      }
      case EXPRINFO_MONOME: {
        std::string p = "1.0";
        // Each child is scaled before its power is taken, so coefficient 3 with exponent 2
        // contributes a factor 9.
        for (std::size_t i = 0; i < k; ++i)
          p += " * pow(" + scaled(n, i) + ", " + std::to_string(n.params.n().at(i)) + ")";
        return p;
      }
      case EXPRINFO_SCPROD: {
        std::string s = "0.0";
        // Children are taken in neighbouring pairs, four of them giving s0 * s1 + s2 * s3; the
        // test on i + 1 keeps both members of a pair in range.
        for (std::size_t i = 0; i + 1 < k; i += 2) s += " + " + scaled(n, i) + " * " + scaled(n, i + 1);
        return s;
      }
      case EXPRINFO_RECIPROCAL: return number(n.params.nd()) + " / " + temp(n.child_nodes()[0]->node_num);
      case EXPRINFO_SQUARE: return argument(n) + " * " + argument(n);
      case EXPRINFO_SQRT: return "sqrt" + argument(n);
      case EXPRINFO_ABS: return "fabs" + argument(n);
      case EXPRINFO_IPOW: return "pow(" + scaled(n, 0) + ", " + std::to_string(n.params.nn()) + ")";
      case EXPRINFO_EXP: return "exp" + argument(n);
      case EXPRINFO_LOG: return "log" + argument(n);
      case EXPRINFO_SIN: return "sin" + argument(n);
      case EXPRINFO_COS: return "cos" + argument(n);
      case EXPRINFO_GAUSS: {
        auto const& p = n.params.d();
        // The parameters are the centre and the width. With centre 1, width 2 and a scaled child
        // of 5, w is 2 and the result is exp(-4), because the minus applies to the product of the
        // two w.
        std::string const w = "((" + scaled(n, 0) + " - " + number(p.at(0)) + ") / " + number(p.at(1)) + ")";
        return "exp(-" + w + " * " + w + ")";
      }
      // The shift nd belongs to the base alone; the exponent is the second child times its
      // coefficient.
      case EXPRINFO_POW: return "pow(" + argument(n) + ", " + scaled(n, 1) + ")";
      case EXPRINFO_DIV: {
        // The first child is the numerator and each later one divides in turn: nd * t0 / t1 / t2
        // groups from the left in C.
        std::string d = number(n.params.nd()) + " * " + temp(n.child_nodes()[0]->node_num);
        for (std::size_t i = 1; i < k; ++i) d += " / " + temp(n.child_nodes()[i]->node_num);
        return d;
      }
      case EXPRINFO_ATAN2: return "atan2(" + scaled(n, 0) + ", " + scaled(n, 1) + ")";
      case EXPRINFO_XEXP: {
        std::string const x = temp(n.child_nodes()[0]->node_num);
        // The coefficient acts inside the exponent only, not on the leading factor.
        return x + " * exp(" + number(n.coeffs.at(0)) + " * " + x + ")";
      }
      case EXPRINFO_ASQR: {
        auto c = [&](std::size_t i) { return temp(n.child_nodes().at(i)->node_num); };
        std::string const s = "(" + c(0) + " - " + c(1) + " + " + c(2) + ")";
        // Children 1, 2 and 3 give s = 2 and the value 4 + 8 = 12.
        return s + " * " + s + " + 4.0 * " + c(0) + " * " + c(1);
      }
      default:
        // A kind without a case stops the writing here, when the text before it has already gone
        // to the stream.
        throw zeph::nyi_exception("C Write: node kind " + std::to_string(n.function_type) + " has no C form");
    }
  }

  c_write const& t_;
  zeph::model const& m_;
  bool multipliers_;
  unsigned n_original_ = 0;
};

}  // namespace

c_write::c_write(gptr<zeph::work_node> const& node) : report_module("C Write", node) {}

std::ostream& c_write::print(zeph::control_data const& data, std::ostream& out) const {
  zeph::work_node const& node = **wnode;
  if (!node.model_handle) throw zeph::api_exception(zeph::api_data_error, name + ": the work node has no model");
  c_print(**node.model_handle, out, data);
  return out;
}

// Writes two functions between the module's framing texts: the objective, then one that selects a
// constraint by its index. Both get the same parameter list.
void c_write::c_print(zeph::model const& m, std::ostream& out, zeph::control_data const& data) const {
  bool multipliers = false;
  data.assign("with multipliers", multipliers, false);
  c_emitter const emit(*this, m, multipliers);
  out << includes << qualifier << objective_head << emit.parameters() << objective_open;
  // A zero factor means there is no objective, so its node is not touched.
  if (m.objective_factor() == 0) {
    out << "  return 0.0;\n";
  } else {
    std::string const v = emit.body(out, m.objective(), "  ");
    out << "  return " << m.objective_factor() << " * " << v << ";\n";
  }
  out << objective_close << qualifier << constraint_head << emit.parameters() << constraint_open << switch_open;
  for (std::size_t i = 0; i < m.constraints().size(); ++i) {
    // The braces give each case its own scope, so constraints that share nodes can declare the
    // same temporaries again.
    out << "    case " << i << ": {\n";
    std::string const v = emit.body(out, m.constraints()[i], "      ");
    out << "      return " << v << ";\n    }\n";
  }
  // Every case returns, so this value is left for an index that no case took.
  out << switch_close << "  return 0.0;\n" << constraint_close;
}

}  // namespace zeph_rm
