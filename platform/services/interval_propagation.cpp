#include "platform/services/interval_propagation.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <limits>

#include "platform/core/same_bounds.hpp"
#include "platform/services/monotone_rows.hpp"
#include "platform/services/graph_order.hpp"
#include "platform/services/interval_inverse.hpp"
#include "platform/services/local_derivatives.hpp"

namespace zeph {

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double noticeable = 0.01;

bool narrow(interval& r, const interval& by) {
  r.intersectwith(by);
  return !r.is_empty();
}

// u = c x + nd with u known to lie in U narrows x.
// Unit coefficients and zero offsets, the common case of sums, take no
// rounded operation: the result is the same, exactly.
bool narrow_affine(interval& x, double c, double nd, const interval& U) {
  if (c == 0.0) return true;
  const interval shifted = nd == 0.0 ? U : U - interval(nd);
  return narrow(x, c == 1.0 ? shifted : shifted / interval(c));
}

interval affine(const interval& x, double c, double nd) {
  const interval scaled = node_value::point_times(c, x);
  return nd == 0.0 ? scaled : scaled + interval(nd);
}

bool holds_zero(const interval& x) { return x.inf() <= 0.0 && x.sup() >= 0.0; }

// Kinds whose projection (interval_propagation::project) only inverts the
// function on its operands' ranges, where it is defined everywhere: from a
// range that holds the function's whole range over them it narrows none of
// them, as it keeps every point of theirs at which the function's value lies
// in the range. Not so for kinds with a domain (square root, log, quotient,
// reciprocal), whose projection also cuts the operands to it, nor for the
// product x log(c x), whose enclosure knows that its factors are not
// independent.
bool inverts_enclosure(const expression_node& node) {
  switch (node.function_type) {
    case EXPRINFO_SUM:
    case EXPRINFO_LINEAR:
    case EXPRINFO_SQUARE:
    case EXPRINFO_EXP:
      return true;
    case EXPRINFO_IPOW:
      return node.params.nn() > 0;
    case EXPRINFO_PROD:
      return node_value::xlog_factor(node) < 0;
    default:
      return false;
  }
}

// Relative shrink of a range between two sweeps; a range that became
// bounded counts as fully shrunk.
double shrink(const interval& before, const interval& after) {
  const double w0 = before.sup() - before.inf(), w1 = after.sup() - after.inf();
  if (!(w0 > 0.0)) return 0.0;
  if (std::isinf(w0)) return std::isinf(w1) ? 0.0 : 1.0;
  return (w0 - w1) / w0;
}

// Whether a range shrank by a noticeable part of its width. Most ranges a
// settled sweep leaves as they were: those are told without a division.
bool shrank_noticeably(const interval& before, const interval& after) {
  return !same_bounds(before, after) && shrink(before, after) >= noticeable;
}

// A running sum in plain arithmetic with the sum of its terms' magnitudes,
// which bounds its rounding error: after k terms the computed sum lies within
// 2 (k + 1) u times the computed magnitude of the exact one (u = 2^-53).
// Infinite or overflowing terms make the bounds infinite on the safe side.
class plain_sum {
 public:
  void add(double a) {
    sum_ += a;
    magnitude_ += std::fabs(a);
    ++terms_;
  }
  double upper() const { return directed::add_up(sum_, error()); }
  double lower() const { return directed::sub_down(sum_, error()); }

 private:
  double error() const { return directed::mul_up(magnitude_, static_cast<double>(terms_ + 1) * 0x1p-52); }
  double sum_ = 0.0, magnitude_ = 0.0;
  std::size_t terms_ = 0;
};

std::vector<model::walker> propagation_roots(const model& m) {
  std::vector<model::walker> roots;
  if (m.objective_factor() != 0) roots.push_back(m.objective());
  for (const auto& c : m.constraints())
    if (!c->is(ex_kj_derivative)) roots.push_back(c);
  return roots;
}

}  // namespace

// Looks at the clock only every so many nodes: a sweep over a large model
// may take long, a look costs little but not nothing.
class interval_propagation::clock_watch {
 public:
  clock_watch(std::time_t deadline, bool (*stop)()) : deadline_(deadline), stop_(stop) {}
  bool out_of_time() {
    if (--countdown_ != 0) return late_;
    countdown_ = every;
    if (deadline_ == 0 && stop_ == nullptr) return late_;
    late_ = late_ || (deadline_ != 0 && std::time(nullptr) > deadline_) || (stop_ != nullptr && stop_());
    return late_;
  }
  bool late() const { return late_; }

