#pragma once
// Debugging printers of the quistor search: leaves of the search graph,
// children, hook columns, the problem as C source or
// as a graph. All of them write to std::cout. The parameter record is passed
// through for symmetry with the strategy functions and is not read.

#include <ostream>

#include "api/handles.hpp"
#include "platform/services/search_graph.hpp"
#include "quistor/strategy_parameters.hpp"
#include "platform/strategy/node_printers.hpp"

namespace kelp {
class _KELP_view;
using view = _KELP_view;
}  // namespace kelp

int n_leaves(ptr<zeph::search_graph>& g);

// The enclosure of the objective that the problem's model holds.
std::ostream& print_gopt_bounds(ptr<zeph::search_graph>& g);

// The columns of one row of a view, one "name = value" line each; nothing
// for the row id that stands for no row.
void print_hookinfo(strategy_parameters const& params, kelp::view* view, unsigned long long row, unsigned table);

// Ranges and deltas of each child of the walker's node. The work node is not
// used: each child is extracted into a work node of its own.
std::ostream& print_children(strategy_parameters const& params, ptr<zeph::search_graph>& g,
                             zeph::search_graph_walker const& walker, ptr<zeph::work_node>& node);

// The work node's model as C source, with the multipliers as a second array.
void C_print_node(strategy_parameters const& params, ptr<zeph::work_node>& node);

// The work node's model as the graph dump of the model.
void print_DAG(strategy_parameters const& params, ptr<zeph::work_node>& node);

// The total volume of the leaves' boxes relative to the problem's bounds,
// over the original variables; a side of width zero counts as a ten-thousandth
// of its bound width. Variables whose bounds have zero or infinite width
// have no relative size and are left out.
double leaves_volume(strategy_parameters const& params, ptr<zeph::search_graph>& g);

// Every leaf: its node id, objective range, variable ranges and hook columns.
std::ostream& print_leaves(strategy_parameters const& params, ptr<zeph::search_graph>& g);
