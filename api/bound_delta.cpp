// Narrowing node ranges. The new range of a node is always intersected with
// its current one, so a bound delta can only shrink the box: an enclosure
// proposed by one engine never throws away what another has proven.

#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

#include "api/delta_bound.hpp"
#include "api/work_node.hpp"

namespace zeph {

bound_delta::bound_delta(std::vector<unsigned> const& indices,
                         std::vector<interval> const& new_ranges)
    : cloneable("change bounds"), indices(indices), new_ranges(new_ranges) {}

namespace {

// Whether a bound delta fits a box of box_size nodes; one that does not
// must not be applied at all.
bool fits(bound_delta const& d, std::size_t box_size) {
  if (d.indices.empty()) return d.new_ranges.size() == box_size;
  if (d.indices.size() != d.new_ranges.size()) return false;
  for (unsigned i : d.indices)
    if (i >= box_size) return false;
  return true;
}

bool same_interval(interval const& a, interval const& b) {
  if (a.is_empty() || b.is_empty()) return a.is_empty() && b.is_empty();
  return a.inf() == b.inf() && a.sup() == b.sup();
}

}  // namespace

bool bound_delta::apply(work_node& node, undelta_base*& undo,
                        unsigned long long const&) const {
  undo = nullptr;
  // A change of no node at all (the one branch of a split over no node)
  // applies and changes nothing.
  if (indices.empty() && new_ranges.empty()) {
    undo = new bound_undelta({}, {}, node.infeasible);
    return true;
  }
  if (!fits(*this, node.ranges.size())) return false;
  std::unique_ptr<bound_undelta> record;
  if (indices.empty()) {
    // Every node: the undo record keeps the whole box, in order.
    record = std::make_unique<bound_undelta>(std::vector<unsigned>{}, node.ranges, node.infeasible);
  } else {
    std::vector<interval> old_ranges;
    old_ranges.reserve(indices.size());
    for (unsigned i : indices) old_ranges.push_back(node.ranges[i]);
    record = std::make_unique<bound_undelta>(indices, std::move(old_ranges), node.infeasible);
  }
  narrow_fitting(node);
  undo = record.release();
  return true;
}

bool bound_delta::narrow(work_node& node) const {
  if (indices.empty() && new_ranges.empty()) return true;
  if (!fits(*this, node.ranges.size())) return false;
  narrow_fitting(node);
  return true;
}

void bound_delta::narrow_fitting(work_node& node) const {
  auto narrow = [&node](interval& range, interval const& to) {
    range.intersectwith(to);
    if (range.is_empty()) node.infeasible = true;
  };
  if (indices.empty()) {
    for (std::size_t k = 0; k < new_ranges.size(); ++k) narrow(node.ranges[k], new_ranges[k]);
  } else {
    for (std::size_t k = 0; k < indices.size(); ++k) narrow(node.ranges[indices[k]], new_ranges[k]);
  }
}

bool apply_for_good(delta_base const& d, work_node& node) {
  if (auto const* bound = dynamic_cast<bound_delta const*>(&d)) return bound->narrow(node);
  undelta_base* undo = nullptr;
  bool const applied = d.apply(node, undo, 0);
  delete undo;
  return applied;
}

namespace {

// The delta of the nodes each(f) names (f called with each node number, in
// ascending order) whose range in ranges differs from now's.
template <class Each>
bound_delta delta_of(std::vector<interval> const& now, std::vector<interval> const& ranges, Each each) {
  // Bit for bit: a zero bound of the other sign is a change the
  // intersection would make.
  auto differs = [&](unsigned k) {
    bool const same = std::bit_cast<std::uint64_t>(ranges[k].lo) == std::bit_cast<std::uint64_t>(now[k].lo) &&
                      std::bit_cast<std::uint64_t>(ranges[k].hi) == std::bit_cast<std::uint64_t>(now[k].hi);
    return !same || ranges[k].is_empty();
  };
  // The nodes found in one pass over the candidates (thousands on a large
  // model, of which a few differ), then each list allocated once, at its
  // size, in the delta itself: the propagation makes such a delta for every
  // box.
  thread_local std::vector<unsigned> found;
  found.clear();
  each([&](unsigned k) {
    if (differs(k)) found.push_back(k);
  });
  bound_delta d({}, {});
  d.indices.assign(found.begin(), found.end());
  d.new_ranges.reserve(found.size());
  for (unsigned k : found) d.new_ranges.push_back(ranges[k]);
  return d;
}

}  // namespace

bound_delta narrowing_delta(std::vector<interval> const& now, std::vector<interval> const& ranges) {
  if (now.size() != ranges.size()) return bound_delta({}, ranges);
  return delta_of(now, ranges, [n = static_cast<unsigned>(ranges.size())](auto f) {
    for (unsigned k = 0; k < n; ++k) f(k);
  });
}

bound_delta narrowing_delta(std::vector<interval> const& now, std::vector<interval> const& ranges,
                            std::span<unsigned const> among) {
  if (now.size() != ranges.size()) return bound_delta({}, ranges);
  return delta_of(now, ranges, [among, n = ranges.size()](auto f) {
    for (unsigned k : among)
      if (k < n) f(k);
  });
}

bool bound_delta::operator==(delta_base const& other) const {
  if (action() != other.action()) return false;
  auto const* bound = dynamic_cast<bound_delta const*>(&other);
  if (bound == nullptr || bound->indices != indices ||
      bound->new_ranges.size() != new_ranges.size())
    return false;
  for (std::size_t k = 0; k < new_ranges.size(); ++k)
    if (!same_interval(new_ranges[k], bound->new_ranges[k])) return false;
  return true;
}

bound_undelta::bound_undelta(std::vector<unsigned> indices, std::vector<interval> old_ranges,
                             bool old_infeasible)
    : indices(std::move(indices)), old_ranges(std::move(old_ranges)),
      old_infeasible(old_infeasible) {}

bool bound_undelta::unapply(work_node& node, unsigned long long const&) const {
  if (indices.empty() && !old_ranges.empty()) {
    if (old_ranges.size() != node.ranges.size()) return false;
    node.ranges = old_ranges;
    node.infeasible = old_infeasible;
    return true;
  }
  for (unsigned i : indices)
    if (i >= node.ranges.size()) return false;
  // Backwards, so that a node listed twice ends with the range it had first.
  for (std::size_t k = indices.size(); k-- > 0;) node.ranges[indices[k]] = old_ranges[k];
  node.infeasible = old_infeasible;
  return true;
}

}  // namespace zeph
