// Centered forms: Taylor expansions of the objective about a centre c of
// the box, of order 1, 2 and 3, each intersected with the range the caller
// already has. Orders 2 and 3 also sharpen the gradient (and order 3 the
// Hessian) with the same expansions.

#include <limits>

#include "platform/services/centred_form.hpp"
#include "quistor/quistor_eval.hpp"
#include "quistor/quistor_eval_inputs.hpp"

namespace zeph_im {

namespace {

using interval = zeph::interval;
using box_type = std::vector<interval>;
using matrix_type = qix_engine::matrix_type;

constexpr double infinity = std::numeric_limits<double>::infinity();

struct centre {
  box_type c;
  interval fc;
};

centre read_centre(zeph::control_data const& data, int n) {
  centre r{qix_input::box(data, "center", n), interval(0.0)};
  data.assign("fv_center", r.fc);
  return r;
}

bool any_empty(box_type const& v) {
  for (interval const& x : v)
    if (x.is_empty()) return true;
  return false;
}

bool inside(box_type const& x, box_type const& c) {
  for (std::size_t i = 0; i < x.size(); ++i)
    if (!(x[i].lo <= c[i].lo && c[i].hi <= x[i].hi)) return false;
  return true;
}

// A Taylor form about c holds only when c lies in the box and the function
// and its derivatives are defined at c; otherwise it must not narrow anything.
bool expandable(box_type const& x, centre const& at, box_type const& gc) {
  return !at.fc.is_empty() && !any_empty(gc) && inside(x, at.c);
}

box_type deviations(box_type const& x, box_type const& c) {
  box_type d(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) d[i] = x[i] - c[i];
  return d;
}

// The mean-value form about the centre, or everything when it does not hold.
interval first_order(box_type const& x, centre const& at, box_type const& grad) {
  return zeph::mean_value_form(at.fc, at.c, grad, x);
}

interval meet(interval a, interval const& b) { return a.intersectwith(b); }

// The objective's range over the box that the caller already has; every
// form only narrows it.
interval known_range(zeph::control_data const& data) {
  interval F;
  data.assign("f", F);
  return F;
}

// Row i of H times d; the entries H does not store are [0, 0].
interval row_times(matrix_type const& H, int i, box_type const& d) {
  auto const& S = H.storage();
  interval s(0.0);
  for (int k = S.row_begin(i); k < S.row_end(i); ++k) s += S.value(k) * d[S.column(k)];
  return s;
}

void succeed(zeph::ie_return_type& answer) {
  answer.state = "success";
  answer.code = 0;
}

}  // namespace

// Every form below also needs the objective smooth on the whole box: across
// a pole, a domain edge or the cut of arctan2 the value at the centre and
// the derivatives over the box say nothing about the values beyond the jump.
qix_engine::interval qix_engine::eval_cent_form(box_type const& x, box_type const& grad,
                                                zeph::control_data const& data, reach objective) const {
  if (objective != reach::smooth) return interval(-infinity, infinity);
  return first_order(x, read_centre(data, n), grad);
}

void qix_engine::cent_form_update0(zeph::control_data const& data, zeph::ie_return_type& answer) {
  const box_type x = original_box();
  const centre at = read_centre(data, n);
  box_type const& G = qix_input::box(data, "gradfx", n);
  f = known_range(data);
  if (objective_reach(x) == reach::smooth) f.intersectwith(first_order(x, at, G));
  succeed(answer);
}

void qix_engine::cent_form_update(zeph::control_data const& data, zeph::ie_return_type& answer) {
  const box_type x = original_box();
  centre at = read_centre(data, n);
  box_type gc(n, interval(0.0));
  at.fc = value_and_gradient(at.c, gc);
  box_type const& G = qix_input::box(data, "gradfx", n);
  matrix_type const& H = qix_input::matrix(data, "hessfx", n);
  succeed(answer);
  f = known_range(data);
  if (!expandable(x, at, gc) || objective_reach(x) != reach::smooth) {
    gradient = G;
    return;
  }
  const box_type d = deviations(x, at.c);
  interval cf1 = at.fc, cf2 = at.fc;
  for (int i = 0; i < n; ++i) {
    const interval s = row_times(H, i, d);
    cf2 += (gc[i] + 0.5 * s) * d[i];
    gradient[i] = meet(gc[i] + s, G[i]);
    cf1 += gradient[i] * d[i];
  }
  f.intersectwith(cf1);
  f.intersectwith(cf2);
}

void qix_engine::cent_form_update2(zeph::control_data const& data, zeph::ie_return_type& answer) {
  if (!has_kj_rows()) {
    // The third-order terms come from the Karush-John rows; without them
    // the order-2 form is the sound one left, and the Hessian stays.
    cent_form_update(data, answer);
    hessian = qix_input::matrix(data, "hessfx", n);
    return;
  }
  const box_type x = original_box();
  box_type xk(model->number_of_variables(), interval(0.0));
  std::copy(x.begin(), x.end(), xk.begin());
  xk[kappa] = interval(1.0);
  const centre at = read_centre(data, n);

  // The Hessian at the centre and the third-derivative term, one value per
  // pair of the sparsity pattern: no entry outside it can be non-zero.
  box_type Hc, gc;
  pattern_hvprod(*hess_orig, at.c, model->objective(), false, Hc, gc);
  ++nhev;

  const box_type d = deviations(x, at.c);
  box_type T(Hc.size(), interval(0.0));
  box_type HK, gk;
  for (int i = 0; i < n; ++i) {
    pattern_hvprod(*hess_all, xk, kj_derivs[i], false, HK, gk);
    // The derivative constraint of x_i is minus the objective's partial
    // derivative, so its Hessian is minus the third-derivative slice.
    for (std::size_t t = 0; t < T.size(); ++t) T[t] -= HK[t] * d[i];
  }

  box_type const& G = qix_input::box(data, "gradfx", n);
  matrix_type const& H = qix_input::matrix(data, "hessfx", n);
  succeed(answer);
  f = known_range(data);
  if (any_empty(Hc) || !inside(x, at.c) || objective_reach(x) != reach::smooth) {
    gradient = G;
    hessian = H;
    return;
  }
  // An unusable centre gradient (none from colour groups, or undefined)
  // leaves only the forms that do not need it. Entries that H does not
  // store are [0, 0] and add nothing.
  interval cf1 = at.fc, cf2 = at.fc;
  matrix_type sharper(n, n);
  auto const& S = H.storage();
  for (int i = 0; i < n; ++i) {
    interval s1(0.0), s2(0.0);
    for (int k = S.row_begin(i); k < S.row_end(i); ++k) {
      const int j = S.column(k);
      const std::size_t t = pattern_pair(i, j);
      const interval hc = t < Hc.size() ? Hc[t] : interval(0.0);
      const interval tt = t < T.size() ? T[t] : interval(0.0);
      sharper(i, j) = meet(hc + tt, S.value(k));
      const interval a = S.value(k) * d[j];
      s1 += meet(a, (hc + tt / 3.0) * d[j]);
      s2 += meet(a, (hc + 0.5 * tt) * d[j]);
    }
    cf2 += (gc[i] + 0.5 * s1) * d[i];
    gradient[i] = meet(gc[i] + s2, G[i]);
    cf1 += gradient[i] * d[i];
  }
  hessian = std::move(sharper);
  if (!expandable(x, at, gc)) {
    gradient = G;
    cf1 = first_order(x, at, G);
    cf2 = interval(-infinity, infinity);
  }
  f.intersectwith(cf1);
  f.intersectwith(cf2);
}

}  // namespace zeph_im
