// The comparison hooks' columns and values.

#include <limits>
#include <vector>

#include "api/delta_bound.hpp"
#include "api/evaluators/constraint_enclosures.hpp"
#include "api/work_node.hpp"
#include "platform/core/model.hpp"
#include "platform/core/same_bounds.hpp"
#include "platform/strategy/comparison_hooks.hpp"

namespace zeph {

// The box the enclosures were computed over (one range per variable), then
// one enclosure per evaluated constraint (the model's own rows, not the
// Karush-John rows).
char const* const constraint_enclosures_entry = "constraint enclosures";

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

model const& model_of(work_node const& node) { return *node.model_handle->get_local_copy(); }

// The node's box: the range of every variable of the model.
std::vector<interval> box_of(work_node const& node) {
  model const& m = model_of(node);
  std::vector<interval> x;
  x.reserve(m.number_of_variables());
  for (unsigned j = 0; j < m.number_of_variables(); ++j) x.push_back(node.ranges[m.var(j)->node_num]);
  return x;
}

std::size_t evaluated_constraints(model const& m) {
  std::size_t k = 0;
  for (model::walker const& c : m.constraints()) k += c->is(ex_evaluated_constraint);
  return k;
}

// The enclosures of the evaluated constraints the node carries, when they
// were computed over a box that holds the node's; null otherwise.
interval const* kept_enclosures_over(work_node const& node) {
  basic_alltype const& entry = node.info.sfind(constraint_enclosures_entry);
  if (entry.empty()) return nullptr;
  std::vector<interval> const& kept = entry.i();
  model const& m = model_of(node);
  std::size_t const n = m.number_of_variables();
  if (kept.size() != n + evaluated_constraints(m)) return nullptr;
  for (unsigned j = 0; j < n; ++j) {
    interval const& x = node.ranges[m.var(j)->node_num];
    if (!(kept[j].inf() <= x.inf() && x.sup() <= kept[j].sup())) return nullptr;
  }
  return kept.data() + n;
}

// How far the enclosure [a, b] of a constraint sticks out of its bounds
// [l, u]; -infinity when it misses them.
double pending(interval const& r, interval const& bounds) {
  double const a = r.inf(), b = r.sup(), l = bounds.inf(), u = bounds.sup();
  if (a > u || b < l) return -infinity;
  if (a >= l && u >= b) return 0.0;
  double s = 0.0;
  // Equal ends are left out, so that equal infinite ends add nothing.
  if (!(u == b)) s += b - u;
  if (!(a == l)) s += l - a;
  return s;
}

}  // namespace

bool rigorous_module_certificate::operator==(certificate_base const& other) const {
  auto const* o = dynamic_cast<rigorous_module_certificate const*>(&other);
  return get_contents() == other.get_contents() && o != nullptr && o->module == module;
}

bool logvol_comp_hook::init_columns(kelp::standard_table& table) {
  return _init_column<double>(table, "logvol", infinity);
}

void logvol_comp_hook::operator()(work_node const& node, dbt_row& row, std::list<delta>*,
                                  std::list<certificate>*) const {
  row.add<double>("logvol", node.log_volume);
}

bool objbounds_comp_hook::init_columns(kelp::standard_table& table) {
  bool const low = _init_column<double>(table, "obj lowbound", -infinity);
  bool const up = _init_column<double>(table, "obj upbound", infinity);
  bool const diam = _init_column<double>(table, "obj diameter", infinity);
  return low || up || diam;
}

void objbounds_comp_hook::operator()(work_node const& node, dbt_row& row, std::list<delta>* deltas,
                                     std::list<certificate>* certificates) const {
  model const& m = model_of(node);
  double const factor = m.objective_factor();
  interval r(0.0);
  if (factor != 0) {
    unsigned const o = m.objective()->node_num;
    interval const& R = node.ranges[o];
    if (!reevaluate) {
      r = R * interval(factor);
    } else {
      // The range of the objective node itself, before the factor, through
      // the kept walk: a child's box differs from the last one enclosed in a
      // few ranges, and only what lies below those is enclosed again.
      r = root_enclosures(m, {m.objective()}, box_of(node), true).front();
      r.intersectwith(R);
      if (propose_deltas && deltas != nullptr && certificates != nullptr && !same_bounds(r, R)) {
        deltas->push_back(delta(bound_delta({o}, {r})));
        certificates->push_back(certificate(rigorous_module_certificate("objbounds_hook")));
      }
      r = r * interval(factor);
    }
  }
  row.add<double>("obj lowbound", r.inf());
  row.add<double>("obj upbound", r.sup());
  row.add<double>("obj diameter", r.diam());
}

bool pending_status_comp_hook::init_columns(kelp::standard_table& table) {
  return _init_column<double>(table, "pending status", infinity);
}

namespace {

// The sum of how far the node's constraints stick out of their bounds;
// -infinity when one misses them.
double pending_status(work_node const& node) {
  model const& m = model_of(node);
  interval const* const kept = kept_enclosures_over(node);
  // A kept enclosure that misses its bounds settles the status before any
  // walk; the others (all constraints, or the Karush-John rows) are enclosed
  // in one walk over the node's box, which encloses again only what the
  // ranges that changed since the last box reach.
  std::vector<model::walker> walked;
  walked.reserve(m.constraints().size());
  interval const* k = kept;
  for (model::walker const& c : m.constraints()) {
    if (kept != nullptr && c->is(ex_evaluated_constraint)) {
      if (pending(*k++, c->bounds) == -infinity) return -infinity;
    } else {
      walked.push_back(c);
    }
  }
  std::vector<interval> enclosures;
  if (!walked.empty()) enclosures = root_enclosures(m, walked, box_of(node));
  // Summed in the constraints' order.
  interval const* next = enclosures.data();
  k = kept;
  double s = 0.0;
  for (model::walker const& c : m.constraints()) {
    bool const known = kept != nullptr && c->is(ex_evaluated_constraint);
    double const p = pending(known ? *k++ : *next++, c->bounds);
    if (p == -infinity) return -infinity;
    s += p;
  }
  return s;
}

}  // namespace

void pending_status_comp_hook::operator()(work_node const& node, dbt_row& row, std::list<delta>*,
                                          std::list<certificate>*) const {
  row.add<double>("pending status", pending_status(node));
}

void keep_constraint_enclosures(work_node& node, std::vector<interval> const& enclosures) {
  std::vector<interval> kept = box_of(node);
  kept.insert(kept.end(), enclosures.begin(), enclosures.end());
  node.info.sinsert(constraint_enclosures_entry, basic_alltype(kept), false);
}

}  // namespace zeph
