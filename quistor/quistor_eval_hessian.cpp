// "obj_heval": the objective's interval Hessian over the box, from
// Hessian-vector products (one per variable, or one per colour group of a
// sparse pattern) or from the gradients of the Karush-John derivative
// constraints.

#include <cfenv>
#include <limits>

#include "api/evaluators/func_id_eval.hpp"
#include "api/evaluators/ider_eval.hpp"
#include "api/evaluators/short_cut_walk.hpp"
#include "api/sparse_matrix.hpp"
#include "quistor/quistor_eval.hpp"
#include "quistor/quistor_eval_inputs.hpp"

namespace zeph_im {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// Tells which entries need no storage. [-0.0, 0.0] counts as zero; an interval that merely
// contains zero does not.
bool exactly_zero(zeph::interval const& x) { return x.lo == 0.0 && x.hi == 0.0; }

}  // namespace

// Mode 0, the default, uses Hessian-vector products; mode 1 uses the derivative constraints and
// falls back to the products when the model has none. The result is left in the member hessian.
void qix_engine::obj_heval(zeph::control_data const& data, zeph::ie_return_type& answer) {
  // Floating-point flags are sticky, so those raised by earlier work are dropped before the
  // evaluation.
  std::feclearexcept(FE_ALL_EXCEPT);
  int mode = 0;
  bool hvgrad = false;
  data.assign("hess_eval_mode", mode);
  data.assign("grad_hev_prod", hvgrad, false);
  box_type const* G = hvgrad ? &qix_input::box(data, "gradfx", n) : nullptr;
  box_type g(n, interval(0.0));
  const box_type x = original_box();
  switch (mode) {
    case 1:
      if (has_kj_rows()) {
        obj_heval_kjder(hessian);
        break;
      }
      [[fallthrough]];
    case 0: heval_hvprod(*hess_orig, x, model->objective(), false, hessian, g); break;
    default: qix_input::fail("obj_heval: invalid evaluation mode!");
  }
  // Only mode 0 sharpens the gradient, not even the fallback from mode 1. After a coloured
  // evaluation g is unbounded and the caller's gradient passes through unchanged.
  if (G != nullptr && mode == 0)
    for (int i = 0; i < n; ++i) gradient[i] = interval((*G)[i]).intersectwith(g[i]);
  // Counts one Hessian, however many products it took.
  ++nhev;
  answer.state = "success";
  answer.code = 0;
}

void qix_engine::heval_hvprod(ihess_eval& he, box_type const& box, walker w, bool flag,
                              matrix_type& H, box_type& g) {
  box_type values;
  pattern_hvprod(he, box, w, flag, values, g);
  H = pattern_matrix(values, static_cast<int>(box.size()));
}

// Computes one value per pair of the pattern and, where possible, the gradient g. The length of
// box sets the number of directions.
void qix_engine::pattern_hvprod(ihess_eval& he, box_type const& box, walker w, bool flag,
                                box_type& values, box_type& g) {
  const int k = static_cast<int>(box.size());
  // The colour groups serve the objective alone; any other expression takes one product per
  // variable and no scaling by the objective's factor.
  const bool isobj = w == model->objective();
  const double seed = isobj ? objective_factor() : 1.0;
  values.assign(hess_rows.size(), interval(0.0));
  g.assign(k, interval(0.0));
  std::vector<diffI> dir(k, diffI(1));
  for (int v = 0; v < k; ++v) {
    dir[v][0] = box[v];
    dir[v][1] = interval(0.0);
  }
  if (hess_sparse && isobj) {
    for (std::size_t q = 0; q < color_groups.size(); ++q) {
      // Seeding a whole group at once yields the sum of its columns; the colour map says which
      // rows of that sum hold a single entry.
      for (unsigned v : color_groups[q]) dir[v][1] = interval(1.0);
      eval_hess_vector_prod(he, dir, seed, w, flag, nullptr);
      auto const& rows = color_maps[q].indices();
      auto const& cols = color_maps[q].values();
      for (std::size_t e = 0; e < rows.size(); ++e) {
        interval const p = he.hv_out[rows[e]];
        // The map stores columns counted from 1, hence the subtraction.
        const std::size_t t = pattern_pair(rows[e], static_cast<int>(cols[e]) - 1);
        // An entry read from an earlier group stays: each is read once.
        if (t < values.size() && !exactly_zero(p) && exactly_zero(values[t])) values[t] = p;
      }
      // Without this reset the columns of this group would be added into the next product.
      for (unsigned v : color_groups[q]) dir[v][1] = interval(0.0);
    }
    // A group's directional derivative mixes several partials: for variables 0 and 2 it is their
    // sum. None can be read off alone, so g claims nothing.
    g.assign(k, interval(-infinity, infinity));
  } else {
    for (int l = 0; l < k; ++l) {
      dir[l][1] = interval(1.0);
      interval o(0.0);
      eval_hess_vector_prod(he, dir, seed, w, flag, &o);
      // The product scales by the seed; the directional derivative must too,
      // so that gradient and Hessian belong to one function.
      g[l] = o * seed;
      // Product l is column l of the Hessian: row l of the lower triangle.
      if (static_cast<std::size_t>(l) + 1 < hess_row_begin.size())
        for (std::size_t t = hess_row_begin[l]; t < hess_row_begin[l + 1]; ++t)
          if (hess_cols[t] < static_cast<unsigned>(k)) values[t] = he.hv_out[hess_cols[t]];
      dir[l][1] = interval(0.0);
    }
  }
}

