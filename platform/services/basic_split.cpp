#include "platform/services/basic_split.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

#include "api/delta_split.hpp"
#include "api/exceptions.hpp"
#include "api/work_node.hpp"
#include "platform/core/model.hpp"

namespace zeph_im {

namespace {

// The smear rule must not let a side stay this many times wider than the
// side it splits.
constexpr double width_ratio_limit = 10.0;

struct candidate {
  int index = -1;
  double width = 0.0;
  double score = -1.0;
};

// The next cut outward from a finite end of an unbounded range: 1 beyond 0
// or a point nearer to it, then ten times the end, then its square, so that
// the cuts 0, 1, 10, 100, 1e4, 1e8, ... reach any finite optimum in few
// splits: ten times the end took 300 cuts to reach 1e300, and wall's search,
// whose optimum lies near 2e11 in one variable and whose propagation leaves
// the free ranges unbounded, ran for 800,000 boxes instead of 900.
double outward_cut(double end) {
  if (end < 1.0) return 1.0;
  double const big = std::numeric_limits<double>::max();
  if (end < 10.0) return 10.0 * end;
  return end <= big / end ? end * end : big;
}

// A bounded range more than this many times wider than its end nearest 0
// (or than 1) spans many orders of magnitude: propagation gives a free
// variable such ranges, [-1e259, 1e300] say. Declared bounds of the shared
// models stay within 1e4 of 0.
constexpr double wide_ratio = 1e8;

// The cut of the bounded range [lo, hi]: where its orders of magnitude part
// evenly when it spans many, else its midpoint. Bisecting [1, 1e300] takes
// a thousand cuts to reach moderate values, cutting at the geometric mean of
// its ends (1e150, then 1e75, ...) ten; a wide range about 0 is cut at 0.
double bounded_cut(double lo, double hi) {
  if (lo >= 0.0) {
    double const base = std::max(lo, 1.0);
    if (hi > wide_ratio * base) return std::sqrt(base) * std::sqrt(hi);
  } else if (hi <= 0.0) {
    double const base = std::max(-hi, 1.0);
    if (-lo > wide_ratio * base) return -(std::sqrt(base) * std::sqrt(-lo));
  } else if (std::max(-lo, hi) > wide_ratio * std::max(std::min(-lo, hi), 1.0)) {
    return 0.0;
  }
  return lo + (hi - lo) / 2.0;
}

// An end at the largest double counts as unbounded: the reader and the
// propagation give free ranges such ends, and bisecting [0, 1.8e308] would
// take a thousand cuts to reach moderate values (the width of
// [-1.8e308, 1.8e308] is not even a double).
bool far(double end) { return !(std::fabs(end) < std::numeric_limits<double>::max()); }

// The node of original variable k (counted among the original variables
// only); none for a k out of range.
std::optional<unsigned> original_node(zeph::model const& m, int k) {
  if (k < 0) return std::nullopt;
  for (unsigned j = 0; j < m.number_of_variables(); ++j) {
    if (!m.var(j)->is(zeph::ex_original)) continue;
    if (k-- == 0) return m.var(j)->node_num;
  }
  return std::nullopt;
}

}  // namespace

double gradient_magnitude(zeph::interval const& g) { return std::max(std::fabs(g.inf()), std::fabs(g.sup())); }

double split_point(zeph::interval const& r) {
  double const nan = std::numeric_limits<double>::quiet_NaN();
  if (r.is_empty()) return nan;
  double const lo = r.inf();
  double const hi = r.sup();
  double const width = hi - lo;
  double c = 0.0;
  if (!far(lo) && !far(hi) && std::isfinite(width))
    c = bounded_cut(lo, hi);
  else if (!far(lo) && lo >= 0.0)
    c = outward_cut(lo);
  else if (!far(hi) && hi <= 0.0)
    c = -outward_cut(-hi);
  // Otherwise the range holds 0 strictly inside: cut there.
  if (!(lo < c && c < hi) && std::isfinite(width)) c = lo + width / 2.0;
  return std::isfinite(c) && lo < c && c < hi ? c : nan;
}

double moderate_point(zeph::interval const& r) {
  if (r.is_empty()) return r.inf();
  if (!far(r.inf()) && !far(r.sup())) return r.mid();
  return std::clamp(0.0, r.inf(), r.sup());
}

int smear_choice(zeph::model const& m, std::vector<zeph::interval> const& ranges,
                 std::vector<zeph::interval> const& gradient) {
  candidate widest, chosen;
  int index = 0;
  for (unsigned j = 0; j < m.number_of_variables(); ++j) {
    zeph::expression_node const& v = *m.var(j);
    if (!v.is(zeph::ex_original)) continue;
    zeph::interval const& r = ranges.at(v.node_num);
    int const k = index++;
    if (std::isnan(split_point(r))) continue;
    candidate c{k, r.sup() - r.inf(), 0.0};
    c.score = c.width;
    if (static_cast<std::size_t>(k) < gradient.size()) {
      double const smear = c.width * gradient_magnitude(gradient[k]);
      if (std::isfinite(smear)) c.score = smear;
    }
    if (c.width > widest.width || widest.index < 0) widest = c;
    if (c.score > chosen.score) chosen = c;
  }
  if (chosen.width * width_ratio_limit < widest.width) chosen = widest;
  return chosen.index;
}

basic_split::basic_split(gptr<zeph::work_node> const& node) : inference_engine(node, "Basic Splitter") {}

zeph::ie_return_type basic_split::infer(zeph::control_data const& data) {
  if (!data.check_service("split")) throw zeph::inference_engine_exception(name + ": unknown service!");
  std::string rule;
  data.assign("direction selection rule", rule, std::string("B"));
  if (rule != "B") throw zeph::inference_engine_exception(name + ": unknown direction selection rule '" + rule + "'");
  std::vector<zeph::interval> gradient;
  data.assign("objgrad", gradient, std::vector<zeph::interval>{});
  int given = -1;
  data.assign("split variable", given, -1);

  last_call = basic_split_statistics();
  ++last_call.calls;
  ++cumulative.calls;
  zeph::work_node const& node = **wnode;
  if (!node.model_handle) throw zeph::api_exception(zeph::api_data_error, name + ": the work node has no model");
  zeph::model const& m = **node.model_handle;

  std::optional<unsigned> at = original_node(m, given);
  int k = given;
  if (!at || std::isnan(split_point(node.ranges.at(*at)))) {
    k = smear_choice(m, node.ranges, gradient);
    at = original_node(m, k);
  }
  if (!at) {
    last_variable = -1;
    return zeph::ie_return_type("no variable can be split", 1);
  }
  zeph::interval const& r = node.ranges.at(*at);
  double const c = split_point(r);
  zeph::ie_return_type answer("SUCCESS", 0);
  answer.add(zeph::delta(std::make_unique<zeph::split_delta>(*at, zeph::interval(r.inf(), c),
                                                             zeph::interval(c, r.sup()))),
             1.0);
  last_variable = k;
  return answer;
}

}  // namespace zeph_im
