#pragma once
// Printers of a work node that both strategies use for their traces; they
// write to std::cout. The parameter record is taken for symmetry with the
// toolkit's calls and is not read.

#include "api/handles.hpp"
#include "api/work_node.hpp"
#include "platform/services/hcs_parameters.hpp"

// The ids and actions of the work node's old and new deltas. Throws
// zeph::api_exception (type 1) when the delta table lacks an applied delta.
void print_deltas(ptr<zeph::work_node>& node);

// The work node's variable ranges, as the ranges report writes them.
void print_bounds(zeph_hcs::hcs_parameters const& params, ptr<zeph::work_node>& node);