 private:
  std::time_t deadline_;
  bool (*stop_)();
  static constexpr unsigned every = 256;  // nodes between looks
  unsigned countdown_ = every;
  bool late_ = false;
};

void interval_propagation::fill_ranges(std::vector<interval>& ranges) const {
  for (unsigned k = static_cast<unsigned>(ranges.size()); k < m_.number_of_nodes(); ++k)
    ranges.push_back(m_.node(k).bounds);
}

// Which work a sweep may skip. Every change of a node's range takes a new
// stamp, and each enclosure of a node from its operands (forward) and each
// projection of a node onto them (backward) records the stamp at which it
// began. Work none of whose inputs changed since it was last done would
// give the same result, already intersected in: it is skipped, and the
// ranges are exactly those of working on every node. A projection's own
// narrowing of an operand counts as a change after it (projecting again on
// narrowed operands may narrow further), as it does for a full sweep.
//
// A settle starts from a box already propagated but for a few changed
// ranges: every node counts as enclosed and projected on the ranges it
// starts with (the floor stamp), so a constraint taken up again only works
// on what the changes reach, not on its whole graph.
//
// A projection is also idle, and skipped, when the node's range is exactly
// the enclosure of its function over its operands' ranges and neither has
// changed since (see inverts_enclosure): such a range holds the function's
// whole range over them, so projecting it back keeps every operand whole.
// Only enclosures made in the current run or settle count, on the ranges
// that run or settle works on.
//
// Most nodes of a sweep have nothing due. A flag per node and kind of work
// is raised by every event that can make the work due (a change of the node
// or of one of its children, a fresh start) and lowered when the work is
// done or found not due: a sweep passes over a lowered flag without reading
// the stamps of the node's children.
class interval_propagation::work_stamps {
 public:
  explicit work_stamps(const inverted_index& parents) : parents_(parents) {}
  // Starts a run on r. After a complete run of the same propagation that
  // ended at last, the work it did stays done and only ranges that differ
  // from there are new; a range wider than there (or empty) is also
  // enclosed anew from its operands. Otherwise every node is worked on.
  // True when it continues from last: then the ranges that differ from
  // last's at the end of the run are those changed_since_start tells.
  bool start_run(const std::vector<interval>& r, const std::vector<unsigned>& order,
                 const std::vector<interval>* last) {
    floor_ = 0;
    widened_ = order.size();
    if (last == nullptr || last->size() != r.size() || changed_.size() != r.size()) {
      changed_.assign(r.size(), 1);
      evaluated_.assign(r.size(), 0);
      projected_.assign(r.size(), 0);
      exact_.assign(r.size(), 0);
      may_enclose_.assign(r.size(), 1);
      may_project_.assign(r.size(), 1);
      now_ = 1;
      epoch_ = now_;
      return false;
    }
    epoch_ = now_;
    widened_ = 0;
    for (unsigned k : order) {
      const interval& before = (*last)[k];
      if (same_bounds(r[k], before)) continue;
      changed(k);
      if (r[k].is_empty() || r[k].inf() < before.inf() || r[k].sup() > before.sup()) {
        evaluated_[k] = 0;
        may_enclose_[k] = 1;
        ++widened_;
      }
    }
    return true;
  }
  // The nodes the run began with whose enclosures are due whatever their
  // operands do: all of them unless it continues from the last run, else
  // those wider than there.
  std::size_t widened() const { return widened_; }
  // Whether node k's range changed since the run began (start_run's own
  // findings included).
  bool changed_since_start(unsigned k) const { return changed_[k] > epoch_; }
  // Starts a settle over nodes ranges, which differ from a propagated box
  // only in the changed ones.
  void start_settle(std::size_t nodes, const std::vector<unsigned>& changed) {
    if (changed_.size() != nodes) {
      changed_.assign(nodes, 0);
      evaluated_.assign(nodes, 0);
      projected_.assign(nodes, 0);
      exact_.assign(nodes, 0);
      may_enclose_.assign(nodes, 0);
      may_project_.assign(nodes, 0);
    }
    floor_ = ++now_;
    epoch_ = floor_;
    for (unsigned k : changed)
      if (k < nodes) this->changed(k);
  }
  // Of node k, whose children are numbered kids.
  bool enclosure_due(unsigned k, std::span<const unsigned> kids) {
    if (may_enclose_[k] == 0) return false;
    const std::uint64_t e = std::max(evaluated_[k], floor_);
    const bool due = e == 0 || latest_change(kids) > e;
    may_enclose_[k] = due ? 1 : 0;
    return due;
  }
  bool projection_due(unsigned k, std::span<const unsigned> kids) {
    if (may_project_[k] == 0) return false;
    const std::uint64_t p = std::max(projected_[k], floor_);
    const bool due = changed_[k] > p || latest_change(kids) > p;
    may_project_[k] = due ? 1 : 0;
    return due;
  }
  // A due projection that would narrow nothing.
  bool projection_idle(unsigned k, std::span<const unsigned> kids) const {
    const std::uint64_t e = exact_[k];
    return e > epoch_ && changed_[k] <= e && latest_change(kids) <= e;
  }
  void enclosing(unsigned k) {
    evaluated_[k] = ++now_;
    may_enclose_[k] = 0;
  }
  void projecting(unsigned k) {
    projected_[k] = ++now_;
    may_project_[k] = 0;
  }
  // Node k's range changed: its own projection and its parents' enclosures
  // and projections may be due.
  void changed(unsigned k) {
    changed_[k] = ++now_;
    may_project_[k] = 1;
    for (unsigned p : parents_.of(k)) may_enclose_[p] = may_project_[p] = 1;
  }
  // The same from the range was, which the node had until now: the first
  // such range since an item began is kept (see begin_item).
  void changed(unsigned k, const interval& was) {
    if (!item_start_.empty() && changed_[k] <= item_mark_) {
      item_start_[k] = was;
      item_nodes_.push_back(k);
    }
    changed(k);
  }
  // Begins an item (a sweep of a run, a constraint of a settle): from here
  // on, the ranges the sweeps change are listed, with what each was when the
  // item began.
  void begin_item() {
    if (item_start_.size() != changed_.size()) item_start_.resize(changed_.size());
    item_mark_ = now_;
    item_nodes_.clear();
  }
  bool changed_in_item(unsigned k) const { return changed_[k] > item_mark_; }
  const std::vector<unsigned>& item_nodes() const { return item_nodes_; }
  const interval& range_at_item_start(unsigned k) const { return item_start_[k]; }
  // Node k's range is now exactly its enclosure (or, with false, is not).
  void enclosed_exactly(unsigned k, bool exactly) { exact_[k] = exactly ? now_ : 0; }

