// "obj_feval" and "obj_fgeval": the objective's range over the box and its
// interval gradient, forward, backward or from the Karush-John derivative
// constraints.

#include <limits>
#include <optional>

#include "api/delta_bound.hpp"
#include "api/evaluators/iderf_eval.hpp"
#include "api/evaluators/kept_gradient.hpp"
#include "api/evaluators/interval_eval.hpp"
#include "api/evaluators/short_cut_walk.hpp"
#include "api/work_node.hpp"
#include "quistor/quistor_eval.hpp"
#include "quistor/quistor_eval_inputs.hpp"

namespace zeph_im {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// A bound change of the nodes named (every node, by number, when none is).
void propose(zeph::ie_return_type& answer, std::vector<unsigned> const& nodes,
             std::vector<zeph::interval> const& ranges) {
  zeph::bound_delta d(nodes, ranges);
  answer += {&d, 1.0};
  answer.state = "success";
  answer.code = 0;
}

}  // namespace

void qix_engine::obj_feval(zeph::control_data const& data, zeph::ie_return_type& answer) {
  box_type v(model->number_of_nodes(), interval(-infinity, infinity));
  if (objective_factor() == 0.0) {
    f = interval(0.0);
  } else {
    const box_type x = original_box();
    const zeph::variable_indicator vi = full_indicator();
    // The walk that encloses the objective also tells whether it is smooth
    // on the box, as the centered form needs.
    reach seen = reach::smooth;
    f = zeph::recursive_short_cut_walk(model->objective(),
                                       zeph::interval_eval(x, &v, *model, &vi).report_reach(seen)) *
        objective_factor();
    ++nfev;
    bool centered = false;
    data.assign("with_centered_form", centered, false);
    if (centered) f.intersectwith(eval_cent_form(x, qix_input::box(data, "gradfx", n), data, seen));
  }
  if (!model->objective().empty()) v[model->objective()->node_num] = f;
  propose(answer, {}, v);
}

void qix_engine::obj_fgeval(zeph::control_data const& data, zeph::ie_return_type& answer) {
  int mode = 0;
  bool centered = false;
  data.assign("grad_eval_mode", mode);
  data.assign("with_centered_form", centered);
  gradient.assign(n, interval(0.0));
  if (objective_factor() != 0.0) {
    const box_type x = original_box();
    // The forward gradient walk tells the objective's reach as well; the
    // other modes take one plain walk for it.
    reach seen = reach::smooth;
    bool reach_known = false;
    switch (mode) {
      case 0:
        obj_fgeval_fwd(x, f, gradient, seen);
        reach_known = true;
        break;
      case 1: obj_fgeval_bwd(x, f, gradient); break;
      case 2:
        if (has_kj_rows())
          obj_fgeval_kjder(f, gradient);
        else
          obj_fgeval_bwd(x, f, gradient);
        break;
      default: qix_input::fail("obj_fgeval: invalid evaluation mode!");
    }
    if (centered) f.intersectwith(eval_cent_form(x, gradient, data, reach_known ? seen : objective_reach(x)));
  } else {
    f = interval(0.0);
  }
  // Only the objective's range changes, and a bound delta intersects: the
  // delta names that node alone rather than carrying a copy of every node's
  // range through the answer and the delta table for each box.
  if (model->objective().empty())
    propose(answer, {}, {});
  else
    propose(answer, {model->objective()->node_num}, {f});
}

void qix_engine::obj_fgeval_fwd(box_type const& x, interval& fx, box_type& grad, reach& seen) {
  // Box after box differs from the last in a few variables: the walk kept
  // from the last one computes again only the nodes below them.
  std::optional<zeph::iderf_ret_type> kept = zeph::kept_forward_gradient(*model, model->objective(), x, seen);
  if (!kept) {
    const zeph::variable_indicator vi = full_indicator();
    kept = zeph::recursive_short_cut_walk(model->objective(),
                                          zeph::iderf_eval(x, *node_ranges, *model, &vi).report_reach(seen));
  }
  const zeph::iderf_ret_type& r = *kept;
  ++nfev;
  ++ngev;
  const double factor = objective_factor();
  fx = r.value * factor;
  auto const& idx = r.gradient.indices();
  auto const& val = r.gradient.values();
  for (std::size_t k = 0; k < idx.size(); ++k)
    if (idx[k] < n) grad[idx[k]] = val[k] * factor;
}

void qix_engine::obj_fgeval_bwd(box_type const& x, interval& fx, box_type& grad) {
  fx = value_and_gradient(x, grad);
}

void qix_engine::obj_fgeval_kjder(interval& fx, box_type& grad) {
  box_type v(model->number_of_nodes(), interval(-infinity, infinity));
  box_type xall(model->number_of_variables(), interval(0.0));
  const box_type x = original_box();
  std::copy(x.begin(), x.end(), xall.begin());
  xall[kappa] = interval(1.0);
  const zeph::variable_indicator vi = full_indicator();
  fx = zeph::recursive_short_cut_walk(model->objective(),
                                      zeph::interval_eval(xall, &v, *model, &vi)) *
       objective_factor();
  ++nfev;
  // A derivative constraint is minus the partial derivative of the objective
  // times its factor, once the objective multiplier is 1 and all others 0.
  for (int j = 0; j < n; ++j)
    grad[j] = -zeph::recursive_short_cut_walk(kj_derivs[j],
                                              zeph::interval_eval(xall, &v, *model, &vi));
}

}  // namespace zeph_im
