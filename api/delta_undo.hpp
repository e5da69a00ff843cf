#pragma once
// The undo record that applying a delta leaves in the work node, kept there
// under the delta's id.

#include "api/delta_handle.hpp"

namespace zeph {

class work_node;

class undelta_base {
 public:
  undelta_base() = default;
  virtual ~undelta_base() = default;

  virtual undelta_base* new_copy() const = 0;
  virtual void destroy_copy(undelta_base* copy) const { delete copy; }

  // Reverts the delta applied under id; false when there is nothing to undo.
  virtual bool unapply(work_node&, unsigned long long const&) const { return false; }
  // Reverts on target as if target were a copy of source.
  virtual bool unapply3(work_node& target, work_node const& source,
                        unsigned long long const& id) const;

 protected:
  undelta_base(undelta_base const&) = default;
  undelta_base& operator=(undelta_base const&) = default;
};

class undelta : public cloning_handle<undelta_base> {
 public:
  using cloning_handle::cloning_handle;
};

}  // namespace zeph
