#pragma once
// The info generator: translates a problem's expression graph into a
// description that needs no graph: the problem's variables and generated
// ones, rows of affine and quadratic coefficients with their bounds, the
// univariate functions that tie generated variables to others, a table of
// numeric constants, and the problem's known optimal points. It answers the
// service "info" with 20 named entries.

#include <array>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "api/inference_engine.hpp"
#include "api/sparse_matrix.hpp"
#include "api/sparse_vector.hpp"
#include "api/work_node.hpp"
#include "platform/core/model.hpp"

namespace zeph_im {

class ostrand_info_statistics : public zeph::statistic_info {
 public:
  void calc_effectiveness(int) override { effectiveness = 1.0; }
};

class ostrand_info : public zeph::inference_engine {
 public:
  // x_result = name(a * x_argument + b).
  struct unifun_info {
    std::string name;
    double a = 0.0;
    double b = 0.0;
    unsigned argument = 0;
    unsigned result = 0;
  };

  // The form of one node: constant + linear . x + quadratic . monomials +
  // univariate . terms, with the bookkeeping of its variable and equation.
  // Monomial x_j x_i (j <= i) sits at index i(i+1)/2 + j.
  struct node_info {
    explicit node_info(bool debug = false) : debug(debug) {}

    // Sum and scaling of the effective forms: a record with a variable
    // stands for that variable alone.
    node_info operator+(node_info const& other) const;
    node_info operator*(double s) const;
    // (p1 A + p3)(p2 B + p4) of two effectively affine forms.
    node_info multiply(node_info const& other, double p1, double p2, double p3,
                       double p4) const;
    std::string print() const;

    double effective_constant() const { return variable ? 0.0 : constant; }
    unsigned effective_degree() const { return variable ? 1u : degree; }

    bool debug;
    double constant = 0.0;
    linalg::sparse_vector<double> linear;
    linalg::sparse_vector<double> quadratic;
    linalg::sparse_vector<double> univariate;
    zeph::interval range{0.0, 0.0};
    std::string lower_name;
    std::string upper_name;
    linalg::sparse_vector<double> optimum_values;
    unsigned index = 0;
    bool integer = false;
    unsigned variable = 0;  // variable index + 1, 0 none
    unsigned equation = 0;  // pending equation number, 0 none
    unsigned degree = 0;    // 0 constant, 1 affine, 2 quadratic
    bool bounded = false;

   private:
    linalg::sparse_vector<double> effective_linear() const;
  };

  // Everything one translation builds.
  struct info_constants {
    info_constants(unsigned nvars, unsigned nnodes, unsigned noptima, bool debug);

    // The node stored under the key, or -1 (all bits set).
    unsigned find_var(unsigned node, int code, double a, double b) const;
    // Stores the key (an existing key keeps its node); a power code >= 1 also
    // raises the power record (node, 0, a, b) to the largest power seen.
    void insert_var(unsigned node, int code, unsigned target, double a, double b);

    // The value of node at optimum k: the graph's value for a graph node,
    // the record's own for a generated node.
    double optimum_value(unsigned node, unsigned k) const;

    unsigned var_count;
    unsigned orig_var_count;
    unsigned eq_count = 0;
    unsigned int_count = 0;
    unsigned const_count = 0;
    unsigned uni_count = 0;
    int objective_node = -1;
    unsigned optima_count;
    unsigned node_count;
    unsigned graph_node_count;
    bool debug;
    std::vector<node_info> nodes;
    std::map<unsigned, unifun_info> unifuns;
    linalg::matrix<double> A;
    int objective_row = -1;
    std::vector<unsigned> int_vars;
    std::vector<zeph::interval> fbox;
    std::vector<double> rhs;
    std::vector<std::string> lower_names, upper_names;
    linalg::matrix<double> optima;
    std::set<unsigned> roots;
    std::set<unsigned> root_rows;
    std::vector<std::string> orig_names;
    std::vector<std::string> var_names;
    std::vector<std::string> monomial_names;
    std::vector<std::vector<double>> node_values;
    // Keys ordered by node, code, b, a.
    std::map<std::tuple<unsigned, int, double, double>, unsigned> memo;
  };

  // The description of the last translation.
  struct info {
    std::string name = "dummy";
    unsigned var_num = 0;
    unsigned ovar_num = 0;
    unsigned ivar_num = 0;
    std::vector<unsigned> ivar_index;
    unsigned const_num = 0;
    std::vector<std::string> constants;
    unsigned coef_num = 0;
    linalg::matrix<int> coef;
    unsigned constr_num = 0;
    linalg::matrix<int> constr_bounds;
    unsigned shift = 0;
    unsigned opt = 0;
    unsigned uni_num = 0;
    std::vector<int> uni_vars;
    std::vector<int> uni_newvars;
    std::vector<std::string> uni_string;
    unsigned optima_num = 0;
    linalg::matrix<double> optima;
    std::vector<std::string> origvnams;
  };

