/*
 * The change carries no data beyond its action name, while its undo record carries one earlier
 * flag value; cloneable gives both the copying that handles rely on.
 */
#pragma once
// Marking the box as proven infeasible.

#include "api/delta.hpp"
#include "api/delta_undo.hpp"

namespace zeph {

class infeasible_delta : public cloneable<infeasible_delta, delta_base> {
 public:
  infeasible_delta() : cloneable("infeasible") {}

  bool apply(work_node& node, undelta_base*& undo,
             unsigned long long const& id) const override;

  bool operator==(delta_base const& other) const override {
    // The name decides alone, so two of these are equal whatever node they were made for.
    return action() == other.action();
  }
};

class infeasible_undelta : public cloneable<infeasible_undelta, undelta_base> {
 public:
  explicit infeasible_undelta(bool old_infeasible) : old_infeasible(old_infeasible) {}

  bool unapply(work_node& node, unsigned long long const& id) const override;

  bool old_infeasible;
};

}  // namespace zeph
