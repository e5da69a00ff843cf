// The diameter and inference-engine hooks on their own and registered on the
// search graph with the objective-bounds hook: split children carry the
// narrowing the hooks propose and their rows hold the hooks' values, and one
// they prove empty bounds nothing; the hook's engine lives exactly as long
// as the last copy of the hook.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>

#include "api/delta_bound.hpp"
#include "api/delta_certificate.hpp"
#include "api/ie_return_type.hpp"
#include "api/kelp_viewdbase.hpp"
#include "platform/core/problem_tables.hpp"
#include "platform/services/paid_engine.hpp"
#include "platform/services/solution_findings.hpp"
#include "platform/strategy/comparison_hooks.hpp"
#include "zephos/diameter_hook.hpp"
#include "zephos/inference_engine_hook.hpp"
#include "tests/platform/services/toolkit_fixture.hpp"

namespace {

using toolkit_test::inf;
using toolkit_test::loaded_problem;
using zeph::basic_alltype;
using zeph::interval;
using hook_t = zeph::inference_engine_comp_hook;

// The row's columns as the search info printer shows them, by name.
std::map<std::string, std::string> printed(zeph::dbt_row const& row) {
  // The map orders the columns by name, so a comparison with it does not depend on the order in
  // which a hook added them.
  std::map<std::string, std::string> out;
  for (kelp::col_spec const& c : row.columns) {
    std::ostringstream text;
    c.column.get()->print_contents(text);
    out[c.name] = text.str();
  }
  return out;
}

// Answers with fixed information and one bound change; counts its instances.
class scripted_engine : public zeph::inference_engine {
 public:
  // Goes up in the constructor and down in the destructor, so a test can see from outside whether
  // the engine behind a hook still exists.
  static inline int alive = 0;
  scripted_engine(gptr<zeph::work_node> const& node, bool accept = true)
      : inference_engine(node, "scripted"), accept_(accept) {
    ++alive;
  }
  ~scripted_engine() override { --alive; }
  // The base class takes over the node first; only the answer is scripted. With accept false the
  // hook has to give up before it asks for an inference.
  bool update_engine(gptr<zeph::work_node> const& node) override {
    inference_engine::update_engine(node);
    return accept_;
  }
  // Gives the same answer whatever the request: a plain entry "width", entry 1 of the indexed
  // family "fam", and one bound change. No entry "absent" is set, which three_columns relies on.
  zeph::ie_return_type infer(zeph::control_data const&) override {
    zeph::ie_return_type answer;
    answer.set_information("width", basic_alltype(2.5), false);
    // encode makes the key under which entry 1 of the family is stored, and update_index then
    // records that index 1 is in use. The hook finds the value through the column key {"fam",
    // false, 1}.
    std::string const second = answer.information.encode("fam", 1);
    answer.information.sinsert(second, basic_alltype(std::vector<int>{4, 5}), false);
    answer.information.update_index("fam", 1, true);
    answer.deltas.push_back(zeph::delta(zeph::bound_delta({2}, {interval(0, 1)})));
    // Deltas, weights and certificates are parallel lists, one element each here. The weight 0.5
    // lies between the thresholds 0.25 and 0.75 of the tests below, so the same delta is handed
    // over in one case and held back in the other.
    answer.weights.push_back(0.5);
    answer.certificates.push_back(zeph::certificate(zeph::no_certificate()));
    return answer;
  }

