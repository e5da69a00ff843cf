// Defaults shared by every delta and undo record.

#include "api/delta.hpp"
#include "api/delta_undo.hpp"
#include "api/work_node.hpp"

namespace zeph {

// The result is this very object, not a copy, so it must not be deleted separately from the delta.
void delta_base::convert(work_node&, delta_base*& converted) { converted = this; }

bool delta_base::apply(work_node&, undelta_base*& undo, unsigned long long const&) const {
  undo = nullptr;
  return false;
}

bool delta_base::apply3(work_node& target, work_node const& source, undelta_base*& undo,
                        unsigned long long const& id) const {
  // From here apply sees only source's state; what target held before is lost, even when apply
  // then refuses.
  target = source;
  return apply(target, undo, id);
}

bool undelta_base::unapply3(work_node& target, work_node const& source,
                            unsigned long long const& id) const {
  target = source;
  return unapply(target, id);
}

}  // namespace zeph
