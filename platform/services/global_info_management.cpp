// Global info Management: the problem's best known objective value.

#include "platform/core/global_info.hpp"
#include "platform/services/management_modules.hpp"
#include "platform/services/module_access.hpp"

namespace zeph {

int global_info_management::manage(control_data const& data) {
  if (!data.check_service("update")) unknown_service(*this);
  double fmin = 0.0;
  data.assign("fmin", fmin);
  write_global_info(module_database(*this), "fmin", basic_alltype(fmin));
  return 0;
}

}  // namespace zeph
