/*
 * Prints the state of a running search and reduces it to two numbers, the leaf count and the
 * remaining volume. Walks over leaves or children go through node_extractor, which loads one graph
 * node at a time into a work node it reuses; each is printed or measured before the next is
 * loaded. For the hook columns, print_leaves looks up the search info view and table id once and
 * passes them with each leaf's info_row to print_hookinfo.
 */
#include "quistor/search_printers.hpp"

#include <cmath>
#include <iostream>
#include <memory>

#include "api/datamap.hpp"
#include "api/kelp_viewdbase.hpp"
#include "api/work_node.hpp"
#include "platform/core/model.hpp"
#include "platform/core/problem_tables.hpp"
#include "platform/services/report_modules.hpp"
#include "quistor/dag_write.hpp"

namespace {

// Extracts search nodes one after the other into a single work node, as a
// walk over many leaves should not build a work node for each.
class node_extractor {
 public:
  explicit node_extractor(zeph::search_graph const& g) : g_(g) {}

  // The first call creates the work node and later calls refill it, so finish with one result
  // before asking for the next, and keep the extractor alive meanwhile.
  ptr<zeph::work_node> at(zeph::search_graph_walker const& w) {
    if (node_)
      g_.extract(*node_, w);
    else
      node_ = g_.extract(w);
    return ptr<zeph::work_node>(*node_);
  }

 private:
  zeph::search_graph const& g_;
  std::unique_ptr<zeph::work_node> node_;
};

zeph::model const& model_of(zeph::work_node const& node) { return **node.model_handle; }

}  // namespace

int n_leaves(ptr<zeph::search_graph>& g) { return static_cast<int>(g->leaves().size()); }

std::ostream& print_gopt_bounds(ptr<zeph::search_graph>& g) {
  return std::cout << g->problem_model().objective()->bounds << std::endl;
}

void print_hookinfo(strategy_parameters const&, kelp::view* view, unsigned long long row, unsigned table) {
  if (row == zeph::full_node::no_row) return;
  std::cout << "hook info: " << std::endl;
  for (auto col = view->cols_begin(row); col != view->cols_end(row); ++col) {
    unsigned long long const id = col.pos().second;
    // Reset for each column: if print_col leaves it false, the line shows an error mark instead of
    // a blank value.
    bool printed = false;
    std::cout << view->get_col_name(id) << " = ";
    view->print_col(std::cout, kelp::position(table, row), id, printed);
    if (!printed) std::cout << "!ERROR!";
    std::cout << std::endl;
  }
}

std::ostream& print_children(strategy_parameters const& params, ptr<zeph::search_graph>& g,
                             zeph::search_graph_walker const& walker, ptr<zeph::work_node>&) {
  std::cout << "*** Created children: ***" << std::endl;
  node_extractor extract(*g);
  for (zeph::search_graph_node* child : walker.children()) {
    ptr<zeph::work_node> node = extract.at(zeph::search_graph_walker(child));
    print_bounds(params, node);
    std::cout << "Child deltas:" << std::endl;
    // Bounds and deltas both come from the shared work node, so they must be printed before the
    // next child is extracted.
    print_deltas(node);
  }
  return std::cout << "*** End printing created children: ***" << std::endl << std::endl;
}

void C_print_node(strategy_parameters const&, ptr<zeph::work_node>& node) {
  zeph::control_data control;
  control.set("with multipliers", zeph::basic_alltype(true));
  zeph_rm::c_write writer(node);
  writer.c_print(model_of(*node), std::cout, control);
}

void print_DAG(strategy_parameters const&, ptr<zeph::work_node>& node) {
  zeph_rm::dag_write(node).print(zeph::control_data(), std::cout);
}

double leaves_volume(strategy_parameters const&, ptr<zeph::search_graph>& g) {
  if (g->empty()) return 0.0;
  node_extractor extract(*g);
  double sum = 0.0;
  for (zeph::search_graph_walker const& leaf : g->leaves()) {
    ptr<zeph::work_node> node = extract.at(leaf);
    zeph::model const& m = model_of(*node);
    // A product of width ratios: with bounds of width 10 and 4 and leaf ranges of width 5 and 1,
    // the leaf adds 0.5 * 0.25 = 0.125. A variable skipped below acts as a factor of 1.
    double d = 1.0;
    for (unsigned i = 0; i < m.number_of_variables(); ++i) {
      zeph::expression_node const& v = *m.var(i);
      if (!v.is(zeph::ex_original)) continue;
      double const w = v.bounds.diam();
      // Written as a negation so that a NaN width is skipped too.
      if (!(w > 0.0) || !std::isfinite(w)) continue;
      double e = node->ranges.at(v.node_num).diam();
      // Without this, one fixed variable would make the whole leaf's product zero, whatever its
      // other sides; with w = 10, e becomes 0.001 and the factor 0.0001.
      if (e == 0.0) e = w / 10000.0;
      d *= e / w;
    }
    sum += d;
  }
  return sum;
}

std::ostream& print_leaves(strategy_parameters const& params, ptr<zeph::search_graph>& g) {
  kelp::view* view = g->view().get_view(zeph::search_info_table_name);
  unsigned const table = g->database()->table_id(zeph::search_info_table_name);
  if (g->empty()) return std::cout << "*** Search graph is empty. ***" << std::endl;
  std::cout << "*** Data of all leaves: ***" << std::endl;
  node_extractor extract(*g);
  unsigned b = 0;
  for (zeph::search_graph_walker const& leaf : g->leaves()) {
    ptr<zeph::work_node> node = extract.at(leaf);
    unsigned const o = model_of(*node).objective()->node_num;
    // The leaf number is just its place in this walk, counted from 1; the node id is what
    // identifies it in the graph.
    std::cout << "Leaf #" << ++b << ":" << std::endl
              << "node id: " << node->node_id << " , obj. node-id: " << o << " , obj. range: " << node->ranges.at(o)
              << std::endl;
    print_bounds(params, node);
    print_hookinfo(params, view, node->info_row, table);
    std::cout << "End of leaf. " << std::endl << std::endl;
  }
  return std::cout << "End of printing all leaves." << std::endl
                   << "Number of leaves at this iteration level: " << n_leaves(g) << std::endl
                   << "*** End data of all leaves: ***" << std::endl
                   << std::endl;
}