// Spreads the pair values over both triangles: [2, 3] for pair (1,0) goes to (1,0) and (0,1).
// Zeros are not stored and pairs beyond k are dropped.
qix_engine::matrix_type qix_engine::pattern_matrix(box_type const& values, int k) const {
  matrix_type H(k, k);
  // In row order, so that every entry is appended.
  for (pattern_entry const& e : hess_both)
    if (e.row < static_cast<unsigned>(k) && e.col < static_cast<unsigned>(k) && !exactly_zero(values[e.pair]))
      H(static_cast<int>(e.row), static_cast<int>(e.col)) = values[e.pair];
  return H;
}

// The forward walk carries values and derivatives along dir, and the backward walk then leaves the
// product in he.hv_out. The forward walk must come first.
void qix_engine::eval_hess_vector_prod(ihess_eval& he, std::vector<diffI> const& dir, double seed,
                                       walker& w, bool flag, interval* out) {
  std::fill(he.grad_out.begin(), he.grad_out.end(), interval(0.0));
  std::fill(he.hv_out.begin(), he.hv_out.end(), interval(0.0));
  auto& fw = he.forward_eval;
  fw.eval_data.intersect_ranges = flag;
  fw.eval_data.child_index = 0;
  fw.changed_vars = &he.changed;
  fw.eval_data.directions = &dir;
  for (int c = 0; c <= 1; ++c) {
    fw.eval_data.value[c] = interval(0.0);
    fw.eval_data.previous[c] = interval(0.0);
  }
  // The outputs are already cleared, so a zero seed gives a zero product. *out is not written
  // here, so the caller must initialise it.
  if (seed == 0.0) return;
  auto const r = zeph::recursive_short_cut_walk(w, fw);
  if (out != nullptr) *out = r.value[1];
  he.backward_eval.eval_data.adjoint = interval(seed, seed);
  // The seed is constant, so its derivative along the direction is zero.
  he.backward_eval.eval_data.second_adjoint = interval(0.0);
  zeph::recursive_short_cut_walk(w, he.backward_eval);
}

// With kappa at 1 and the other multipliers at 0, each derivative constraint reduces to minus one
// partial derivative of the objective, and its gradient gives a row of H. Both triangles are
// computed, not mirrored.
void qix_engine::obj_heval_kjder(matrix_type& H) {
  box_type xall(model->number_of_variables(), interval(0.0));
  const box_type x = original_box();
  std::copy(x.begin(), x.end(), xall.begin());
  xall[kappa] = interval(1.0);
  const zeph::variable_indicator vi = full_indicator();
  const zeph::func_id_eval values(xall, *node_ranges, nullptr, kj_partials, *model, &vi);
  H = matrix_type(n, n);
  for (int i = 0; i < n; ++i) {
    // This walk must precede the gradient walk, which works from the kj_partials it fills.
    zeph::recursive_short_cut_walk(kj_derivs[i], values);
    zeph::recursive_short_cut_walk(kj_derivs[i],
                                   zeph::ider_eval(kj_partials, kj_box, xall, *model));
    // The derivative constraint is minus the objective's partial derivative.
    for (int j = 0; j < n; ++j)
      if (!exactly_zero(kj_box[j])) H(i, j) = -kj_box[j];
    // The next row must start from zeros, as the first did after build_tables, or it would pick up
    // this row's entries.
    std::fill(kj_box.begin(), kj_box.end(), interval(0.0));
  }
}

}  // namespace zeph_im
