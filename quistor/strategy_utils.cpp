// The strategy's calls of the management modules and the outside engines.

#include <algorithm>
#include <iostream>
#include <limits>
#include <optional>
#include <utility>

#include "api/exceptions.hpp"
#include "api/work_node.hpp"
#include "platform/core/model.hpp"
#include "platform/services/basic_split.hpp"
#include "platform/services/best_point_engine.hpp"
#include "platform/services/box_quantities.hpp"
#include "platform/services/check_box_db.hpp"
#include "platform/services/management_modules.hpp"
#include "quistor/quistor_eval.hpp"
#include "quistor/strategy_utils.hpp"

namespace {

// Wraps the requests that steer the search: a function fills a control_data record with a service
// name and named values, hands it to a module or engine, and turns the answer into a count, a
// bound or a yes/no. Engine answers that carry deltas pass through apply_answer, which changes the
// work node, while management modules act on the node, graph and database they are bound to. The
// best value is shared through the node's "fmin" entry, which update_global_best_point only lets
// fall. Infinity stands for "no bound yet", and its negative lets deltas of any weight through.
constexpr double infinity = std::numeric_limits<double>::infinity();

// Registers the answer's deltas with the work node (whatever their weights)
// and applies each in order; the node keeps their undo records.
void apply_answer(zeph::work_node& node, zeph::ie_return_type const& ans) {
  for (unsigned long long const id : ans.get(node, -infinity)) node += id;
}

// The request of the size check, the same for every box of a file: made
// again only when the quantity or the threshold differs from the last.
zeph::control_data const& size_request(bool flat_objective, double threshold) {
  // The two values are the key and cd is the request built from them.
  struct request {
    bool flat_objective;
    double threshold;
    zeph::control_data cd;
  };
  static std::optional<request> last;
  // With the same flag and a threshold of 1e-6 for box after box, the first call builds the
  // request and the later ones return it as it is.
  if (!last || last->flat_objective != flat_objective || !(last->threshold == threshold)) {
    zeph::control_data cd;
    cd.service("check");
    cd.set("mode", zeph::basic_alltype(0));
    // A flat objective's diameter is small on every box: the box must be small itself.
    cd.set("cmp", 1, zeph::basic_alltype(flat_objective ? "diameter" : "obj diameter"));
    cd.set("val", 1, zeph::basic_alltype(threshold));
    cd.set("mthd", 1, zeph::basic_alltype(4));
    last = request{flat_objective, threshold, std::move(cd)};
  }
  // The reference points into the static record, so a later call with another flag or threshold
  // changes what an earlier caller still holds.
  return last->cd;
}

void say(strategy_parameters const& params, char const* line) {
  if (params.toolkit_steps[zeph_hcs::hcs_parameters::verbose_checks]) std::cout << line << std::endl;
}

}  // namespace

namespace zeph_im {

zeph::ie_return_type check_infeas::infer(zeph::control_data const& data) {
  // Code 0 is the default answer; the flag read below is the only thing that turns it into 100.
  // Nothing is computed about the box here.
  zeph::ie_return_type answer("SUCCESS", 0);
  if (!data.check_service("check"))
    throw zeph::inference_engine_exception("Check Infeasibility decision maker: unknown service!");
  if ((**wnode).infeasible) answer.code = 100;
  return answer;
}

}  // namespace zeph_im

void commit_deltas(ptr<zeph::work_node>& node, zeph::search_graph_walker& walker, ptr<zeph::search_graph>& graph,
                   ptr<kelp::database>& db) {
  zeph::delta_management module(&node, &walker, &db, &graph);
  zeph::control_data cd;
  cd.service("commit");
  module.manage(cd);
}

void move_focus2(ptr<zeph::work_node>& node, zeph::search_graph_walker& walker, ptr<zeph::search_graph>* graph,
                 ptr<kelp::database>& db, unsigned id, bool kill) {
  zeph::focus_management module(&node, &walker, &db, graph);
  zeph::control_data cd;
  // A kill needs a graph to remove the node from, so without one the request falls back to a plain
  // move.
  if (kill && graph != nullptr) {
    cd.set("just that node", zeph::basic_alltype(false));
    cd.set("relaxation kills", zeph::basic_alltype(true));
    cd.service("move focus and kill");
  } else {
    cd.service("move focus");
  }
  cd.set("#", zeph::basic_alltype(id));
  module.manage(cd);
}

void move_focus(ptr<zeph::work_node>& node, zeph::search_graph_walker& walker, ptr<zeph::search_graph>& graph,
                ptr<kelp::database>& db, unsigned id) {
  move_focus2(node, walker, &graph, db, id, false);
}

void delete_box(ptr<zeph::work_node>& node, ptr<kelp::database>& db, ptr<zeph::search_graph>* graph,
                zeph::search_graph_walker& walker) {
  if (graph == nullptr) return;
  zeph::focus_management module(&node, &walker, &db, graph);
  zeph::control_data cd;
  cd.service("kill focus");
  cd.set("just that node", zeph::basic_alltype(false));
  cd.set("relaxation kills", zeph::basic_alltype(true));
  module.manage(cd);
}

void update_global_best_point(ptr<zeph::work_node>& node, ptr<zeph::search_graph>* graph, ptr<kelp::database>& db,
                              double v) {
  zeph::basic_alltype const known = node->global_info("fmin");
  // An equal or larger v changes nothing: with 5 known, 3 is stored but 5 and 7 are not. An empty
  // entry takes whatever comes, which is how strategy_pre's infinity starts it off. A NaN never
  // replaces a known value, since the comparison is false.
  if (!known.empty() && !(known.nd() > v)) return;
  zeph::global_info_management module(&node, &db, graph);
  zeph::control_data cd;
  cd.service("update");
  cd.set("fmin", zeph::basic_alltype(v));
  module.manage(cd);
}

