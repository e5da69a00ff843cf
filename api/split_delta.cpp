// Splits file their branches in the work node; the search graph makes the
// children from them.

#include <memory>
#include <string>

#include "api/delta_bound.hpp"
#include "api/delta_split.hpp"
#include "api/work_node.hpp"

namespace zeph {

// Builds a list of branches, each a vector holding one bound_delta, and files that list in the
// node under a fresh split id. The constructor makes two branches for one variable, while
// add_multisplit appends one branch for each combination of halves. apply ties the delta's id to
// the split id, and the split_undelta it hands out carries the split id so that unapply can remove
// both entries.
split_delta::split_delta(unsigned var, interval const& first, interval const& second)
    : cloneable("split") {
  // Each branch's change is made in place: a delta copies deeply.
  for (interval const& part : {first, second})
    branches.emplace_back().emplace_back(std::make_unique<bound_delta>(std::vector<unsigned>{var}, std::vector<interval>{part}));
}

// Appends 2^n branches for n nodes and keeps those already there. Both length checks come before
// the first append, so a throw leaves branches as they were.
void split_delta::add_multisplit(std::vector<unsigned> nodes,
                                 std::vector<std::pair<interval, interval>> const& halves) {
  if (nodes.size() != halves.size())
    throw api_exception(api_delta_error,
                        "split_delta::add_splits: nnum and bds have different lengths");
  std::size_t const n = nodes.size();
  // Must precede the loop: the branch count doubles with each node, and shifting 1ULL by 64 or
  // more is undefined.
  if (n > max_multisplit_nodes)
    throw api_exception(api_delta_error, "split_delta::add_splits: more than " +
                                             std::to_string(max_multisplit_nodes) +
                                             " nodes to split at once");
  std::vector<interval> chosen(n);
  for (unsigned long long choice = 0; choice < (1ULL << n); ++choice) {
    // Bit i of choice picks the half for node i. With n = 2, choice 2 (binary 10) takes the first
    // half of node 0 and the second half of node 1.
    for (std::size_t i = 0; i < n; ++i)
      chosen[i] = (choice >> i) & 1ULL ? halves[i].second : halves[i].first;
    branches.emplace_back().emplace_back(std::make_unique<bound_delta>(nodes, chosen));
  }
}

bool split_delta::apply(work_node& node, undelta_base*& undo,
                        unsigned long long const& id) const {
  // Incremented before use, so a counter at 0 issues id 1. Undoing does not lower it, so a removed
  // split's id is not issued again.
  unsigned const split_id = ++node.split_counter;
  node.pending_splits.emplace(split_id, branches);
  node.split_of_delta[id] = split_id;
  // The caller takes ownership of this raw pointer.
  undo = new split_undelta(split_id);
  return true;
}

namespace {

bool same_delta(delta const& a, delta const& b) {
  // Empty handles equal only each other; settling that here keeps the dereferences below off empty
  // ones.
  if (a.empty() || b.empty()) return a.empty() && b.empty();
  return a->action() == b->action() && *a == *b;
}

bool same_branch(split_delta::branch const& a, split_delta::branch const& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!same_delta(a[i], b[i])) return false;
  return true;
}

}  // namespace

bool split_delta::operator==(delta_base const& other) const {
  if (action() != other.action()) return false;
  if (&other == this) return true;
  // Another class may carry the same action text but no branches to read.
  auto const* split = dynamic_cast<split_delta const*>(&other);
  if (split == nullptr) return false;
  // Equal sizes keep theirs within its list in the loop below. Branches are compared by position,
  // so the same branches in another order count as different.
  if (split->branches.size() != branches.size()) return false;
  auto theirs = split->branches.begin();
  for (branch const& mine : branches)
    if (!same_branch(mine, *theirs++)) return false;
  return true;
}

// Answers false when the split was no longer pending; the delta's link to it is erased either way.
bool split_undelta::unapply(work_node& node, unsigned long long const& id) const {
  node.split_of_delta.erase(id);
  return node.pending_splits.erase(split_id) > 0;
}

}  // namespace zeph
