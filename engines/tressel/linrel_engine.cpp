/*
 * Serves four requests about linear relaxations, with state kept between calls. A relax request
 * replaces the held rows and objective lines and drops the LP, so it has to come before the bound
 * requests for its rows to count. Those build the LP when it is first needed and narrow it from
 * box to box, then minimize and usually also maximize on it; a proof of infeasibility from either
 * solve ends the request. The basis request hands out the LP's last basis, which a caller can pass
 * back to start a later LP.
 */
#include "engines/tressel/linrel_engine.hpp"

#include <utility>

#include "api/exceptions.hpp"
#include "api/work_node.hpp"
#include "engines/tressel/linrel_slope.hpp"

namespace zeph_im {

namespace {

zeph::ie_return_type infeasible() { return zeph::ie_return_type("INFEASIBLE", 1); }

}  // namespace

slope_relaxation_engine::slope_relaxation_engine(gptr<zeph::work_node> const& node, bool (*stop)())
    : inference_engine(node, "Slope Relaxation"), stop_(stop) {}

zeph::ie_return_type slope_relaxation_engine::infer(zeph::control_data const& data) {
  if (data.check_service("relax")) return relax(data);
  if (data.check_service("bound")) return bound(data);
  if (data.check_service("objective bound")) return objective_bound(data);
  if (data.check_service("basis")) return basis();
  throw zeph::inference_engine_exception(name + ": unknown service!");
}

zeph::ie_return_type slope_relaxation_engine::relax(zeph::control_data const& data) {
  // Everything held is dropped before the model check and the generator run, since both can throw:
  // a failed request then leaves no rows, no lines and no LP over the former rows.
  rows_ = solver_rows({});
  objective_.reset();
  lp_.reset();
  zeph::work_node const& wn = **wnode;
  if (!wn.model_handle) throw zeph::api_exception(zeph::api_data_error, name + ": the work node has no model");
  std::vector<zeph::interval> const& ranges = data.sfind("ranges").i();
  linear_relax_slope gen;
  gen.source_model = &**wn.model_handle;
  gen.ranges = &ranges;
  gen.copy_linear = true;
  gen.stop = stop_;
  std::vector<relaxation_row> rows;
  int const code = gen.lr_rows(false, data.sfind("center").d(), rows);
  auto const count = static_cast<unsigned>(rows.size());
  rows_ = solver_rows(std::move(rows));
  if (code == 1) return infeasible();
  zeph::ie_return_type answer;
  if (code == 2) {
    answer.state = "STOPPED";
    answer.code = 2;
    return answer;
  }
  // Codes 1 and 2 have returned by now, so after them objective_ stays empty and objective_bound
  // gives no values.
  objective_ = std::move(gen.objective_lines);
  answer.set_information("rows", zeph::basic_alltype(count), false);
  answer.set_information("objective", zeph::basic_alltype(objective_.has_value()), false);
  return answer;
}

// The comparison is with the box as last narrowed, not the first one: after [0,4] and then [1,3],
// a return to [0,4] builds a new LP.
relaxation_lp& slope_relaxation_engine::lp_over(zeph::control_data const& data) {
  std::vector<zeph::interval> const& box = data.sfind("box").i();
  // A box the step narrowed since the last LP keeps the LP's basis and
  // factorization; any other box gets an LP of its own.
  if (!lp_ || !lp_->narrow_to(box)) {
    lp_basis start;
    if (zeph::basic_alltype const& b = data.sfind("basis"); !b.empty()) {
      start.reserve(b.u().size());
      for (unsigned s : b.u()) start.push_back(static_cast<unsigned char>(s));
    }
    lp_.emplace(rows_, box, std::move(start));
  }
  return *lp_;
}

zeph::ie_return_type slope_relaxation_engine::bound(zeph::control_data const& data) {
  relaxation_lp& lp = lp_over(data);
  std::vector<unsigned> const& indices = data.sfind("indices").u();
  std::vector<double> const& coefficients = data.sfind("coefficients").d();
  if (indices.size() != coefficients.size())
    throw zeph::api_exception(zeph::api_data_error, name + ": \"indices\" and \"coefficients\" differ in length");
  linalg::sparse_vector<double>& c = direction_;
  c.reset(0);
  for (std::size_t k = 0; k < indices.size(); ++k) c[static_cast<int>(indices[k])] = coefficients[k];
  using outcome = lp_bound::outcome;
  lp_bound const lo = lp.minimize(c);
  if (lo.status == outcome::infeasible) return infeasible();
  // The second solve can still prove infeasibility, as the first may end with neither a bound nor
  // a proof.
  lp_bound const hi = lp.maximize(c);
  if (hi.status == outcome::infeasible) return infeasible();
  zeph::ie_return_type answer;
  if (lo.status == outcome::bounded) answer.set_information("lower", zeph::basic_alltype(lo.value), false);
  if (hi.status == outcome::bounded) answer.set_information("upper", zeph::basic_alltype(hi.value), false);
  return answer;
}

// f(x) >= lower.x + lower_constant, and the LP bounds lower.x from below
// over every point of the box that meets the rows; the upper side likewise.
zeph::ie_return_type slope_relaxation_engine::objective_bound(zeph::control_data const& data) {
  relaxation_lp& lp = lp_over(data);
  zeph::ie_return_type answer;
  if (!objective_) return answer;
  using outcome = lp_bound::outcome;
  lp_bound const lo = lp.minimize(objective_->lower);
  if (lo.status == outcome::infeasible) return infeasible();
  bool only_lower = false;
  data.assign("only lower", only_lower, false);
  // A skipped upper side gets a default result, which counts as neither infeasible nor bounded, so
  // "upper" is left out of the answer.
  lp_bound const hi = only_lower ? lp_bound{} : lp.maximize(objective_->upper);
  if (hi.status == outcome::infeasible) return infeasible();
  if (lo.status == outcome::bounded) {
    // The interval sum's low end is kept so that rounding can only loosen the bound: 2.5 from the
    // LP and a constant of -1 give 1.5 or slightly less. The upper side keeps the high end for the
    // same reason.
    double const v = (zeph::interval(lo.value) + zeph::interval(objective_->lower_constant)).lo;
    answer.set_information("lower", zeph::basic_alltype(v), false);
  }
  if (hi.status == outcome::bounded) {
    double const v = (zeph::interval(hi.value) + zeph::interval(objective_->upper_constant)).hi;
    answer.set_information("upper", zeph::basic_alltype(v), false);
  }
  return answer;
}

zeph::ie_return_type slope_relaxation_engine::basis() const {
  zeph::ie_return_type answer;
  if (!lp_) return answer;
  lp_basis const b = lp_->basis();
  if (!b.empty()) answer.set_information("basis", zeph::basic_alltype(std::vector<unsigned>(b.begin(), b.end())), false);
  return answer;
}

}  // namespace zeph_im