 private:
  bool accept_;
};

// Maps what to look up in the engine's answer (name, whether it is a plain entry, index) to a
// column name and a default value. The default also settles the column's type, so it must not be
// empty. "absent" sorts first, which matters where a later column fails.
std::map<hook_t::info_key, hook_t::column_spec> three_columns() {
  return {{{"width", true, 0}, {"engine width", basic_alltype(0.0)}},
          {{"fam", false, 1}, {"fam one", basic_alltype(std::vector<int>{})}},
          {{"absent", true, 0}, {"never set", basic_alltype(interval(0, 1))}}};
}

// The diameter is the largest single width, not a diagonal: x1 in [-2, 3] has width 5 and x2 in
// [0, 4] has width 4. Fixing both variables to points makes both values 0.
TEST(DiameterHook, LargestAndSmallestVariableWidth) {
  loaded_problem p(toolkit_test::box_problem);
  zeph::diameter_comp_hook hook;
  zeph::dbt_row row;
  hook(*p.node, row, nullptr, nullptr);
  EXPECT_EQ(printed(row), (std::map<std::string, std::string>{{"diameter", "5"}, {"min width", "4"}}));
  p.var(0) = interval(1);
  p.var(1) = interval(2);
  zeph::dbt_row points;
  hook(*p.node, points, nullptr, nullptr);
  EXPECT_EQ(printed(points), (std::map<std::string, std::string>{{"diameter", "0"}, {"min width", "0"}}));

  // The objective variable does not count as a variable here, so no width is left to compare: the
  // maximum stays at 0 and the minimum at inf.
  loaded_problem none("Variables obj; Equations e; e.. obj =e= 1; Model m /all/; Solve m using nlp minimizing obj;");
  zeph::dbt_row empty_model;
  hook(*none.node, empty_model, nullptr, nullptr);
  EXPECT_EQ(printed(empty_model), (std::map<std::string, std::string>{{"diameter", "0"}, {"min width", "inf"}}));
}

// The weight 0.5 is above the threshold 0.25, so the delta arrives together with its certificate.
// The row gets the two entries the engine set, under their column names; "never set" gets no value
// and does not appear.
TEST(InferenceEngineHook, CopiesChosenEntriesAndHandsOverDeltasAboveTheThreshold) {
  loaded_problem p(toolkit_test::box_problem);
  hook_t const hook("engine", counted_ptr<zeph::inference_engine>(new scripted_engine(p.node)),
                    zeph::control_data(), three_columns(), 0.25);
  zeph::dbt_row row;
  std::list<zeph::delta> deltas;
  std::list<zeph::certificate> certificates;
  hook(*p.node, row, &deltas, &certificates);
  EXPECT_EQ(printed(row), (std::map<std::string, std::string>{{"engine width", "2.5"}, {"fam one", "4,5"}}));
  ASSERT_EQ(deltas.size(), 1u);
  EXPECT_EQ(certificates.front()->get_contents(), "not certified");

  // Shares the engine of the first hook but asks for no columns and sets the threshold above the
  // weight 0.5, so neither the row nor the lists receive anything.
  hook_t const strict("engine", hook.engine, zeph::control_data(), {}, 0.75);
  deltas.clear();
  certificates.clear();
  zeph::dbt_row nothing;
  strict(*p.node, nothing, &deltas, &certificates);
  EXPECT_TRUE(deltas.empty());
  EXPECT_TRUE(nothing.columns.empty());
  // One reference for each of the two hooks: applying a hook leaves no further owner behind.
  EXPECT_EQ(hook.engine.use_count(), 2);
}

// Two refusals: an engine that rejects the node when the hook is applied, and a column without a
// usable default when the columns are made. Both raise an api_exception of type 5, and the
// messages are compared word for word.
TEST(InferenceEngineHook, RefusalsRaiseTheHookErrors) {
  loaded_problem p(toolkit_test::box_problem);
  hook_t const refused("engine", counted_ptr<zeph::inference_engine>(new scripted_engine(p.node, false)),
                       zeph::control_data(), three_columns(), -inf);
  zeph::dbt_row row;
  try {
    refused(*p.node, row, nullptr, nullptr);
    ADD_FAILURE() << "no exception";
  } catch (zeph::api_exception const& e) {
    EXPECT_EQ(e.type(), 5);
    EXPECT_STREQ(e.what(), "Inferene Engine `scripted': update_engine returned false.");
  }
  // The row is still untouched, as the engine is updated before anything is copied from its
  // answer.
  EXPECT_TRUE(row.columns.empty());

  auto columns = three_columns();
  // An empty default gives no type to make a column from. The key "b" sorts between "absent" and
  // "fam", so exactly one column is made before this one fails.
  columns[{"b", true, 0}] = {"bad default", basic_alltype()};
  hook_t bad("engine", refused.engine, zeph::control_data(), columns, -inf);
  kelp::standard_table* info = p.db->table(zeph::search_info_table_name);
  try {
    bad.init_columns(*info);
    ADD_FAILURE() << "no exception";
  } catch (zeph::api_exception const& e) {
    EXPECT_EQ(e.type(), 5);
    EXPECT_STREQ(e.what(), "inference_engine_hook: in column bad default, info name: bdefault value is empty.");
  }
  // Two members share the name columns: the hook's own map of requested columns, four with the
  // added one, and the base class's list of the column names really made in the table.
  EXPECT_EQ(bad.columns.size(), 4u);
  EXPECT_EQ(std::list<std::string>(bad.wnc_hook_base::columns), (std::list<std::string>{"never set"}))
      << "the column added before the failure (key order) stays";
}

// Each default has a different kind, so this goes through the column creation for every value type
// listed, including vectors, matrices and an empty matrix.
TEST(InferenceEngineHook, MakesAColumnOfEveryValueKind) {
  loaded_problem p(toolkit_test::box_problem);
  linalg::matrix<double> dm(1, 1);
  std::vector<basic_alltype> const defaults = {
      basic_alltype(interval(0, 1)), basic_alltype(1.5), basic_alltype(2u), basic_alltype(-3),
      basic_alltype(true), basic_alltype(std::vector<bool>{true}), basic_alltype(std::vector<int>{1}),
      basic_alltype(std::vector<unsigned>{1u}), basic_alltype(std::vector<double>{1.0}),
      basic_alltype(std::vector<interval>{interval(1)}), basic_alltype(std::vector<std::string>{"s"}),
      basic_alltype("text"), basic_alltype(dm), basic_alltype(linalg::matrix<int>(2, 2)),
      basic_alltype(linalg::matrix<interval>(1, 3)), basic_alltype(linalg::matrix<std::string>(0, 0))};
  std::map<hook_t::info_key, hook_t::column_spec> columns;
  // The index k keeps the keys apart although they share one name, and the column is named after
  // the kind, which lets the loop below look it up without knowing the order of the defaults.
  for (std::size_t k = 0; k < defaults.size(); ++k)
    columns[{"info", false, static_cast<int>(k)}] = {"kind " + std::to_string(defaults[k].kind()), defaults[k]};
  hook_t hook("engine", counted_ptr<zeph::inference_engine>(new scripted_engine(p.node)), zeph::control_data(),
              columns, -inf);
  kelp::standard_table* info = p.db->table(zeph::search_info_table_name);
  EXPECT_TRUE(hook.init_columns(*info));
  EXPECT_EQ(hook.wnc_hook_base::columns.size(), 16u);
  // The kinds from -5 to 11 without 0 are 16 numbers, as many as there are defaults, so each kind
  // must occur exactly once. A new kind needs a default above and a wider range here.
  for (int kind = -5; kind <= 11; ++kind)
    if (kind != 0) {
      EXPECT_EQ(info->col_names.count("kind " + std::to_string(kind)), 1u) << kind;
    }
  // Dropping takes the columns out of the table again; one name is checked as a sample.
  EXPECT_TRUE(hook.drop_columns(*info));
  EXPECT_EQ(info->col_names.count("kind 7"), 0u);
}

TEST(InferenceEngineHook, TheEngineGoesWithTheLastCopy) {
  // A count left over from an earlier test would make the checks below meaningless, hence the
  // ASSERT.
  ASSERT_EQ(scripted_engine::alive, 0);
  {
    loaded_problem p(toolkit_test::box_problem);
    p.focus("focus");
    {
      // The local hook ends with the inner block, so from there on only the copy in the graph can
      // hold the engine. The threshold 2.0 is above the weight 0.5, which keeps the scripted bound
      // change out of the split.
      hook_t const hook("engine", counted_ptr<zeph::inference_engine>(new scripted_engine(p.node)),
                        zeph::control_data(), three_columns(), 2.0);
      p.graph->register_hook(zeph::work_node_comp_hook(hook));
    }
    EXPECT_EQ(scripted_engine::alive, 1) << "the graph's copy keeps the engine";
    // Splitting applies the registered hook to the children; the count shows that this neither
    // creates another engine nor releases the shared one.
    p.split();
    EXPECT_EQ(scripted_engine::alive, 1);
  }
  // The problem has gone with its graph, and so has the last copy of the hook.
  EXPECT_EQ(scripted_engine::alive, 0);
}

// x1 in [-2, 3], x2 in [0, 4] inside the unit disk: propagation narrows the
// children, the objective's re-evaluation narrows the objective's range.
constexpr char const* disk_problem =
    "Variables x1, x2, obj; x1.lo = -2; x1.up = 3; x2.lo = 0; x2.up = 4;\n"
    "Equations e1, e2; e1.. obj =e= sqr(x1) - x2; e2.. sqr(x1) + sqr(x2) =l= 1;\n"
    "Model m /all/; Solve m using nlp minimizing obj;";

// Three hooks work on one split: the paid engine proposes bounds, objbounds narrows the objective,
// and the diameter hook only fills columns. They must be registered before the split, since they
// are applied when the children are stored.
TEST(SearchGraphHooks, ChildrenCarryTheProposedNarrowingAndTheHooksColumns) {
  loaded_problem p(disk_problem);
  p.focus("focus");
  zeph::control_data improve;
  improve.service("improve bounds");
  // The request "improve bounds" travels with the hook and is passed to the engine at each use.
  // The threshold -inf lets proposals of any finite weight through, and the empty map asks for no
  // columns.
  hook_t const paid("paid", counted_ptr<zeph::inference_engine>(new zeph_im::paid_engine(p.node)), improve, {},
                    -inf);
  p.graph->register_hook(zeph::work_node_comp_hook(paid));
  p.graph->register_hook(zeph::work_node_comp_hook(zeph::objbounds_comp_hook("objbounds", true, true)));
  p.graph->register_hook(zeph::work_node_comp_hook(zeph::diameter_comp_hook()));
  std::vector<interval> const parent = p.node->ranges;
  p.split();
  kelp::_KELP_standardview* view = p.graph->view().get_view(zeph::search_info_table_name);
  unsigned const table = p.db->table_id(zeph::search_info_table_name);
  zeph::model const& m = p.model();
  unsigned const o = m.objective()->node_num;
  for (unsigned id : p.children()) {
    auto const child = p.graph->find(id);
    interval const x1 = child->ranges[m.var(0)->node_num], x2 = child->ranges[m.var(1)->node_num];
    // In the unit disk neither variable can exceed 1 in absolute value, so x2 drops from at most 4
    // to at most 1 and x1 stays within [-1, 1]. The 1e-9 leaves room for outward rounding.
    EXPECT_LE(x2.sup(), 1.0 + 1e-9) << "propagation through the disk narrowed x2";
    EXPECT_GE(x1.inf(), -1.0 - 1e-9);
    EXPECT_LE(x1.sup(), 1.0 + 1e-9);
    interval const f = child->ranges[o];
    // The objective has no bounds of its own in the model. Over the narrowed box sqr(x1) - x2 lies
    // within about [-1, 1], so both ends must have become finite.
    EXPECT_TRUE(std::isfinite(f.inf()) && std::isfinite(f.sup())) << "objbounds narrowed the objective: " << f;
    std::map<std::string, std::string> cols;
    // Collects the child's row from the database view, by column name, since the columns come from
    // different hooks.
    for (auto col = view->cols_begin(child->info_row); col != view->cols_end(child->info_row); ++col) {
      std::ostringstream text;
      bool shown = false;
      view->print_col(text, kelp::position(table, child->info_row), col.pos().second, shown);
      cols[view->get_col_name(col.pos().second)] = text.str();
    }
    // Without this guard a missing column would be read as an empty string, and std::stod would
    // throw instead of giving a plain test failure.
    ASSERT_TRUE(cols.count("diameter") && cols.count("obj lowbound") && cols.count("min width"));
    // The hooks saw the box the split made, before the narrowing.
    double const diameter = std::stod(cols["diameter"]);
    EXPECT_GT(diameter, 1.0);
    // 5 is the width of x1 before the split, the largest in the parent box, and no child can be
    // wider.
    EXPECT_LE(diameter, 5.0);
    // The column holds the bound found on the wider box, so it may lie below the child's final
    // lower bound but not above it.
    EXPECT_LE(std::stod(cols["obj lowbound"]), f.inf());
  }
  EXPECT_EQ(parent.size(), p.node->ranges.size());
}

// A child whose objective enclosure misses the objective's range (capped at
// the best value) is stored proved empty: it bounds nothing, and the least
// lower bound is its sibling's, not -inf.
TEST(SearchGraphHooks, AChildProvedEmptyWhenStoredBoundsNothing) {
  loaded_problem p(toolkit_test::box_problem);  // x1 + x2 over [-2, 3] x [0, 4]
  p.focus("focus");
  p.graph->register_hook(zeph::work_node_comp_hook(zeph::objbounds_comp_hook("objbounds", true, true)));
  zeph::model const& m = p.model();
  unsigned const o = m.objective()->node_num;
  // Stands in for a best known value of 0. One child has x1 + x2 >= 0.5, which misses [-inf, 0];
  // the other has x1 in [-2, 0.5], so its sum starts at -2 and still meets the range.
  p.node->ranges[o] = interval(-inf, 0.0);
  p.split();  // x1 at 0.5: the child x1 >= 0.5 has x1 + x2 >= 0.5
  std::vector<unsigned> const children = p.children();
  ASSERT_EQ(children.size(), 2u);
  unsigned empty = 0, kept = 0;
  // Sorts the two children by their infeasible flag. If both fell on the same side, the other
  // variable would keep its 0 and one of the two ASSERTs below would stop the test.
  for (unsigned id : children) (p.graph->find(id)->infeasible ? empty : kept) = id;
  ASSERT_NE(empty, 0u);
  ASSERT_NE(kept, 0u);
  EXPECT_TRUE(p.graph->find(empty)->ranges[o].is_empty());
  double const low = p.graph->find(kept)->ranges[o].inf();
  // The least sum in the remaining child is -2 + 0, at the lower ends of both variables.
  EXPECT_EQ(low, -2.0);
  auto const& session = zeph_hcs::problem_session::of(p.db.get_local_copy());
  std::vector<zeph::search_graph_node const*> unexplored;
  // The empty child must neither lower the result nor appear in the list of unexplored nodes, so
  // the bound equals that of the kept child.
  EXPECT_EQ(zeph_hcs::lower_bound_left(session, *p.node, inf, &unexplored), low);
  ASSERT_EQ(unexplored.size(), 1u);
  EXPECT_EQ(unexplored.front()->node_id, kept);
}

}  // namespace
