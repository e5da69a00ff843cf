/*
 * Tells caches whether a result still holds; a null change set means nothing changed.
 */
#include "api/evaluators/variable_test.hpp"

namespace zeph {

bool no_changed_variable(variable_indicator const& below,
                         variable_indicator const* changed) {
  return changed == nullptr || !below.intersects(*changed);
}

}  // namespace zeph
