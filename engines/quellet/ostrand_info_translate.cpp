// The translation of the expression graph: values at the known optima, the
// node walk, the rows of the matrix with their bounds, and the check of the
// rows against the graph's values at the known optima.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <limits>
#include <map>

#include "api/evaluators/short_cut_walk.hpp"
#include "api/interval_functions.hpp"
#include "api/std_printers.hpp"
#include "engines/quellet/ostrand_info.hpp"
#include "engines/quellet/ostrand_info_func_eval.hpp"

namespace zeph_im {
namespace {

// Turns the whole expression graph into a coefficient matrix with bounds and right-hand sides, and
// measures how well its rows reproduce the graph's values. The stages share one info_constants:
// known optima are evaluated at the nodes, the nodes are translated in the given order, and those
// holding a variable or an equation number are turned into rows. Nodes recorded as roots are then
// recomputed from their rows at each optimum and compared with the graph. Each stage reads what
// the earlier ones stored, so their order is fixed.
constexpr double inf = std::numeric_limits<double>::infinity();

// False only when neither side is a finite limit, as for (-inf, inf); such a range gives no reason
// for a bound row.
bool has_finite_side(zeph::interval const& r) { return r.inf() >= -DBL_MAX || r.sup() <= DBL_MAX; }

// The values of the graph's evaluation at the optima, stored where not 0.
void set_graph_values(ostrand_info::info_constants& ic, unsigned i) {
  // Starts from a new vector, so old entries vanish and an optimum with value 0 simply has no
  // entry. walk_nodes calls this before and after translation, because translation may replace the
  // record.
  auto& values = ic.nodes[i].optimum_values;
  values = linalg::sparse_vector<double>(static_cast<int>(ic.optima_count));
  for (unsigned o = 0; o < ic.optima_count; ++o)
    if (ic.node_values[o][i] != 0.0) values[static_cast<int>(o)] = ic.node_values[o][i];
}

void wait_for_key(bool debug) {
  if (debug) std::getchar();
}

// One row under construction: coefficients by column, bound, right-hand side.
struct row {
  // Keyed by matrix column: below n the column is a variable, from n on a product of two. The box
  // bounds the entries' value minus rhs, not the entries alone.
  std::map<int, double> entries;
  zeph::interval box;
  double rhs = 0.0;
  std::string lower_name, upper_name;
};

}  // namespace

void ostrand_info::generate_info() {
  const unsigned nvars = model->number_of_variables();
  const unsigned nnodes = model->number_of_nodes();
  info_constants ic(nvars, nnodes, static_cast<unsigned>(known_optima->size()), debug);
  auto const& names = model->variable_names();
  // A missing or empty name is replaced by one made from the index, such as %x3 for variable 3.
  for (unsigned i = 0; i < nvars; ++i)
    ic.orig_names[i] = i < names.size() && !names[i].empty() ? names[i] : "%x" + zeph::convert_to_str(i);
  trace() << "START PROCESSING NODES....\nNumber of Nodes: " << nnodes << " Order:" << *node_order << '\n';
  evaluate_optima(ic);
  walk_nodes(ic);
  build_rows(ic);
  check_conversion(ic);
  encode(ic);
  trace() << "OSTRANTINFO SUCESSFULLY FINISHED!\n";
}

// Fills node_values[o] with one value per node for optimum o, numbered in the order in which
// known_optima is iterated. Without optima it leaves nothing for the later check.
void ostrand_info::evaluate_optima(info_constants& ic) {
  const unsigned nvars = ic.orig_var_count;
  // Marks all variables as relevant for the evaluator.
  zeph::variable_indicator all(static_cast<int>(nvars));
  all.set(0, static_cast<int>(nvars));
  unsigned o = 0;
  for (auto const& [key, point] : *known_optima) {
    if (point.size() != nvars)
      throw zeph::inference_engine_exception(
          "OSTRAND info generator: Malformed optimum info, number of variables does not equal "
          "the optimum vector length! (" +
          zeph::convert_to_str(nvars) + " != " + zeph::convert_to_str(point.size()) + ")");
    zeph::recursive_short_cut_walk(model->entry(),
                                   zeph::func_eval(point, &ic.node_values[o], *model, &all));
    // Linear and quadratic forms read the point, not their children, so a
    // variable used only by them is never visited by the walk.
    for (unsigned k = 0; k < nvars; ++k) ic.node_values[o][model->var(k)->node_num] = point[k];
    ++o;
  }
  if (o == 0) return;
  trace() << "Optimum:" << *known_optima << "\nOptimum at the nodes:";
  for (std::size_t k = 0; k < ic.node_values.size(); ++k) trace() << (k ? "," : "") << ic.node_values[k];
  trace() << '\n';
}

// Needs children before parents in node_order, because translating a node reads its children's
// records. Besides the forms, it decides which nodes get a row and which get a variable.
void ostrand_info::walk_nodes(info_constants& ic) {
  const unsigned entry = model->entry()->node_num, exit = model->exit()->node_num;
  // Stays null when the objective factor is 0, so no node is then taken for the objective.
  zeph::expression_node const* objective =
      model->objective_factor() != 0 ? model->objective().get() : nullptr;
  for (unsigned i : *node_order) {
    // The entry and exit nodes frame the graph; they compute nothing.
    if (i == entry || i == exit) continue;
    zeph::expression_node const& e = model->node(i);
    set_graph_values(ic, i);
    ic.nodes[i].range = (*ranges)[i];
    trace() << "**Node_" << i << ", type: " << e.function_type << ", parents: " << e.n_parents << ' ';
    if (e.function_type > 0) {
      // A user function has no form here: its parents see a variable of its
      // own, bounded by the node's range (a relaxation, never a wrong value).
      ic.nodes[i].linear[static_cast<int>(new_variable(ic, i))] = 1.0;
      continue;
    }
    const zeph::interval needed = translate_node(ic, e);
    node_info& r = ic.nodes[i];
    // Set anew because translation may have replaced the record, and only then narrowed by the
    // bounds that the kind of function implies.
    r.range = (*ranges)[i];
    r.range.intersectwith(needed);
    set_graph_values(ic, i);
    // Tells whether the graph itself constrains the node; the range, which may be finite merely
    // through propagation, does not count here.
    r.bounded = has_finite_side(e.bounds);
    // True when the entry is the node's only kind of parent, and also when it has no parents at
    // all.
    const bool root = std::all_of(e.parent_nodes().begin(), e.parent_nodes().end(),
                                  [entry](auto const* p) { return p->node_num == entry; });
    const bool is_objective = &e == objective;
    // A constrained root needs no variable, as nothing above it uses its value; an equation number
    // is enough to get its form a row. A node with a variable gets rows through that instead.
    if (root && r.bounded) {
      ic.roots.insert(i);
      trace() << "A Leaf reached ...";
      if (!r.variable && !r.equation) {
        r.equation = ++ic.eq_count;
        trace() << "Equation " << ic.eq_count << " generated";
      }
    } else if (has_finite_side(r.range) && r.bounded && !r.variable && !is_objective) {
      // A constrained node inside the graph gets a variable, so that its bound can be imposed
      // while its form is tied to that variable by a separate row.
      new_variable(ic, i);
    }
    if (is_objective) {
      trace() << "Objective node found!\n";
      ic.objective_node = static_cast<int>(i);
      // The objective always gets a row of its own form.
      node_info& o = ic.nodes[i];
      // Numbers start at 1, as 0 marks a node without an equation. A root numbered above keeps its
      // number.
      if (!o.variable && !o.equation) o.equation = ++ic.eq_count;
    }
    trace() << "Node_" << i << ':' << print_node(ic, i, true) << " in " << ic.nodes[i].range << "\n\n";
  }
  trace() << "Number of nodes:" << ic.node_count << "\nNumber of vars:" << ic.var_count
          << "\nNumber of constraints:" << ic.eq_count << "\nFinished processing nodes (press enter)\n";
  wait_for_key(debug);
}

void ostrand_info::build_rows(info_constants& ic) {
  const unsigned n = ic.var_count, nvars = ic.orig_var_count;
  // The table has n columns for the variables and n * n for products, and matrix indices are int.
  // The largest n that passes is 46340, with 2147441940 columns; the product is formed in 64 bits
  // so that it cannot wrap before the test.
  if (static_cast<unsigned long long>(n + 1) * n > static_cast<unsigned long long>(INT32_MAX))
    throw zeph::inference_engine_exception("OSTRAND info generator: too many variables (" +
                                           zeph::convert_to_str(n) + ") for the coefficient table");
  trace() << "BUILDING INFORMATION...\nGenerating matrix A and FBox...\nnx=" << n << ",nc=" << ic.eq_count << '\n';
  ic.optima = linalg::matrix<double>(static_cast<int>(n), static_cast<int>(ic.optima_count));
  std::vector<row> rows;
  for (unsigned i = 0; i < ic.node_count; ++i) {
    // A copy, because the form and range are changed below for the row while ic.nodes keeps the
    // node as translated.
    node_info r = ic.nodes[i];
    const unsigned v = r.variable;
    if (!v && !r.equation) continue;
    const bool objective = static_cast<int>(i) == ic.objective_node;
    // Only the first row made for a root is recorded, since a node may produce more than one and
    // the check needs the one that carries its value.
    bool root_pending = ic.roots.count(i) != 0;
    auto emit = [&](row&& made) {
      made.lower_name = r.lower_name;
      made.upper_name = r.upper_name;
      if (objective && ic.objective_row < 0) ic.objective_row = static_cast<int>(rows.size());
      if (root_pending) ic.root_rows.insert(static_cast<unsigned>(rows.size()));
      root_pending = false;
      rows.push_back(std::move(made));
    };
    auto own_variable_row = [&](double coefficient, zeph::interval const& box) {
      row made;
      made.entries[static_cast<int>(v - 1)] = coefficient;
      made.box = box;
      emit(std::move(made));
    };
    if (v) {
      if (r.integer) {
        ic.int_vars.push_back(v);
        ++ic.int_count;
      }
      // The optimum's value goes to the variable's column, v - 1. The size test covers records
      // whose values were never set, and entries left out remain 0.
      for (unsigned o = 0; o < ic.optima_count; ++o)
        if (static_cast<int>(o) < r.optimum_values.size() && r.optimum_values[static_cast<int>(o)] != 0.0)
          ic.optima(static_cast<int>(v - 1), static_cast<int>(o)) = r.optimum_values[static_cast<int>(o)];
    }
    const int own = static_cast<int>(v) - 1;
    auto own_coefficient = [&]() { return own < r.linear.size() ? static_cast<double>(r.linear[own]) : 0.0; };
    bool univariate = false;
    // Matrix columns hold only linear terms and products, so a function node contributes at most
    // bounds on its own variable here, and its relation is not written as a row.
    for (std::size_t k = 0; k < r.univariate.indices().size(); ++k) {
      if (r.univariate.values()[k] == 0.0) continue;
      univariate = true;
      if (has_finite_side(r.range) || objective) own_variable_row(own_coefficient(), r.range);
    }
    if (univariate) continue;
    // Variables beyond the original ones were added during translation. If node form x_0 + x_1 has
    // range [1, 4] and variable x_5, the rows are x_5 in [1, 4] and x_0 + x_1 - x_5 = 0.
    if (v > nvars) {
      if (own_coefficient() == 0.0) {
        // The form does not hold its own variable: a bound row for the
        // variable, then form - variable = 0.
        if (has_finite_side(r.range)) own_variable_row(1.0, r.range);
        else if (objective) own_variable_row(1.0, zeph::interval(-inf, inf));
        r.linear[own] = -1.0;
        r.range = zeph::interval(0.0, 0.0);
        // The defining row evaluates to 0 and not to the node's value, so it must not be recorded
        // as the root's row.
        root_pending = false;
      } else if (!has_finite_side(r.range) && !objective) {
        continue;
      }
    } else if (v > 0 && !has_finite_side(r.range) && !objective) {
      continue;
    }
    row made;
    for (std::size_t k = 0; k < r.linear.indices().size(); ++k)
      if (r.linear.values()[k] != 0.0) made.entries[r.linear.indices()[k]] = r.linear.values()[k];
    for (std::size_t k = 0; k < r.quadratic.indices().size(); ++k) {
      if (r.quadratic.values()[k] == 0.0) continue;
      const unsigned m = static_cast<unsigned>(r.quadratic.indices()[k]);
      // Undoes the packing hi (hi + 1) / 2 + lo: m = 4 gives (sqrt(33) - 1) / 2 = 2.37, so hi = 2
      // and lo = 4 - 3 = 1. The two loops correct a root that rounding put on the wrong side of an
      // integer.
      unsigned hi = static_cast<unsigned>((std::sqrt(8.0 * m + 1.0) - 1.0) / 2.0);
      while (hi * (hi + 1) / 2 > m) --hi;
      while ((hi + 1) * (hi + 2) / 2 <= m) ++hi;
      const unsigned lo = m - hi * (hi + 1) / 2;
      // Block lo + 1 of n columns belongs to x_lo: for n = 3, lo = 1 and hi = 2 the column is 8,
      // which the check decodes as 8 / 3 - 1 = 1 and 8 % 3 = 2.
      made.entries[static_cast<int>(n * (lo + 1) + hi)] = r.quadratic.values()[k];
    }
    made.box = r.range;
    // The constant moves to the right with its sign changed: 2 x + 3 in [0, 5] is stored as
    // coefficient 2, box [0, 5] and rhs -3, and 2 x - (-3) restores the form.
    made.rhs = -r.constant;
    emit(std::move(made));
  }
  // From here on the count is that of the rows, bound rows included, and no longer that of the
  // equation numbers given out in the walk.
  ic.eq_count = static_cast<unsigned>(rows.size());
  ic.A = linalg::matrix<double>(static_cast<int>(rows.size()), static_cast<int>((n + 1) * n));
  ic.fbox.clear();
  ic.rhs.clear();
  ic.lower_names.clear();
  ic.upper_names.clear();
  // The four lists are filled in row order, so position k in each belongs to row k of A.
  for (std::size_t k = 0; k < rows.size(); ++k) {
    for (auto const& [col, value] : rows[k].entries) ic.A(static_cast<int>(k), col) = value;
    ic.fbox.push_back(rows[k].box);
    ic.rhs.push_back(rows[k].rhs);
    ic.lower_names.push_back(rows[k].lower_name);
    ic.upper_names.push_back(rows[k].upper_name);
  }
  trace() << "Total Variables: " << n << " Original Variables: " << nvars << " Constraints: " << rows.size()
          << " Integer Constraints: " << ic.int_count << "\nA:" << ic.A << "\nFBox:" << ic.fbox << '\n';
  if (!ic.int_vars.empty()) trace() << "Integer variable indexes: " << ic.int_vars << '\n';
  if (ic.optima_count) trace() << "Optima: " << ic.optima << '\n';
  trace() << "(press enter)\n";
  wait_for_key(debug);
}

// Only reports: it changes no row and does not throw on a large error.
void ostrand_info::check_conversion(info_constants& ic) {
  if (ic.optima_count == 0) {
    std::cerr << "*No refernce points found, no conversion error computed.\n";
    return;
  }
  const unsigned n = ic.var_count;
  auto const& s = ic.A.storage();
  const std::vector<unsigned> roots(ic.roots.begin(), ic.roots.end());
  const std::vector<unsigned> root_rows(ic.root_rows.begin(), ic.root_rows.end());
  for (unsigned o = 0; o < ic.optima_count; ++o) {
    std::vector<double> x(n);
    for (unsigned j = 0; j < n; ++j) x[j] = ic.optima(static_cast<int>(j), static_cast<int>(o));
    trace() << "Evaluate at x=" << x << '\n';
    // Row r applied to the extended point (x, x_j x_i in column n (j+1) + i).
    auto row_value = [&](int r) {
      double sum = 0.0;
      for (int k = s.row_begin(r); k < s.row_end(r); ++k) {
        const unsigned col = static_cast<unsigned>(s.column(k));
        sum += s.value(k) * (col < n ? x[col] : x[col / n - 1] * x[col % n]);
      }
      return sum;
    };
    double err = 0.0;
    std::string kind = "relative";
    // Roots and recorded rows are paired by position. This relies on both lists rising in step, as
    // build_rows visits nodes by rising number, and on each earlier root having a recorded row.
    for (std::size_t m = 0; m < roots.size(); ++m) {
      const double gl = m < root_rows.size()
                            ? row_value(static_cast<int>(root_rows[m])) - ic.rhs[root_rows[m]]
                            : 0.0;
      auto const& values = ic.nodes[roots[m]].optimum_values;
      const double dag = static_cast<int>(o) < values.size() ? values[static_cast<int>(o)] : 0.0;
      trace() << "f(x)_gl=" << gl << " f(x)_dag=" << dag << '\n';
      const double d = std::fabs(dag - gl);
      // The smaller of absolute and relative error counts. Values 100 and 101 give 1 and 0.01, so
      // 0.01 is taken; 0 against 1e-7 gives an infinite ratio, so the absolute 1e-7 is. If both
      // are 0 the ratio is NaN, which fails the comparison below and leaves err alone.
      const double rel = d / std::min(std::fabs(gl), std::fabs(dag));
      const double e = d <= rel ? d : rel;
      if (e > err) {
        err = e;
        kind = d < rel ? "absolute" : "relative";
      }
    }
    std::cerr << "*Maximum conversion error (" << kind << ")=" << err << '\n';
    if (err > 1e-05) std::cerr << "*WARNING: Relative conversion error > 1e-5 found!";
    trace() << "-----------------------------------------------\n(press enter)\n";
    wait_for_key(debug);
  }
}

}  // namespace zeph_im
