#include "api/evaluators/variable_test.hpp"

namespace zeph {

bool no_changed_variable(variable_indicator const& below,
                         variable_indicator const* changed) {
  if (changed == nullptr || changed->words().empty() || below.words().empty())
    return true;
  return !below.intersects(*changed);
}

}  // namespace zeph
