/*
 * Turns a module's optional handles into references, or throws an api_exception naming the module
 * and what it lacks.
 */
#include "platform/services/module_access.hpp"

#include "api/exceptions.hpp"
#include "platform/core/kelp_database.hpp"

namespace zeph {

namespace {

[[noreturn]] void missing(management_module const& m, char const* what) {
  throw api_exception(api_missing_parameter, m.name + ": the service needs " + what);
}

}  // namespace

work_node& module_work_node(management_module const& m) {
  // The module may have no handle, or a handle without an object; both count as missing. The null
  // test comes first because the second test goes through the pointer.
  if (m.wnode == nullptr || m.wnode->get_local_copy() == nullptr) missing(m, "a work node");
  return **m.wnode;
}

search_graph& module_graph(management_module const& m) {
  if (m.sgraph == nullptr || m.sgraph->get_local_copy() == nullptr) missing(m, "a search graph");
  return **m.sgraph;
}

search_graph_walker& module_walker(management_module const& m) {
  // A walker is a plain pointer, so one test does.
  if (m.walker == nullptr) missing(m, "a walker");
  return *m.walker;
}

kelp::database& module_database(management_module const& m) {
  if (m.database == nullptr || m.database->get_local_copy() == nullptr) missing(m, "a database");
  return **m.database;
}

void unknown_service(management_module const& m) {
  throw api_exception(api_data_error, m.name + ": unknown service!");
}

}  // namespace zeph