 private:
  std::uint64_t latest_change(std::span<const unsigned> kids) const {
    std::uint64_t latest = 0;
    for (unsigned c : kids) latest = std::max(latest, changed_[c]);
    return latest;
  }
  const inverted_index& parents_;
  // 64 bits: a few stamps per node and sweep never wrap.
  std::vector<std::uint64_t> changed_, evaluated_, projected_;
  // When each node's range was last set to exactly its enclosure; 0 if not.
  std::vector<std::uint64_t> exact_;
  // Whether the node's enclosure (projection) may be due: lowered only where
  // the stamps say it is not.
  std::vector<char> may_enclose_, may_project_;
  // The ranges at the start of the current item, of the nodes changed in it
  // (only once begin_item was called), those nodes, and the stamp the item
  // began at.
  std::vector<interval> item_start_;
  std::vector<unsigned> item_nodes_;
  std::uint64_t item_mark_ = 0;
  std::size_t widened_ = 0;
  std::uint64_t now_ = 1;
  // Work stamped below it counts as done (0 outside a settle).
  std::uint64_t floor_ = 0;
  // Exact enclosures stamped at or below it are from before this run or
  // settle, on other ranges.
  std::uint64_t epoch_ = 0;
};

interval_propagation::interval_propagation(const model& m)
    : m_(m), roots_of_rows_(propagation_roots(m)), eliminations_(m, roots_of_rows_),
      order_(m, order_below(m, roots_of_rows_)), parents_(tape_parents(order_, m.number_of_nodes())), reach_(order_.nodes()),
      stamps_(std::make_unique<work_stamps>(parents_)), settle_stamps_(std::make_unique<work_stamps>(parents_)) {
  std::sort(reach_.begin(), reach_.end());
}

