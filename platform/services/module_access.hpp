#pragma once
// What the management modules need of the handles they were built on: each
// service names the handles it needs, and a missing one is the caller's
// error, reported as a missing parameter.

#include <string>

#include "api/management_module.hpp"
#include "api/work_node.hpp"
#include "platform/services/search_graph.hpp"

namespace zeph {

work_node& module_work_node(management_module const& m);
search_graph& module_graph(management_module const& m);
search_graph_walker& module_walker(management_module const& m);
kelp::database& module_database(management_module const& m);
// The api_exception (type 1) for a service the module does not have.
[[noreturn]] void unknown_service(management_module const& m);

}  // namespace zeph
