#include "platform/services/monotone_rows.hpp"

#include <cmath>
#include <limits>
#include <utility>

#include "api/evaluators/interval_eval.hpp"
#include "api/evaluators/short_cut_walk.hpp"
#include "api/exceptions.hpp"
#include "platform/services/interval_gradients.hpp"

namespace zeph {

namespace {

using node_value::reach;

// [-inf, -DBL_MAX] and [DBL_MAX, inf] stand for the points minus and plus
// infinity (the interval's normal form), which no real variable takes: a
// range narrowed to one holds no point. Cuts of free ranges and quotients
// by ranges next to zero leave such ranges, on which no enclosure can
// prove anything more.
bool beyond_doubles(interval const& r) {
  double const largest = std::numeric_limits<double>::max();
  return r.sup() <= -largest || r.inf() >= largest;
}

// The two boxes with each variable of one-signed partial derivative at the
// finite end where the root is least (first) or greatest (second). A
// variable qualifies only where moving it alone from a point at which the
// root is defined keeps the root smooth all the way (report_reach with
// along): the root is then monotone along the move, and the end point lies
// in the box. Moving the qualified variables one after the other keeps
// each of these properties.
std::pair<std::vector<interval>, std::vector<interval>> end_boxes(model const& m, model::walker const& root,
                                                                  std::vector<interval> const& box,
                                                                  std::vector<interval> const& gradient,
                                                                  variable_indicator const& all) {
  std::pair<std::vector<interval>, std::vector<interval>> ends{box, box};
  // A root smooth over the whole box spares the walks along each variable.
  reach whole = reach::smooth;
  recursive_short_cut_walk(root, interval_eval(box, nullptr, m, &all).report_reach(whole));
  for (std::size_t j = 0; j < box.size(); ++j) {
    bool const increasing = gradient[j].inf() >= 0.0;
    bool const decreasing = gradient[j].sup() <= 0.0;
    if (increasing == decreasing) continue;  // neither, constant, or NaN
    reach seen = whole;
    if (whole != reach::smooth) {
      seen = reach::smooth;
      recursive_short_cut_walk(root, interval_eval(box, nullptr, m, &all).report_reach(seen, static_cast<int>(j)));
    }
    if (seen != reach::smooth) continue;
    double const low_end = increasing ? box[j].inf() : box[j].sup();
    double const high_end = increasing ? box[j].sup() : box[j].inf();
    if (std::isfinite(low_end)) ends.first[j] = interval(low_end, low_end);
    if (std::isfinite(high_end)) ends.second[j] = interval(high_end, high_end);
  }
  return ends;
}

}  // namespace

bool monotone_rows_may_hold(model const& m, std::vector<model::walker> const& roots,
                            std::vector<interval> const& ranges, std::function<bool()> const& out_of_time) {
  unsigned const n = m.number_of_variables();
  std::vector<interval> box(n);
  variable_indicator unbounded(static_cast<int>(n));
  for (unsigned j = 0; j < n; ++j) {
    box[j] = ranges.at(m.var(j)->node_num);
    if (box[j].is_empty() || beyond_doubles(box[j])) return false;
    if (std::isinf(box[j].inf()) || std::isinf(box[j].sup())) unbounded.set(static_cast<int>(j), static_cast<int>(j) + 1);
  }
  if (unbounded.none()) return true;
  variable_indicator const all = all_variables(m);
  for (model::walker const& root : roots) {
    if (out_of_time && out_of_time()) return true;
    interval const& allowed = ranges.at(root->node_num);
    // Rows whose variables are all bounded were enclosed by the sweeps; a
    // root allowed every value cannot miss its range.
    if (!root->var_indicator.intersects(unbounded) || (std::isinf(allowed.inf()) && std::isinf(allowed.sup())))
      continue;
    try {
      // The thread's kept store: a propagation of a box with an unbounded
      // side ends here, and sizing a store for every node of the model each
      // time cost more than the rows' gradients (a tenth of a search on
      // least).
      auto const ends = end_boxes(m, root, box, kept_gradients(m).of(root, box), all);
      // A walk of the graph, not the kept flat walks of root_enclosures:
      // those keep a copy of the variables' box for each list of roots and
      // are found by a scan of them all, which one kept walk a row would
      // make memory of rows times variables and a scan of every row.
      double const least = recursive_short_cut_walk(root, interval_eval(ends.first, nullptr, m, &all)).inf();
      double const greatest = recursive_short_cut_walk(root, interval_eval(ends.second, nullptr, m, &all)).sup();
      if (least > allowed.sup() || greatest < allowed.inf()) return false;
    } catch (nyi_exception const&) {
      // A kind without an enclosure or a partial here: the row proves nothing.
    }
  }
  return true;
}

}  // namespace zeph