interval_propagation::~interval_propagation() = default;

interval_propagation& kept_propagation(const model& m, int sweeps) {
  thread_local std::unique_ptr<interval_propagation> kept;
  thread_local std::uint64_t version = 0;
  if (!kept || version != m.graph_version()) {
    kept.reset();  // first: two at once would double the peak on a large model
    kept = std::make_unique<interval_propagation>(m);
    version = m.graph_version();
  }
  kept->limit_sweeps(sweeps);
  return *kept;
}

bool interval_propagation::run(std::vector<interval>& ranges, std::time_t deadline, bool (*stop)()) const {
  fill_ranges(ranges);
  clock_watch clock(deadline, stop);
  const std::vector<unsigned>& order = order_.nodes();
  work_stamps& stamps = *stamps_;
  const bool continued = stamps.start_run(ranges, order, kept_ ? &last_ranges_ : nullptr);
  kept_ = false;
  // A run on the box the last one ended with (or nearly) has little to
  // enclose and leaves the last first pass on a new box as it was; a run on
  // a new box, whose nodes start at their bounds, encloses most of them, and
  // the last first pass tells which of those enclosures are as they were.
  first_pass_memo* const memo = 4 * stamps.widened() > order.size() && first_pass_.due() ? &first_pass_ : nullptr;
  for (int sweep = 0; sweep < sweep_limit_ && !clock.late(); ++sweep) {
    stamps.begin_item();
    if (!forward(order_, ranges, clock, &stamps, sweep == 0 ? memo : nullptr) ||
        !backward(order_, ranges, clock, &stamps))
      return false;
    // A range the sweep did not change did not shrink.
    bool again = false;
    for (unsigned k : stamps.item_nodes())
      if (shrank_noticeably(stamps.range_at_item_start(k), ranges[k])) {
        again = true;
        break;
      }
    if (!again) break;
  }
  // A run cut short by the clock left work undone: the next starts afresh.
  if (!clock.late() && sweep_limit_ > 0) {
    // Where the run began at the last one's end, only the ranges it changed
    // differ from there; the next run compares the order's ranges alone.
    if (continued) {
      for (unsigned k : order)
        if (stamps.changed_since_start(k)) last_ranges_[k] = ranges[k];
    } else {
      last_ranges_ = ranges;
    }
    kept_ = true;
  }
  return eliminate(ranges, clock) &&
         monotone_rows_may_hold(m_, roots_of_rows_, ranges, [&clock] { return clock.out_of_time(); });
}

const interval_propagation::root_index& interval_propagation::roots() const {
  if (roots_) return *roots_;
  auto index = std::make_unique<root_index>();
  subgraph_orderer orderer(m_);
  for (const model::walker& root : propagation_roots(m_)) index->order.emplace_back(m_, orderer.below(*root));
  index->users = inverted_index(m_.number_of_nodes(), [&index](auto pair) {
    for (unsigned i = 0; i < index->order.size(); ++i)
      for (unsigned k : index->order[i].nodes()) pair(k, i);
  });
  roots_ = std::move(index);
  return *roots_;
}

bool interval_propagation::run_from(std::vector<interval>& ranges, const std::vector<unsigned>& changed,
                                    std::time_t deadline, bool (*stop)()) const {
  fill_ranges(ranges);
  clock_watch clock(deadline, stop);
  return settle(ranges, changed, sweep_limit_, clock) && eliminate(ranges, clock) &&
         monotone_rows_may_hold(m_, roots_of_rows_, ranges, [&clock] { return clock.out_of_time(); });
}

bool interval_propagation::eliminate(std::vector<interval>& r, clock_watch& clock) const {
  // Each round can only narrow, but a tiny narrowing may repeat without end.
  constexpr int rounds = 4;
  std::vector<unsigned> changed;
  for (int round = 0; round < rounds && !eliminations_.empty() && !clock.late(); ++round) {
    changed.clear();
    if (!eliminations_.narrow(r, changed)) return false;
    if (changed.empty()) break;
    if (!settle(r, changed, sweep_limit_, clock)) return false;
  }
  return true;
}

