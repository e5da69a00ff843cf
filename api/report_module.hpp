#pragma once
// Base of the report modules, which print results of the search.

#include <memory>
#include <ostream>
#include <string>

#include "api/datamap.hpp"
#include "api/handles.hpp"

namespace kelp {
class database;
class viewdbase;
}

namespace zeph {

class work_node;
class work_node_context;

class report_module {
 public:
  // node (and db) must outlive the module: it keeps their addresses.
  report_module(std::string name, gptr<work_node> const& node);
  // Reports through the node's alternative view when it has one.
  report_module(std::string name, gptr<work_node> const& node,
                gptr<kelp::database> const& db, bool);
  virtual ~report_module() = default;
  report_module(report_module const&) = delete;
  report_module& operator=(report_module const&) = delete;

  // A module that does not override print was asked to print: say so on the
  // error stream, which is answered; out is left alone.
  virtual std::ostream& print(control_data const& data, std::ostream& out) const;

  // Read from the node on every call: a module never holds on to a context or
  // view that an assignment of the node has replaced.
  work_node_context* node_context() const;
  kelp::viewdbase* node_view() const;

  std::string name;
  gptr<work_node> const* wnode;
  // Scratch storage of a derived module, released with the module.
  std::unique_ptr<char[]> buffer;
  gptr<kelp::database> const* database = nullptr;

 private:
  bool prefer_alt_view_ = false;
};

}  // namespace zeph
