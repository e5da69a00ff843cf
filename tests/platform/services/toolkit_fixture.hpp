#pragma once
// A problem loaded through the toolkit, with the calls a strategy makes on it.

#include <limits>
#include <string>

#include "api/delta_table.hpp"
#include "api/work_node.hpp"
#include "platform/services/basic_split.hpp"
#include "platform/services/gams_reader.hpp"
#include "platform/services/hcs_toolkit.hpp"
#include "platform/services/management_modules.hpp"
#include "platform/services/problem_session.hpp"

namespace toolkit_test {

using zeph::interval;
inline constexpr double inf = std::numeric_limits<double>::infinity();

// Bound for bound; empty intervals equal each other.
inline bool same(interval const& a, interval const& b) {
  if (a.is_empty() || b.is_empty()) return a.is_empty() && b.is_empty();
  return a.inf() == b.inf() && a.sup() == b.sup();
}
inline bool same_box(std::vector<interval> const& a, std::vector<interval> const& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!same(a[i], b[i])) return false;
  return true;
}

struct loaded_problem {
  zeph_hcs::hcs_parameters params;
  ptr<kelp::database> db;
  ptr<zeph::work_node> node;
  ptr<zeph::search_graph> graph;
  zeph::search_graph_walker walker;

  explicit loaded_problem(std::string const& text) {
    auto& s = zeph_hcs::problem_session::open(zeph::gams::read_model_text(text, "test.gms"), "test.gms");
    db = s.db_handle;
    node = s.node_handle;
    graph = s.graph_handle;
  }
  loaded_problem(loaded_problem const&) = delete;
  ~loaded_problem() { zeph_hcs::cleanup(params, 3, db, node, graph); }

  zeph::model const& model() const { return **node->model_handle; }
  interval& var(unsigned j) { return node->ranges[model().var(j)->node_num]; }

  int focus(char const* service, unsigned id = 0, bool with_id = false) {
    zeph::focus_management fm(&node, &walker, &db, &graph);
    zeph::control_data cd;
    cd.service(service);
    if (with_id) cd.set("#", zeph::basic_alltype(id));
    return fm.manage(cd);
  }
  int focus(zeph::control_data const& cd) {
    zeph::focus_management fm(&node, &walker, &db, &graph);
    return fm.manage(cd);
  }
  void move(unsigned id) { focus("move focus", id, true); }
  void commit() {
    zeph::delta_management dm(&node, &walker, &db, &graph);
    zeph::control_data cd;
    cd.service("commit");
    dm.manage(cd);
  }
  // Registers the answer's deltas and applies them, as a strategy does.
  void apply(zeph::ie_return_type const& answer) {
    for (unsigned long long id : answer.get(*node, -inf)) *node += id;
  }
  // One bisection of the box under work into children of its node.
  zeph::ie_return_type split() {
    zeph_im::basic_split splitter(node);
    zeph::control_data cd;
    cd.service("split");
    cd.set("direction selection rule", zeph::basic_alltype("B"));
    zeph::ie_return_type answer = splitter.infer(cd);
    apply(answer);
    zeph_hcs::perform_split(params, node, walker, graph, db);
    return answer;
  }
  std::vector<unsigned> children() const {
    std::vector<unsigned> ids;
    for (auto* c : walker.children()) ids.push_back(c->node_id);
    return ids;
  }
};

// Two variables on [-2, 3] x [0, 4], objective x1 + x2.
// min (x1 - 2)^2 + (x2 - 1)^2 with x1 + x2 <= 2: the minimum 0.5 lies at
// (1.5, 0.5), on the constraint.
inline constexpr char const* inequality = R"(
Variables  x1,x2,objvar;
Equations  e1,e2;
e1..  - (sqr(x1 - 2) + sqr(x2 - 1)) + objvar =E= 0;
e2..  x1 + x2 =L= 2;
x1.lo = -3; x1.up = 3;
x2.lo = -3; x2.up = 3;
Model m / all /;
Solve m using NLP minimizing objvar;
)";

// exp(x1) + x2 <= 1 and x1 + x2 >= 6 over [0, 2]^2 contradict each other,
// which a linear relaxation of the box shows.
inline constexpr char const* contradicting = R"(
Variables  x1,x2,objvar;
Equations  e1,e2,e3;
e1..  - (x1 * x2) + objvar =E= 0;
e2..  exp(x1) + x2 =L= 1;
e3..  x1 + x2 =G= 6;
x1.lo = 0; x1.up = 2;
x2.lo = 0; x2.up = 2;
Model m / all /;
Solve m using NLP minimizing objvar;
)";

inline constexpr char const* box_problem =
    "Variables x1, x2, obj; x1.lo = -2; x1.up = 3; x2.lo = 0; x2.up = 4;\n"
    "Equations e1; e1.. obj =e= x1 + x2;\nModel m /all/; Solve m using nlp minimizing obj;";

// Records a point in the problem's point table, as an engine's answer would.
inline void add_point(loaded_problem& p, std::vector<double> const& x, double f, bool feasible, bool verified) {
  zeph::dbt_row row;
  row.add("x", x);
  row.add("f", f);
  row.add("feasible", feasible);
  row.add("verified", verified);
  zeph::point_delta point(row);
  zeph::ie_return_type answer;
  answer += {&point, 1.0};
  p.apply(answer);
}

}  // namespace toolkit_test