bool interval_propagation::settle(std::vector<interval>& r, const std::vector<unsigned>& changed, int sweeps,
                                  clock_watch& clock) const {
  const root_index& index = roots();
  // The work list is consumed from its head and cleared by the next settle,
  // so a vector serves as the queue.
  std::vector<unsigned>& work = work_;
  std::vector<char>& listed = listed_;
  work.clear();
  listed.assign(index.order.size(), 0);
  auto list_users = [&](unsigned k, std::size_t except) {
    for (const unsigned i : index.users.of(k)) {
      if (i != except && !listed[i]) {
        listed[i] = 1;
        work.push_back(i);
      }
    }
  };
  for (unsigned k : changed) list_users(k, index.order.size());
  work_stamps& stamps = *settle_stamps_;
  stamps.start_settle(r.size(), changed);
  // As many projections as that many sweeps over every constraint make.
  std::size_t budget = static_cast<std::size_t>(std::max(sweeps, 0)) * index.order.size();
  for (std::size_t head = 0; head < work.size() && budget-- > 0 && !clock.late(); ++head) {
    const unsigned i = work[head];
    listed[i] = 0;
    const sweep_tape& tape = index.order[i];
    stamps.begin_item();
    if (!forward(tape, r, clock, &stamps) || !backward(tape, r, clock, &stamps)) return false;
    // A range the item did not change did not shrink.
    for (unsigned k : tape.nodes())
      if (stamps.changed_in_item(k) && shrank_noticeably(stamps.range_at_item_start(k), r[k])) list_users(k, i);
  }
  return true;
}

// Inlined into the sweep: called apart, it cost a small model's search some
// 0.6% of its work, in the call and in the evaluation it no longer inlined.
[[gnu::always_inline]] inline bool interval_propagation::enclose(const expression_node& node,
                                                                std::span<const unsigned> kids,
                                                                std::vector<interval>& r, bool& exact) const {
  interval& range = r[node.node_num];
  std::vector<interval>& args = operands_;
  const bool sum = node_value::is_sum(node.function_type);
  if (!sum) {
    args.resize(kids.size());
    for (std::size_t i = 0; i < kids.size(); ++i) args[i] = r[kids[i]];
  }
  // A sum reads its terms where they lie: it may have thousands.
  const interval enclosure =
      sum ? sum_of_terms(node_value::fold_start<interval>(node), node.coeffs.data(), kids.size(), r.data(),
                         kids.data())
          : local_math::local_eval<interval>(node, args, nullptr);
  // An empty enclosure from non-empty operands means the function is
  // undefined everywhere on them: no point of the box is feasible.
  if (!narrow(range, enclosure)) return false;
  exact = same_bounds(range, enclosure) && inverts_enclosure(node);
  if (node.function_type == EXPRINFO_DIV && args.size() == 2 && node_value::log_ratio_due(args[1], range)) {
    // log(1 + c q y / x) / y stays bounded where y reaches 0, and so
    // does log(N / D) / y with N - D a multiple of y where D is huge.
    const node_value::log_ratio_quotient q(node);
    if (q.found() && !narrow(range, q.range([&r](const expression_node& f) { return r[f.node_num]; }))) return false;
  }
  return true;
}

bool interval_propagation::forward(const sweep_tape& order, std::vector<interval>& r, clock_watch& clock,
                                   work_stamps* stamps, first_pass_memo* memo) const {
  if (memo != nullptr) memo->start(order.size(), r.size());
  for (std::size_t t = 0; t < order.size(); ++t) {
    if (clock.out_of_time()) return true;
    const unsigned k = order.node(t);
    const std::span<const unsigned> kids = order.children(t);
    if (stamps != nullptr) {
      if (!stamps->enclosure_due(k, kids)) {
        if (memo != nullptr) memo->passed(t, k, r[k]);
        continue;
      }
      stamps->enclosing(k);
    }
    const interval before = r[k];
    bool exact = false;
    // A record that holds saves reading the node itself, which lies apart
    // from the ranges and is most of what is left of such a step.
    if (memo != nullptr && memo->holds(t, before, kids)) {
      r[k] = memo->out(t);
      exact = memo->exact(t);
      memo->kept(k);
    } else {
      const expression_node& node = m_.node(k);
      if (!narrow(r[k], node.bounds)) return false;
      if (!local_math::has_local_eval(node.function_type)) {
        if (memo != nullptr) memo->passed(t, k, r[k]);
      } else {
        if (!enclose(node, kids, r, exact)) return false;
        // A quotient of logs also reads nodes below its operands (see
        // enclose): it is enclosed in every pass.
        if (memo != nullptr) {
          if (node.function_type == EXPRINFO_DIV)
            memo->passed(t, k, r[k]);
          else
            memo->enclosed(t, k, before, r[k], exact);
        }
      }
    }
    if (stamps == nullptr) continue;
    if (!same_bounds(before, r[k])) stamps->changed(k, before);
    stamps->enclosed_exactly(k, exact);
  }
  if (memo != nullptr) memo->finish();
  return true;
}

