/*
 * Writes traces of a work node to standard output. One printer cuts the list of applied deltas in
 * two at an iterator the node keeps; the other hands the node to the ranges report.
 */
#include "platform/strategy/node_printers.hpp"

#include <iostream>
#include <list>

#include "api/datamap.hpp"
#include "platform/services/report_modules.hpp"

namespace {

void print_delta_range(zeph::work_node const& node, std::list<unsigned long long>::const_iterator from,
                       std::list<unsigned long long>::const_iterator to) {
  for (; from != to; ++from)
    std::cout << "id: " << *from << " , action: " << node.get_delta(*from).action() << std::endl;
}

}  // namespace

void print_deltas(ptr<zeph::work_node>& node) {
  zeph::work_node const& n = *node;
  // The iterator has to point into n.applied or be its end: at begin() the old list comes out
  // empty, at end() the new one.
  std::list<unsigned long long>::const_iterator const split = n.deltanew_it;
  std::cout << "*** Delta properties: ***" << std::endl << "List of OLD deltas:" << std::endl;
  print_delta_range(n, n.applied.begin(), split);
  std::cout << "List of NEW deltas:" << std::endl;
  print_delta_range(n, split, n.applied.end());
  std::cout << "*** End delta properties ***" << std::endl << std::endl;
}

void print_bounds(zeph_hcs::hcs_parameters const&, ptr<zeph::work_node>& node) {
  zeph::control_data control;
  control.set("compact", zeph::basic_alltype(false));
  zeph_rm::ranges_write(node).print(control, std::cout);
}
