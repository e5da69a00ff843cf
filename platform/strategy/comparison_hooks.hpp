#pragma once
// The work-node comparison hooks both strategies register: per search node, the box's
// log-volume, the objective's enclosure and how far the constraint
// enclosures stick out of their bounds, as columns of "search info".

#include <list>
#include <string>
#include <vector>

#include "api/delta.hpp"
#include "api/delta_certificate.hpp"
#include "api/wnc_hook_base.hpp"
#include "platform/core/interval.hpp"

namespace zeph {

// Vouches for a change on behalf of the module it names.
class rigorous_module_certificate : public certificate_base {
 public:
  explicit rigorous_module_certificate(std::string module)
      : certificate_base("rigorous module"), module(std::move(module)) {}

  certificate_base* new_copy() const override { return new rigorous_module_certificate(*this); }
  std::string get_contents() const override { return certificate_base::get_contents() + " " + module; }
  bool verify(work_node const&) const override { return true; }
  bool operator==(certificate_base const& other) const override;

  std::string module;
};

// "logvol": the box's log-volume.
class logvol_comp_hook : public wnc_hook_base {
 public:
  using wnc_hook_base::wnc_hook_base;
  wnc_hook_base* new_copy() const override { return new logvol_comp_hook(*this); }
  void operator()(work_node const& node, dbt_row& row, std::list<delta>* deltas,
                  std::list<certificate>* certificates) const override;
  bool init_columns(kelp::standard_table& table) override;
  bool drop_columns(kelp::standard_table& table) override { return _drop_columns(table); }
};

// "obj lowbound", "obj upbound", "obj diameter": the objective's enclosure
// over the box (model's factor applied). With reevaluate the objective is
// evaluated afresh and intersected with the node's range; with
// propose_deltas a narrower range is offered as a certified bound change.
class objbounds_comp_hook : public wnc_hook_base {
 public:
  explicit objbounds_comp_hook(std::string name, bool reevaluate = false, bool propose_deltas = false)
      : wnc_hook_base(std::move(name)), reevaluate(reevaluate), propose_deltas(propose_deltas) {}
  wnc_hook_base* new_copy() const override { return new objbounds_comp_hook(*this); }
  void operator()(work_node const& node, dbt_row& row, std::list<delta>* deltas,
                  std::list<certificate>* certificates) const override;
  bool init_columns(kelp::standard_table& table) override;
  bool drop_columns(kelp::standard_table& table) override { return _drop_columns(table); }

  bool reevaluate;
  bool propose_deltas;
};

// "pending status": the sum over the constraints of how far their
// enclosures stick out of their bounds; -infinity when one misses them.
// Enclosures the node carries (see keep_constraint_enclosures) over a box
// holding its own are used as they are; every other constraint is enclosed
// over the node's box.
//
// The children of a split are stored one after the other and share every
// range but the split variable's: the walk (constraint_enclosures) encloses
// afresh only what the ranges that changed since the last box reach.
class pending_status_comp_hook : public wnc_hook_base {
 public:
  using wnc_hook_base::wnc_hook_base;
  wnc_hook_base* new_copy() const override { return new pending_status_comp_hook(*this); }
  void operator()(work_node const& node, dbt_row& row, std::list<delta>* deltas,
                  std::list<certificate>* certificates) const override;
  bool init_columns(kelp::standard_table& table) override;
  bool drop_columns(kelp::standard_table& table) override { return _drop_columns(table); }
};

// Keeps in node's information the enclosures of the model's evaluated
// constraints (those marked ex_evaluated_constraint, in list order) over the
// node's current box, which a strategy has just computed. They hold for every box inside it, so they go with the node to
// its children and narrower states, and the pending status reads them
// instead of enclosing every constraint again.
void keep_constraint_enclosures(work_node& node, std::vector<interval> const& enclosures);

// The information entry keep_constraint_enclosures writes: n + m intervals,
// more than the rest of a stored box. The children of a split read it at
// their first commit and a box taken up again makes it afresh, so a search
// graph need not store it (search_graph::leave_unstored).
extern char const* const constraint_enclosures_entry;

}  // namespace zeph