bool interval_propagation::backward(const sweep_tape& order, std::vector<interval>& r, clock_watch& clock,
                                    work_stamps* stamps) const {
  std::vector<interval>& operands = operands_;
  for (std::size_t t = order.size(); t-- > 0 && !clock.out_of_time();) {
    const unsigned k = order.node(t);
    const std::span<const unsigned> kids = order.children(t);
    if (stamps != nullptr) {
      if (!stamps->projection_due(k, kids)) continue;
      const bool idle = stamps->projection_idle(k, kids);
      stamps->projecting(k);
      if (idle) continue;
    }
    operands.clear();
    for (unsigned c : kids) operands.push_back(r[c]);
    if (!project(m_.node(k), kids, operands, r)) return false;
    if (stamps == nullptr) continue;
    for (std::size_t i = 0; i < kids.size(); ++i)
      if (!same_bounds(operands[i], r[kids[i]])) stamps->changed(kids[i], operands[i]);
  }
  return true;
}

template <class Term, class Combine>
const std::vector<interval>& interval_propagation::suffixes(std::size_t k, Term term, const interval& unit,
                                                             Combine combine) const {
  suffix_.assign(k + 1, unit);
  for (std::size_t j = k; j-- > 0;) suffix_[j] = combine(term(j), suffix_[j + 1]);
  return suffix_;
}

// c_i x_i = (v - nd) - (sum before i) - (sum after i), where the sum before i
// holds the terms already narrowed and the sum after i those not yet.
//
// A term narrows only when the rest of the sum leaves it less room than its
// width: the room between the target's upper end and the sum of the terms'
// lower ends, and between the sum of their upper ends and the target's lower
// end. Both rooms are bounded from below (each narrowing spends some of
// them), and a term of finite width that fits in both is passed over: its
// projection would hold the whole term, so its range is what the projection
// gives. A sum none of whose terms can narrow is left at once.
bool interval_propagation::project_sum(const expression_node& node, std::span<const unsigned> kids,
                                       const std::vector<interval>& operands, std::vector<interval>& r) const {
  const auto& c = node.coeffs;
  const std::size_t k = kids.size();
  const double nd = node.function_type == EXPRINFO_SUM ? node.params.nd() : 0.0;
  const interval target = r[node.node_num] - interval(nd);
  auto term = [&](std::size_t j) { return node_value::point_times(c[j], r[kids[j]]); };
  std::vector<interval>& terms = terms_;
  terms.resize(k);
  scaled_terms(c.data(), k, operands.data(), terms.data());
  plain_sum lows, highs;
  double widest = 0.0;
  for (std::size_t j = 0; j < k; ++j) {
    const interval& t = terms[j];
    lows.add(t.lo);
    highs.add(t.hi);
    const double width = t.hi - t.lo;
    // An empty term's NaN stays, and fits nothing.
    if (!std::isnan(widest) && !(width <= widest)) widest = width;
  }
  double room_above = target.hi == inf ? inf : directed::sub_down(target.hi, lows.upper());
  double room_below = target.lo == -inf ? inf : directed::sub_down(highs.lower(), target.lo);
  // A width w computed in round to nearest is within a factor 1 + 2^-52 of
  // the exact one: at most room (1 - 2^-50) keeps the exact width within room.
  double fits_above = room_above * (1.0 - 0x1p-50), fits_below = room_below * (1.0 - 0x1p-50);
  auto fits = [&](double width) { return width < inf && width <= fits_above && width <= fits_below; };
  if (fits(widest)) return true;
  const std::vector<interval>& after =
      suffixes(k, [&terms](std::size_t j) { return terms[j]; }, interval(0.0), std::plus<>());
  interval before(0.0);
  for (std::size_t i = 0; i < k; ++i) {
    const interval& t = terms[i];
    interval& x = r[kids[i]];
    if (!fits(t.hi - t.lo) && !narrow_affine(x, c[i], 0.0, target - (before + after[i + 1]))) return false;
    // A child may appear in more than one term: a term's range is taken anew
    // when an earlier projection narrowed its child.
    if (same_bounds(x, operands[i])) {
      before += t;
      continue;
    }
    const interval narrowed = term(i);
    room_above = directed::sub_down(room_above, directed::sub_up(narrowed.lo, t.lo));
    room_below = directed::sub_down(room_below, directed::sub_up(t.hi, narrowed.hi));
    fits_above = room_above * (1.0 - 0x1p-50);
    fits_below = room_below * (1.0 - 0x1p-50);
    before += narrowed;
  }
  return true;
}

