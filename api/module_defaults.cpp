// Defaults of the management-module and report-module bases: a base that is
// asked directly was misused, and says so.

#include <iostream>

#include "api/exceptions.hpp"
#include "api/management_module.hpp"
#include "api/report_module.hpp"
#include "api/work_node.hpp"

namespace zeph {

// Both report-module constructors pass their node handle through one null test and keep its
// address; the accessors then dereference it on each call with no test of their own. The two base
// methods only write a notice to the error stream.
int management_module::manage(control_data const&) {
  std::cerr << "called the virtual manage function" << std::endl;
  return 0;
}

namespace {

// Answers the address of the caller's own handle, not a copy, so the module sees whatever that
// handle refers to later.
gptr<work_node> const* checked(gptr<work_node> const& node, std::string const& module) {
  if (node.operator->() == nullptr)
    throw api_exception(api_data_error, "report_module: " + module + " is given no work node");
  return &node;
}

}  // namespace

// The message needs this->name: the parameter is already moved from, and the member is set first
// because it is declared before wnode.
report_module::report_module(std::string name, gptr<work_node> const& node)
    : name(std::move(name)), wnode(checked(node, this->name)) {}

// The unnamed bool's value is ignored; passing it merely selects this constructor.
report_module::report_module(std::string name, gptr<work_node> const& node,
                             gptr<kelp::database> const& db, bool)
    : name(std::move(name)), wnode(checked(node, this->name)), database(&db),
      prefer_alt_view_(true) {}

std::ostream& report_module::print(control_data const&, std::ostream&) const {
  std::cerr << "called the virtual print function" << std::endl;
  return std::cerr;
}

work_node_context* report_module::node_context() const { return (*wnode)->context.get(); }

kelp::viewdbase* report_module::node_view() const {
  work_node const& node = **wnode;
  if (prefer_alt_view_ && node.alt_view != nullptr) return node.alt_view;
  return node.view();
}

}  // namespace zeph