  // The environment binds the engine to node; call update_engine after the
  // node received its model.
  explicit ostrand_info(gptr<zeph::work_node> const& node);

  bool update_engine(gptr<zeph::work_node> const& node) override;
  zeph::ie_return_type infer(zeph::control_data const& data) override;
  zeph::statistic_info last_call_stat() override { return statistics; }
  zeph::statistic_info cumulative_stat() override { return statistics; }

  // The translation; replaces the result record.
  void generate_info();
  info const& result() const { return result_; }

  // Value of graph node `node` at x (one value per problem variable).
  double eval_node(std::vector<double> x, unsigned node);

  std::string print_node(info_constants& ic, unsigned node, bool expand = false);

  // --- node construction (the translation's building blocks) -------------
  unsigned new_variable(info_constants& ic, unsigned node);
  unsigned new_imaginary_node(info_constants& ic);
  unsigned new_imaginary_node(info_constants& ic, unsigned src);
  unsigned new_univariate(std::string const& fname, info_constants& ic, int target,
                          unsigned node, double a, double b);
  node_info multiply_nodes(info_constants& ic, unsigned first, unsigned second, double p1 = 1,
                           double p2 = 1, double p3 = 0, double p4 = 0);
  void multiply_nodes(info_constants& ic, unsigned first, unsigned second, unsigned target,
                      double p1 = 1, double p2 = 1, double p3 = 0, double p4 = 0);
  void node_sum(info_constants& ic, std::vector<unsigned> children, unsigned target,
                std::vector<double> coefficients, double constant);
  void node_max(info_constants& ic, std::vector<unsigned> children, unsigned target,
                std::vector<double> coefficients, double constant);
  void node_min(info_constants& ic, std::vector<unsigned> children, unsigned target,
                std::vector<double> coefficients, double constant);
  void node_minmax(info_constants& ic, std::vector<unsigned> children, unsigned target,
                   std::vector<double> coefficients, double constant, bool is_max);
  void node_product(info_constants& ic, std::vector<unsigned> children, unsigned target,
                    double coefficient);
  unsigned intpower_node(info_constants& ic, unsigned node, int target, double a, double b,
                         unsigned n);
  void power_node(info_constants& ic, unsigned node, unsigned target, double a, double b,
                  double p, int y = -1);

  ostrand_info_statistics statistics;
  zeph::model* model = nullptr;
  std::vector<zeph::interval> const* ranges = nullptr;
  std::vector<unsigned> const* node_order = nullptr;
  std::map<int, std::vector<double>> const* known_optima = nullptr;
  bool debug = false;

 private:
  // Phases of the translation.
  void evaluate_optima(info_constants& ic);
  void walk_nodes(info_constants& ic);
  // Fills the node's record by its kind; answers the range that the
  // construction needs the node's variable to keep (the whole line when it
  // needs none).
  zeph::interval translate_node(info_constants& ic, zeph::expression_node const& e);
  void build_rows(info_constants& ic);
  void check_conversion(info_constants& ic);
  void encode(info_constants& ic);

  // Pieces of the rules.
  void translate_norm(info_constants& ic, zeph::expression_node const& e);
  void translate_division(info_constants& ic, zeph::expression_node const& e);
  void translate_atan2(info_constants& ic, zeph::expression_node const& e);
  void translate_quadratic_form(info_constants& ic, zeph::expression_node const& e);
  void minmax_pair(info_constants& ic, node_info const& first, node_info const& second,
                   unsigned target, bool is_max);
  void make_equation(info_constants& ic, unsigned node, zeph::interval const& range);
  void box_range(info_constants& ic, unsigned target);
  void fill_power_values(info_constants& ic, unsigned node, unsigned target, double a, double b,
                         double p);
  void square_root(info_constants& ic, unsigned node, unsigned target, double a, double b);
  void inversion(info_constants& ic, unsigned node, unsigned target, double a, double b,
                 unsigned n);
  void log_power(info_constants& ic, unsigned node, unsigned target, double a, double b, double p,
                 int y);
  std::ostream& trace();

  info result_;
};

std::ostream& operator<<(std::ostream& os, ostrand_info::node_info const& r);
std::ostream& operator<<(std::ostream& os, ostrand_info::unifun_info const& u);

}  // namespace zeph_im
