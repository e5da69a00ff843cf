/*
 * Runs an engine on a node and copies chosen entries of its answer into the node's row.
 * init_columns first declares the columns from the default values; operator() later fills them
 * from each answer. Both unpack values through with_typed_value, so a column and its value are
 * handled in their own C++ type.
 */
#include "zephos/inference_engine_hook.hpp"

#include "api/exceptions.hpp"
#include "api/ie_return_type.hpp"
#include "api/work_node.hpp"

namespace zeph {

namespace {

// Calls f with the value held by v in its own type; false for the empty
// value and any kind outside the table.
template <class F>
bool with_typed_value(basic_alltype const& v, F&& f) {
  // Each accessor must match its kind, since f is instantiated with the type that the accessor
  // returns.
  switch (v.kind()) {
    case alltype_interval: f(v.ni()); return true;
    case alltype_double: f(v.nd()); return true;
    case alltype_unsigned: f(v.nu()); return true;
    case alltype_int: f(v.nn()); return true;
    case alltype_bool: f(v.nb()); return true;
    case alltype_bool_vector: f(v.b()); return true;
    case alltype_int_vector: f(v.n()); return true;
    case alltype_unsigned_vector: f(v.u()); return true;
    case alltype_double_vector: f(v.d()); return true;
    case alltype_interval_vector: f(v.i()); return true;
    case alltype_string_vector: f(v.sv()); return true;
    case alltype_string: f(v.s()); return true;
    case alltype_double_matrix: f(v.m()); return true;
    case alltype_int_matrix: f(v.nm()); return true;
    case alltype_interval_matrix: f(v.im()); return true;
    case alltype_string_matrix: f(v.sm()); return true;
    default: return false;
  }
}

}  // namespace

bool inference_engine_comp_hook::init_columns(kelp::standard_table& table) {
  bool added = false;
  for (auto const& [key, spec] : columns) {
    auto const& [column, default_value] = spec;
    // An empty default has no type to give the column, and with_typed_value would pass over it
    // silently.
    if (default_value.empty())
      throw api_exception(api_hook_error, "inference_engine_hook: in column " + column +
                                              ", info name: " + key.first + "default value is empty.");
    with_typed_value(default_value, [&](auto const& v) {
      // The call stands left of || so that it runs for every column, even after one was added.
      added = _init_column(table, column, v) || added;
    });
  }
  return added;
}

void inference_engine_comp_hook::operator()(work_node const& node, dbt_row& row, std::list<delta>* deltas,
                                            std::list<certificate>* certificates) const {
  // Engines read the node and only propose changes, so handing them the
  // recorded node does not change it.
  ptr<work_node> const handle(const_cast<work_node&>(node));
  // Copies of the hook share the engine, which may still be bound to another node, so it is
  // rebound before infer.
  if (!engine->update_engine(handle))
    throw api_exception(api_hook_error,
                        "Inferene Engine `" + engine->name + "': update_engine returned false.");
  ie_return_type const answer = engine->infer(control);
  for (auto const& [key, spec] : columns) {
    auto const& [info_name, plain, index] = key;
    // A plain entry is looked up directly. An indexed one is looked up under its encoded name only
    // after check_index confirms it; otherwise the value is empty.
    basic_alltype const& value = plain ? answer.information.sfind(info_name)
                                 : answer.information.check_index(info_name, index)
                                     ? answer.information.sfind(answer.information.encode(info_name, index))
                                     : basic_alltype_empty();
    // An empty value adds nothing to the row for that column.
    with_typed_value(value, [&](auto const& v) { row.add(spec.first.c_str(), v); });
  }
  // Changes and certificates are taken together: if either list is null, neither is filled.
  if (deltas != nullptr && certificates != nullptr) answer.getd(*deltas, *certificates, threshold);
}

}  // namespace zeph
