#pragma once
// The report module that writes a problem's expression graph as text.

#include <ostream>

#include "api/report_module.hpp"

namespace zeph_rm {

// Writes the model of its work node, one graph node per line (the model's
// own dump); the control data are not read.
class dag_write : public zeph::report_module {
 public:
  explicit dag_write(gptr<zeph::work_node> const& node);
  std::ostream& print(zeph::control_data const& data, std::ostream& out) const override;
};

}  // namespace zeph_rm