bool interval_propagation::project(const expression_node& node, std::span<const unsigned> kids,
                                   const std::vector<interval>& operands, std::vector<interval>& r) const {
  const auto& c = node.coeffs;
  const std::size_t k = kids.size();
  const interval v = r[node.node_num];
  auto at = [&](std::size_t i) -> interval& { return r[kids[i]]; };

  switch (node.function_type) {
    case EXPRINFO_SUM:
    case EXPRINFO_LINEAR:
    case EXPRINFO_LIN:
      return project_sum(node, kids, operands, r);
    case EXPRINFO_PROD: {
      // Interval multiplication is the exact range of a product of
      // independent factors, so regrouping the other factors loses nothing;
      // a zero-containing or empty partial product is handled as a whole.
      auto factor = [&](std::size_t j) { return at(j); };
      const std::vector<interval>& after = suffixes(k, factor, interval(1.0), std::multiplies<>());
      interval before(node.params.nd());
      for (std::size_t i = 0; i < k; ++i) {
        const interval others = before * after[i + 1];
        if (!holds_zero(others) && !narrow(at(i), v / others)) return false;
        before *= at(i);
      }
      return true;
    }
    case EXPRINFO_DIV: {
      // v = nd x0 / (x1 ... xk-1)
      const double nd = node.params.nd();
      auto factor = [&](std::size_t j) { return j == 0 ? interval(1.0) : at(j); };
      const std::vector<interval>& after = suffixes(k, factor, interval(1.0), std::multiplies<>());
      if (nd != 0.0 && !narrow(at(0), v * after[1] / interval(nd))) return false;
      interval before = v;
      for (std::size_t i = 1; i < k; ++i) {
        const interval rest = before * after[i + 1];
        if (!holds_zero(rest) && !narrow(at(i), interval(nd) * at(0) / rest)) return false;
        before *= at(i);
      }
      return true;
    }
    case EXPRINFO_RECIPROCAL: {
      const double nd = node.params.nd();
      return nd == 0.0 || holds_zero(v) || narrow(at(0), interval(nd) / v);
    }
    case EXPRINFO_SQUARE: {
      const double nd = node.params.nd();
      const interval u = power_preimage(affine(at(0), c[0], nd), v, 2);
      return !u.is_empty() && narrow_affine(at(0), c[0], nd, u);
    }
    case EXPRINFO_IPOW: {
      const int n = node.params.nn();
      if (n <= 0) return true;
      const interval u = power_preimage(affine(at(0), c[0], 0.0), v, n);
      return !u.is_empty() && narrow_affine(at(0), c[0], 0.0, u);
    }
    case EXPRINFO_SQRT: {
      const double nd = node.params.nd();
      interval nonneg = v;
      if (!narrow(nonneg, interval(0.0, inf))) return false;
      interval u = affine(at(0), c[0], nd);
      return narrow(u, sqr(nonneg)) && narrow_affine(at(0), c[0], nd, u);
    }
    case EXPRINFO_EXP: {
      const double nd = node.params.nd();
      interval u = affine(at(0), c[0], nd);
      return narrow(u, log(v)) && narrow_affine(at(0), c[0], nd, u);
    }
    case EXPRINFO_LOG: {
      const double nd = node.params.nd();
      interval u = affine(at(0), c[0], nd);
      return narrow(u, exp(v)) && narrow_affine(at(0), c[0], nd, u);
    }
    default:
      return true;
  }
}

}  // namespace zeph
