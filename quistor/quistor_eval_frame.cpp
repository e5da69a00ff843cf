// Set-up of the built-in engine for one model, service dispatch, statistics
// and rebinding.

#include <algorithm>
#include <iterator>
#include <utility>

#include "api/evaluators/short_cut_walk.hpp"
#include "api/exceptions.hpp"
#include "api/work_node.hpp"
#include "platform/core/expression_kinds.hpp"
#include "platform/core/hess_coloring.hpp"
#include "platform/core/sparsity.hpp"
#include "quistor/quistor_eval.hpp"
#include "quistor/quistor_eval_inputs.hpp"

namespace zeph_im {

namespace {

using qix_input::fail;

// A missing handle and a handle without a local copy end in the same exception, so the constructor
// and update_engine can use the returned pointer unchecked.
zeph::model* model_of(gptr<zeph::work_node> const& node) {
  zeph::work_node const& w = *node;
  zeph::model* m = w.model_handle ? w.model_handle->get_local_copy() : nullptr;
  if (m == nullptr) fail("the work node carries no model!");
  return m;
}

using service_member = void (qix_engine::*)(zeph::control_data const&, zeph::ie_return_type&);

// In the order infer tests them.
constexpr std::pair<char const*, service_member> services[] = {
    {qix_service::obj_feval, &qix_engine::obj_feval},
    {qix_service::obj_fgeval, &qix_engine::obj_fgeval},
    {qix_service::cent_form_update0, &qix_engine::cent_form_update0},
    {qix_service::cent_form_update, &qix_engine::cent_form_update},
    {qix_service::cent_form_update2, &qix_engine::cent_form_update2},
    {qix_service::obj_heval, &qix_engine::obj_heval},
    {qix_service::cstr_feval, &qix_engine::cstr_feval},
    {qix_service::monotonicity_test, &qix_engine::monotonicity_test},
    {qix_service::point_analyze, &qix_engine::point_analyze},
    {qix_service::bisection, &qix_engine::bisection},
    {qix_service::Newton_test, &qix_engine::Newton_test},
    {qix_service::interior_start, &qix_engine::interior_start},
    {qix_service::constraint_propagation, &qix_engine::constraint_propagation},
};

// Adds the counts of one infer call. infer zeroes the engine's counters at its start, so the sums
// stay right only if this runs once per call.
void add_counters(qix_statistics& s, qix_engine const& e) {
  s.nfev += e.nfev;
  s.ngev += e.ngev;
  s.nhev += e.nhev;
  s.ncev += e.ncev;
  s.ncgev += e.ncgev;
}

}  // namespace

// set_var_data() reads model, so model must be initialised before n. The order of the declarations
// in the class decides that, not the order of this list.
qix_engine::qix_engine(gptr<zeph::work_node> const& node, zeph::load_poll poll)
    : zeph::inference_engine(node, "QUISTOR_EVAL"),
      model(model_of(node)),
      node_ranges(&(*node).ranges),
      n(set_var_data()) {
  try {
    build_tables(poll);
  } catch (...) {
    // Must come before the rethrow: unwinding out of a constructor destroys the members already
    // built, and whatever has been released here is no longer theirs to free.
    if (poll.leaves_to_exit()) leave_tables_to_exit();
    throw;
  }
}

// The order matters: the sizes n and m come before the buffers that depend on them, and the
// sparsity data uses n to choose the colouring. An exception from any step, including the polls,
// reaches the handler in the constructor.
void qix_engine::build_tables(zeph::load_poll const& poll) {
  poll.check();
  hess_orig = std::make_unique<ihess_eval>(model, node_ranges, n);
  poll.check();
  hess_all = std::make_unique<ihess_eval>(model, node_ranges, static_cast<int>(model->number_of_variables()));
  poll.check();
  m = set_cstr_data();
  set_kjder_cstr_data();
  const auto V = model->number_of_variables();
  gradient.assign(n, interval(0.0));
  kj_box.assign(V, interval(0.0));
  hessian = matrix_type(n, n);
  cstr_ranges.assign(m, interval(0.0));
  point.assign(n, interval(0.0));
  set_sparsity_data(poll);
  poll.check();
  prepare_partials(partials, poll);
  poll.check();
  prepare_partials(kj_partials, poll);
}

// Leaks on purpose. The two Hessian bundles lose their owner and the partials move into heap
// objects that are never deleted, so no time goes into freeing them. The engine cannot be used
// afterwards.
void qix_engine::leave_tables_to_exit() {
  static_cast<void>(hess_orig.release());
  static_cast<void>(hess_all.release());
  static_cast<void>(new zeph::partials_store(std::move(partials)));
  static_cast<void>(new zeph::partials_store(std::move(kj_partials)));
}

// Returns n, the number of original variables, and enforces that they come first, so that indices
// 0 to n-1 mean original variables everywhere else. Original, original, KJ gives 2; original, KJ,
// original fails. A model without variables gives 0.
int qix_engine::set_var_data() {
  bool kj_seen = false;
  int j = 0;
  for (unsigned i = 0; i < model->number_of_variables(); ++i) {
    if (model->var(i)->is(zeph::ex_original)) {
      if (kj_seen)
        fail("set_var_data(): a KJ variable preceeds an original one (this should not occur)!");
      ++j;
    } else {
      kj_seen = true;
    }
  }
  if (j == 0 && kj_seen)
    fail("set_var_data(): this model has only KJ variables (this should not occur)!");
  return j;
}

// Appends to constraints without clearing it, so a second call on the same engine would list each
// constraint twice.
int qix_engine::set_cstr_data() {
  for (walker const& c : model->constraints())
    if (c->is(zeph::ex_evaluated_constraint)) constraints.push_back(c);
  return static_cast<int>(constraints.size());
}

// Fills kj_derivs so that entry k is the derivative constraint of original variable k, and sets
// kappa. A model without any trace of a Karush-John system leaves kj_derivs empty; once there is a
// trace, the system must be complete or the set-up fails.
void qix_engine::set_kjder_cstr_data() {
  const auto& vars = *model;
  bool with_system = false;
  for (unsigned i = 0; i < vars.number_of_variables(); ++i) with_system = with_system || vars.var(i)->sem.addinfo == -1;
  for (walker const& c : model->constraints()) with_system = with_system || c->is(zeph::ex_kj_derivative);
  kj_derivs.clear();
  if (!with_system || n == 0) return;
  kj_derivs.assign(n, walker());
  std::vector<bool> found(n, false);
  for (walker const& c : model->constraints()) {
    // addinfo holds the variable's node number as -3 minus that number: -3 means node 0 and -8
    // means node 5. Values above -3 name no variable.
    if (!c->is(zeph::ex_kj_derivative) || c->sem.addinfo > -3) continue;
    // Computed in 64 bits: -3 - INT_MIN does not fit an int.
    const long long num = -3LL - c->sem.addinfo;
    if (num >= model->number_of_nodes() ||
        model->node(static_cast<unsigned>(num)).function_type != zeph::EXPRINFO_VARIABLE)
      fail("set_kjder_cstr_data(): sem.addinfo does not specify a variable node!");
    const int k = model->node(static_cast<unsigned>(num)).params.nn();
    // Derivative constraints of variables other than the original ones are passed over; they have
    // no row in the n x n Hessian.
    if (k < 0 || k >= n) continue;
    if (found[k])
      fail("set_kjder_cstr_data(): non-unique variable index in sem.addinfo or index is out of range!");
    kj_derivs[k] = c;
    found[k] = true;
  }
  // A gap would leave a default-constructed walker in kj_derivs, which the Hessian code later
  // walks without a test.
  if (std::find(found.begin(), found.end(), false) != found.end())
    fail("set_kjder_cstr_data(): a KJ constraint belonging to the derivative of an original variable is not found!");
  for (unsigned i = 0; i < model->number_of_variables(); ++i) {
    if (model->var(i)->sem.addinfo == -1) {
      kappa = static_cast<int>(i);
      return;
    }
  }
  fail("set_kjder_cstr_data(): no objective multiplier (kappa) found!");
}

// Builds the row index over the pattern, the list of both triangles and, for a sparse pattern, the
// colour groups. The pattern holds each symmetric pair once, with row >= column, which
// pattern_pair relies on.
void qix_engine::set_sparsity_data(zeph::load_poll const& poll) {
  zeph::sparsity(*model, hess_rows, hess_cols, true, true, 0, false, poll);
  // The pattern comes sorted by row, then column.
  const std::size_t pairs = hess_rows.size();
  const unsigned rows = std::max<unsigned>(static_cast<unsigned>(n), model->number_of_variables());
  // Counts per row, shifted by one, then summed to start offsets. Rows 0, 1, 1, 2 give counts 0,
  // 1, 2, 1 and offsets 0, 1, 3, 4, so row 1 owns pairs 1 and 2.
  hess_row_begin.assign(rows + 1, 0);
  for (std::size_t t = 0; t < pairs; ++t) ++hess_row_begin[hess_rows[t] + 1];
  for (unsigned r = 0; r < rows; ++r) hess_row_begin[r + 1] += hess_row_begin[r];
  hess_both.clear();
  hess_both.reserve(2 * pairs);
  // A mirrored entry keeps the index t of its pair, so both triangles read the same value. A
  // diagonal pair is listed once.
  for (std::size_t t = 0; t < pairs; ++t) {
    hess_both.push_back({hess_rows[t], hess_cols[t], t});
    if (hess_rows[t] != hess_cols[t]) hess_both.push_back({hess_cols[t], hess_rows[t], t});
  }
  // The mirrored entries break the row order, and the matrices filled from this list expect to be
  // appended to in that order.
  std::sort(hess_both.begin(), hess_both.end(), [](pattern_entry const& a, pattern_entry const& b) {
    return a.row != b.row ? a.row < b.row : a.col < b.col;
  });
  // density = (2P - D) / n^2 < 0.9, compared in integers so that the choice
  // never depends on how the floating-point unit rounds.
  const long long P = static_cast<long long>(hess_rows.size());
  long long D = 0;
  for (std::size_t t = 0; t < hess_rows.size(); ++t) D += hess_rows[t] == hess_cols[t];
  const long long nn = static_cast<long long>(n) * n;
  // A full 3 x 3 pattern has P = 6 and D = 3, hence 9 entries, and 90 < 81 fails: dense. A
  // diagonal one has 3 entries, and 30 < 81 holds: sparse. With n = 0 the result is false.
  hess_sparse = nn > 0 && 10 * (2 * P - D) < 9 * nn;
  if (!hess_sparse) return;
  linalg::matrix<int> pattern(n, n);
  // In row order, so that every entry is appended.
  for (pattern_entry const& e : hess_both)
    if (e.row < static_cast<unsigned>(n) && e.col < static_cast<unsigned>(n))
      pattern(static_cast<int>(e.row), static_cast<int>(e.col)) = 1;
  zeph::hess_star_color1(n, pattern, color_groups, color_maps, poll);
}

// Finds the index of a pair in either argument order by binary search within its row. A pair
// outside the pattern gives hess_rows.size(), which callers must test before indexing. With pairs
// (0,0), (1,0), (1,1), (2,2), the call (0,1) gives 1 and (0,2) gives 4.
std::size_t qix_engine::pattern_pair(int r, int c) const {
  const auto row = static_cast<unsigned>(std::max(r, c));
  const auto col = static_cast<unsigned>(std::min(r, c));
  if (row + 1 >= hess_row_begin.size()) return hess_rows.size();
  auto const first = hess_cols.begin() + static_cast<std::ptrdiff_t>(hess_row_begin[row]);
  auto const last = hess_cols.begin() + static_cast<std::ptrdiff_t>(hess_row_begin[row + 1]);
  auto const at = std::lower_bound(first, last, col);
  return at != last && *at == col ? static_cast<std::size_t>(at - hess_cols.begin()) : hess_rows.size();
}

// Prepares the store for every expression the engine evaluates. The store only grows, so one
// already large enough keeps its size when the engine is rebound.
void qix_engine::prepare_partials(zeph::partials_store& store, zeph::load_poll poll) const {
  if (store.size() < model->number_of_nodes()) store.resize(model->number_of_nodes());
  if (!model->objective().empty()) zeph::recursive_short_cut_walk(model->objective(), zeph::prep_id_eval(store));
  for (zeph::model::walker const& c : model->constraints()) {
    zeph::recursive_short_cut_walk(c, zeph::prep_id_eval(store));
    poll.tick();
  }
  zeph::recursive_short_cut_walk(model->entry(), zeph::prep_id_eval(store));
}

// The first entry of services that matches decides. An unknown service, or one that throws, leaves
// before set_statistics(), so the statistics keep their earlier values although the counters are
// already reset.
zeph::ie_return_type qix_engine::infer(zeph::control_data const& data) {
  zeph::ie_return_type answer("SUCCESS", 0);
  nfev = ngev = nhev = ncev = ncgev = 0;
  auto const found = std::find_if(std::begin(services), std::end(services),
                                  [&](auto const& s) { return data.check_service(s.first); });
  if (found == std::end(services)) fail("unknown service!");
  (this->*(found->second))(data, answer);
  set_statistics();
  return answer;
}

qix_engine& qix_engine::set_statistics() {
  last_stats.effectiveness = 1.0;
  last_stats.calls = 1;
  ++last_stats.infer_calls;
  last_stats.nfev = nfev;
  last_stats.ngev = ngev;
  last_stats.nhev = nhev;
  last_stats.ncev = ncev;
  last_stats.ncgev = ncgev;
  cumulative_stats.effectiveness = 1.0;
  ++cumulative_stats.calls;
  ++cumulative_stats.infer_calls;
  add_counters(cumulative_stats, *this);
  return *this;
}

// Renews the model pointer, the ranges and the first partials store. n, the pattern, the colour
// groups and the constraint lists stay as the constructor built them, so they fit only a node
// whose model has the same variables and constraints.
bool qix_engine::update_engine(gptr<zeph::work_node> const& node) {
  zeph::inference_engine::update_engine(node);
  model = model_of(node);
  node_ranges = &(*node).ranges;
  // The bundles must not keep the address of a node that may be gone.
  hess_orig->forward_eval.eval_data.ranges = node_ranges;
  hess_all->forward_eval.eval_data.ranges = node_ranges;
  prepare_partials(partials);
  return true;
}

// Uses cstr_ranges as they stand; until a service fills them they are the [0, 0] set in
// build_tables.
void qix_engine::feas_check(zeph::tristate_e& t) const { t = feasibility(cstr_ranges); }

}  // namespace zeph_im
