#pragma once
// A proposed change of the box under work. Engines make deltas, the strategy
// registers them with the work node under a delta id and applies them by id;
// applying yields the undo record kept under the same id.

#include <string>

#include "api/delta_handle.hpp"

namespace zeph {

class work_node;
class undelta_base;

class delta_base {
 public:
  explicit delta_base(std::string action) : action_(std::move(action)) {}
  virtual ~delta_base() = default;

  virtual delta_base* new_copy() const = 0;
  // Deletes a copy made by new_copy; null is allowed.
  virtual void destroy_copy(delta_base* copy) const { delete copy; }

  // Hook for a library delta that needs a node-specific form before it is
  // applied; a plain delta is its own form.
  virtual void convert(work_node& node, delta_base*& converted);
  virtual void unkeep() {}

  // On success sets undo to a new undo record that the caller owns and
  // answers true; a refused delta answers false, undo null, node unchanged.
  virtual bool apply(work_node& node, undelta_base*& undo,
                     unsigned long long const& id) const;
  // Applies to target the delta as if target were a copy of source.
  virtual bool apply3(work_node& target, work_node const& source,
                      undelta_base*& undo, unsigned long long const& id) const;

  virtual bool operator==(delta_base const& other) const = 0;
  // The negation of ==, unless a delta knows better.
  virtual bool operator!=(delta_base const& other) const { return !(*this == other); }

  // The kind of change: "split", "change bounds", "infeasible", "add point".
  std::string const& action() const { return action_; }

 protected:
  delta_base(delta_base const&) = default;
  delta_base& operator=(delta_base const&) = default;

 private:
  std::string action_;
};

class delta : public cloning_handle<delta_base> {
 public:
  using cloning_handle::cloning_handle;
};

}  // namespace zeph
