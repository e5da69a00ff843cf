#pragma once
// Computed columns: values worked out from a row in an evaluation context.

#include "api/kelp_row.hpp"

namespace kelp {

template <class R>
class _KELP_method {
 public:
  _KELP_method() = default;
  _KELP_method(_KELP_method const&) = default;
  _KELP_method& operator=(_KELP_method const&) = default;
  virtual ~_KELP_method() = default;
  virtual R operator()() const = 0;
  virtual R def() const = 0;
  virtual void setcontext(_KELP_context const*, _KELP_row const*) {}
};

template <class R>
class method : public _KELP_method<R> {};

}  // namespace kelp