double get_best_point(ptr<zeph::work_node>& node) {
  zeph_im::best_point engine(node);
  zeph::control_data cd;
  cd.service("find bound");
  cd.set("use unverified", zeph::basic_alltype(false));
  zeph::ie_return_type const ans = engine.infer(cd);
  // The "upper bound" entry is read only under code 0; any other code becomes infinity, which
  // update_global_best_point ignores once a value is known.
  return ans.code == 0 ? ans.information.sfind("upper bound").nd() : infinity;
}

void purge_point_table(ptr<zeph::work_node>& node, ptr<zeph::search_graph>* graph, ptr<kelp::database>& db) {
  zeph::best_point_management module(&node, &db, graph);
  zeph::control_data cd;
  cd.service("purge");
  // The purge is not restricted to verified points, whereas get_best_point below asks for a bound
  // without unverified ones.
  cd.set("verified only", zeph::basic_alltype(false));
  cd.set("keep only one best", zeph::basic_alltype(true));
  module.manage(cd);
  // Comes after the purge so that the bound is taken from the rows that remain.
  update_global_best_point(node, graph, db, get_best_point(node));
}

int do_basic_split(ptr<zeph::work_node>& node, strategy_stats& stats, objgrad_map const& objgrads) {
  zeph_im::basic_split splitter(node);
  zeph::control_data cd;
  cd.service("split");
  cd.set("direction selection rule", zeph::basic_alltype("B"));
  // A kept choice of -1 is still a value and is passed on as such; only a node without an entry
  // leaves "split variable" unset.
  if (std::optional<int> const choice = objgrads.find(node->node_id))
    cd.set("split variable", zeph::basic_alltype(*choice));
  zeph::ie_return_type const ans = splitter.infer(cd);
  stats.nfev += splitter.last_call.nfev;
  stats.ngev += splitter.last_call.ngev;
  stats.ncgev += splitter.last_call.ncgev;
  apply_answer(*node, ans);
  // Counts the proposals in the answer, not the child nodes; split deltas are already applied to
  // the node by now.
  return static_cast<int>(ans.deltas.size());
}

void get_children_vector(zeph::search_graph_walker const& walker, std::vector<unsigned>& ids) {
  ids.clear();
  for (zeph::search_graph_node const* child : walker.children()) ids.push_back(child->node_id);
  // The walker's order is not relied on: sorting makes callers work through the children by
  // ascending id.
  std::sort(ids.begin(), ids.end());
}

bool check_box_infeas(strategy_parameters const& params, ptr<zeph::work_node>& node, ptr<kelp::database>&,
                      ptr<zeph::search_graph>*, zeph::search_graph_walker&) {
  say(params, "Checking Worknode for Infeasibility...");
  zeph_im::check_infeas engine(node);
  zeph::control_data cd;
  cd.service("check");
  bool const infeasible = engine.infer(cd).code == 100;
  if (infeasible) say(params, "Box is infeasible!");
  return infeasible;
}

void record_solution_box(ptr<zeph::work_node>& node, ptr<kelp::database>& db, ptr<zeph::search_graph>* graph,
                         zeph::search_graph_walker& walker) {
  zeph::control_data cd;
  // With a graph the request also takes the node out of the search, which needs the walker;
  // without one, as in strategy_pre, the box is only added.
  if (graph != nullptr) {
    zeph::solution_management module(&node, &walker, &db, graph);
    cd.service("add/remove");
    module.manage(cd);
  } else {
    zeph::solution_management module(&node, nullptr, &db);
    cd.service("add");
    module.manage(cd);
  }
}

bool objective_is_flat(strategy_parameters const& params, zeph::model const& m) {
  // Strictly below: a constant objective has width 0 and is flat for a threshold of 1e-6, but not
  // for a threshold of 0.
  return zeph::objective_over_bounds(m).width() < params.small_box_threshold;
}

bool check_box_db_size(strategy_parameters const& params, bool flat_objective, ptr<zeph::work_node>& node,
                       ptr<kelp::database>& db,
                       ptr<zeph::search_graph>* graph, zeph::search_graph_walker& walker) {
  say(params, "Checking Worknode for Boxsize...");
  zeph_im::check_box_db engine(node);
  // Code 100 means small. Then the check also records the box, so a true result is more than an
  // answer: with a graph the node has left the search too.
  if (engine.infer(size_request(flat_objective, params.small_box_threshold)).code != 100) {
    say(params, "Box is big: continuing!");
    return false;
  }
  say(params, "Box is small: calling solution management!");
  record_solution_box(node, db, graph, walker);
  return true;
}

int do_infer(ptr<zeph::work_node>& node, zeph_im::qix_engine& engine, zeph::control_data const& cd,
             zeph::ie_return_type& ans, strategy_stats& stats) {
  ans = engine.infer(cd);
  // The counters are added whole after each call, so they have to cover that call alone; running
  // totals would be counted again.
  stats.nfev += engine.nfev;
  stats.ngev += engine.ngev;
  stats.nhev += engine.nhev;
  stats.ncev += engine.ncev;
  stats.ncgev += engine.ncgev;
  // This changes the work node, not the engine's view of it: main_pass calls update_engine before
  // it processes a box the Newton test has narrowed.
  apply_answer(*node, ans);
  return static_cast<int>(ans.deltas.size());
}
