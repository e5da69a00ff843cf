#pragma once
// The report modules of the toolkit.

#include <ostream>
#include <string>

#include "api/report_module.hpp"
#include "platform/services/hcs_parameters.hpp"

namespace zeph {
class model;
}

namespace zeph_rm {

// The solution report of a problem (see solution_report.cpp for its format).
class solution_report : public zeph::report_module {
 public:
  solution_report(gptr<zeph::work_node> const& node, gptr<kelp::database> const& db);
  std::ostream& print(zeph::control_data const& data, std::ostream& out) const override;
};

// The solution report of a problem whose limit (cause) came before its
// search began: the file was not searched, and nothing is claimed.
void unsearched_solution_report(std::ostream& out, std::string const& source, zeph_hcs::stop_cause cause);

// The GAMS report file of a problem (see gams_report.cpp for its lines).
// Entry: "search box restriced" (bool: the search box was reduced before
// the search); how the search ended comes from its session.
class gams_report : public zeph::report_module {
 public:
  gams_report(gptr<zeph::work_node> const& node, gptr<kelp::database> const& db);
  std::ostream& print(zeph::control_data const& data, std::ostream& out) const override;
};

// The GAMS report file of a problem whose limit (cause) came before its
// search began: no solution, -inf as the bound, and no variable lines, since
// the file's variables may not all have been read.
void unsearched_gams_report(std::ostream& out, zeph_hcs::stop_cause cause);

// The variable ranges of the work node as C: two initialised arrays lower[]
// and upper[] by variable index, each value commented with its variable's
// name ("compact": each array on one line, without names).
class ranges_write : public zeph::report_module {
 public:
  explicit ranges_write(gptr<zeph::work_node> const& node);
  std::ostream& print(zeph::control_data const& data, std::ostream& out) const override;

  std::string head = "ranges: ";
  std::string tail = "\n\n";
};

// The model as compilable C: double objective(double* x) and
// double constraint(int i, double* x), which evaluate the graph node by node
// into temporaries k<node number>. With "with multipliers" the variables the
// problem did not state (the Karush-John multipliers) are read from a second
// array y. A node kind without a C form raises zeph::nyi_exception.
class c_write : public zeph::report_module {
 public:
  explicit c_write(gptr<zeph::work_node> const& node);
  std::ostream& print(zeph::control_data const& data, std::ostream& out) const override;
  void c_print(zeph::model const& m, std::ostream& out, zeph::control_data const& data) const;

  std::string includes = "#include <math.h>\n\n";
  std::string objective_head = "double objective(";
  std::string objective_open = ")\n{\n";
  std::string objective_close = "}\n\n";
  std::string constraint_head = "double constraint(int i, ";
  std::string constraint_open = ")\n{\n";
  std::string variable_array = "x";
  std::string multiplier_array = "y";
  std::string index_name = "k";
  std::string switch_open = "  switch(i)\n  {\n";
  std::string switch_close = "  }\n";
  std::string constraint_close = "}\n\n";
  std::string qualifier;
  std::string array_type = "double*";
  std::string value_type = "double";
};

}  // namespace zeph_rm
