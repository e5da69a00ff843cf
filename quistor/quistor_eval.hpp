#pragma once
// The built-in inference engine of quistor: encloses the objective and the
// constraints over the box of its work node, tests and narrows that box, and
// analyses points of it. Services are chosen by name (see qix_service); most
// of them leave their results in the public members f, gradient, hessian and
// point, which the strategy copies right after each call.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/evaluators/ihess_eval.hpp"
#include "api/evaluators/node_value.hpp"
#include "api/evaluators/prep_id_eval.hpp"
#include "api/delta_bound.hpp"
#include "api/handles.hpp"
#include "api/inference_engine.hpp"
#include "api/sparse_matrix.hpp"
#include "api/sparse_vector.hpp"
#include "api/statistic_info.hpp"
#include "api/variable_indicator.hpp"
#include "platform/core/interval.hpp"
#include "platform/core/load_poll.hpp"
#include "platform/core/model.hpp"
#include "platform/services/paid_engine.hpp"
#include "platform/services/point_verification.hpp"
#include "platform/strategy/failure_backoff.hpp"

namespace zeph {
class work_node;

// Feasibility of a box or point.
enum tristate_e { certainly_infeasible = -1, undetermined = 0, certainly_feasible = 1 };
}  // namespace zeph

namespace zeph_im {

// The service names, in the order infer tests them.
namespace qix_service {
inline constexpr char const obj_feval[] = "obj_feval";
inline constexpr char const obj_fgeval[] = "obj_fgeval";
inline constexpr char const cent_form_update0[] = "cent_form_update0";
inline constexpr char const cent_form_update[] = "cent_form_update";
inline constexpr char const cent_form_update2[] = "cent_form_update2";
inline constexpr char const obj_heval[] = "obj_heval";
inline constexpr char const cstr_feval[] = "cstr_feval";
inline constexpr char const monotonicity_test[] = "monotonicity_test";
inline constexpr char const point_analyze[] = "point_analyze";
inline constexpr char const bisection[] = "bisection";
inline constexpr char const Newton_test[] = "Newton_test";
inline constexpr char const interior_start[] = "interior_start";
inline constexpr char const constraint_propagation[] = "constraint_propagation";
}  // namespace qix_service

class qix_statistics : public zeph::statistic_info {
 public:
  qix_statistics() : zeph::statistic_info(1.0, 0) {}

  int infer_calls = 0;
  int nfev = 0;
  int ngev = 0;
  int nhev = 0;
  int ncev = 0;
  int ncgev = 0;
};

class qix_engine : public zeph::inference_engine {
 public:
  using walker = zeph::model::walker;
  using interval = zeph::interval;
  using box_type = std::vector<interval>;
  // Hessians are sparse: only entries of the sparsity pattern (and their
  // mirrors) are stored, an absent entry is [0, 0].
  using matrix_type = linalg::matrix<interval>;
  using reach = zeph::node_value::reach;

  // The model must carry its Karush-John system (derivative constraints and
  // the objective multiplier); raises inference_engine_exception otherwise.
  // The set-up walks the whole graph in several steps, each taking seconds
  // on a large model; check, when given, is called between them and every
  // few thousand units of work inside the Hessian's pattern and colouring,
  // and ends the set-up by throwing.
  // The poll's check runs between the stages of the set-up and may end it by
  // throwing; the tables built so far are then left to the exit when the
  // poll says so (freeing them took over half a second past the limit).
  explicit qix_engine(gptr<zeph::work_node> const& node, zeph::load_poll poll = {});
  ~qix_engine() override = default;

  bool update_engine(gptr<zeph::work_node> const& node) override;
  zeph::ie_return_type infer(zeph::control_data const& data) override;

  // --- per-model set-up ----------------------------------------------------
  void build_tables(zeph::load_poll const& poll);
  // Hands the evaluation tables to a holder nothing frees.
  void leave_tables_to_exit();
  int set_var_data();
  int set_cstr_data();
  void set_kjder_cstr_data();
  void set_sparsity_data(zeph::load_poll const& poll);
  qix_engine& set_statistics();
  void feas_check(zeph::tristate_e& t) const;

  // --- services ------------------------------------------------------------
  void obj_feval(zeph::control_data const& data, zeph::ie_return_type& answer);
  void obj_fgeval(zeph::control_data const& data, zeph::ie_return_type& answer);
  void cent_form_update0(zeph::control_data const& data, zeph::ie_return_type& answer);
  void cent_form_update(zeph::control_data const& data, zeph::ie_return_type& answer);
  void cent_form_update2(zeph::control_data const& data, zeph::ie_return_type& answer);
  void obj_heval(zeph::control_data const& data, zeph::ie_return_type& answer);
  void cstr_feval(zeph::control_data const& data, zeph::ie_return_type& answer);
  void monotonicity_test(zeph::control_data const& data, zeph::ie_return_type& answer);
  void point_analyze(zeph::control_data const& data, zeph::ie_return_type& answer);
  void bisection(zeph::control_data const& data, zeph::ie_return_type& answer);
  void Newton_test(zeph::control_data const& data, zeph::ie_return_type& answer);
  void interior_start(zeph::control_data const& data, zeph::ie_return_type& answer);
  void constraint_propagation(zeph::control_data const& data, zeph::ie_return_type& answer);

  // --- the computations behind the services ----------------------------------
  // The box intersected with itself, listing only the ranges that changes.
  zeph::bound_delta self_narrowing() const;
  // Raises `seen` to the objective's reach over x, as objective_reach does.
  void obj_fgeval_fwd(box_type const& x, interval& f, box_type& grad, reach& seen);
  void obj_fgeval_bwd(box_type const& x, interval& f, box_type& grad);
  void obj_fgeval_kjder(interval& f, box_type& grad);
  // The first-order centered form over x; the whole line unless the
  // objective is smooth there (`objective` is its reach over x).
  interval eval_cent_form(box_type const& x, box_type const& grad, zeph::control_data const& data,
                          reach objective) const;
  void heval_hvprod(ihess_eval& he, box_type const& box, walker w, bool flag, matrix_type& H,
                    box_type& g);
  // As heval_hvprod, with the Hessian as one value per pair of the sparsity
  // pattern (hess_rows, hess_cols), [0, 0] where the products give none.
  void pattern_hvprod(ihess_eval& he, box_type const& box, walker w, bool flag, box_type& values,
                      box_type& g);
  // The symmetric k x k matrix with values[t] at pattern pair t and its
  // mirror, for the pairs inside k x k; zeros are not stored.
  matrix_type pattern_matrix(box_type const& values, int k) const;
  void eval_hess_vector_prod(ihess_eval& he, std::vector<diffI> const& dir, double seed,
                             walker& w, bool flag, interval* out);
  void obj_heval_kjder(matrix_type& H);

  // --- per-model data ----------------------------------------------------------
  zeph::model* model = nullptr;                          // not owned
  std::vector<interval> const* node_ranges = nullptr;    // the work node's ranges
  std::vector<walker> constraints;
  std::vector<walker> kj_derivs;
  int kappa = 0;
  // A model without the Karush-John system (a kind the generator cannot
  // differentiate) is evaluated by the modes that do not need it.
  bool has_kj_rows() const { return !kj_derivs.empty(); }
  int n = 0;
  int m = 0;
  zeph::partials_store partials;
  zeph::partials_store kj_partials;
  // Made in the set-up's steps, and always there once it is done.
  std::unique_ptr<ihess_eval> hess_orig;
  std::unique_ptr<ihess_eval> hess_all;
  qix_statistics cumulative_stats;
  qix_statistics last_stats;
  std::vector<unsigned> hess_rows;
  std::vector<unsigned> hess_cols;
  bool hess_sparse = false;
  // The pattern pairs of each row: hess_rows[t] is r for t in
  // [hess_row_begin[r], hess_row_begin[r + 1]).
  std::vector<std::size_t> hess_row_begin;
  // Both triangles of the pattern in row, then column order, each entry
  // with the pattern pair it mirrors (or is).
  struct pattern_entry {
    unsigned row;
    unsigned col;
    std::size_t pair;
  };
  std::vector<pattern_entry> hess_both;
  std::vector<std::vector<unsigned>> color_groups;
  std::vector<linalg::sparse_vector<unsigned>> color_maps;

  // --- results -----------------------------------------------------------------
  interval f{0.0, 0.0};
  box_type gradient;
  box_type kj_box;
  matrix_type hessian;
  box_type cstr_ranges;
  box_type point;
  int nfev = 0;
  int ngev = 0;
  int nhev = 0;
  int ncev = 0;
  int ncgev = 0;

 private:
  // Proofs of points near box centres (not of local optima) are tried on
  // this schedule: one centre in every 64 at most after a long run of
  // failures.
  failure_backoff centre_proofs{4, 5};

  // The propagation engine constraint_propagation asks, and the scratch node
  // it works on, kept from call to call while the model stays: a fresh
  // engine allocates its statistics of every node of the graph.
  struct kept_propagator {
    explicit kept_propagator(std::unique_ptr<zeph::work_node> scratch)
        : node(std::move(scratch)), handle(*node), engine(handle) {}
    std::unique_ptr<zeph::work_node> node;
    ptr<zeph::work_node> handle;
    paid_engine engine;
  };
  std::unique_ptr<kept_propagator> propagator_;
  zeph::model const* propagator_model_ = nullptr;
  // The kept scratch node with the bound node's ranges.
  zeph::work_node& propagation_node();

  // The objective's enclosure at `point` (a box centre or a local optimum),
  // then point_analyze's two tests of it: its own (every constraint's
  // enclosure at the point within its bounds) and the platform's
  // verification of a point near it (always: tried whatever the schedule of
  // centre proofs, as for a local optimum). Each records a proved point that
  // improves on fmin in answer (code 100) and says whether it did.
  bool analyse_point(bool always, bool with_gradient, zeph::ie_return_type& answer);
  // The same at the local optimum x.
  bool analyse_optimum(std::vector<double> const& x, bool with_gradient, zeph::ie_return_type& answer);
  bool own_test(double fmin, zeph::ie_return_type& answer);
  bool certified_nearby(double fmin, bool always, zeph::ie_return_type& answer);
  void record_point(zeph::certified_point const& c, zeph::ie_return_type& answer);
  zeph::work_node const& bound_node() const;
  // The objective factor as a double; 0 means the model has no objective.
  double objective_factor() const;
  // Entry i: the current range of original variable i.
  box_type original_box() const;
  // Every original variable marked as changed, so that no cached value is
  // reused by an evaluator.
  zeph::variable_indicator full_indicator() const;
  // The node number of original variable i.
  unsigned var_node(int i) const;
  // Ranges of the m constraints over box x; *worst, when given, is raised to
  // how far their arguments reach beyond where their functions are smooth.
  box_type constraint_ranges(box_type const& x, reach* worst = nullptr) const;
  // How far the arguments of the objective and the constraints over box x
  // reach beyond where their functions are smooth. Tests that rely on the
  // model being defined, continuous and differentiable on the whole box run
  // only where this is `reach::smooth` (a face where a domain ends is as
  // good as an active constraint). Leaves the constraint ranges in cstr.
  reach model_reach(box_type const& x, box_type& cstr);
  // The same for the objective alone.
  reach objective_reach(box_type const& x) const;
  // Objective value and gradient (both times the objective factor) over box
  // x, through the value-and-partials walk and the backward gradient walk.
  interval value_and_gradient(box_type const& x, box_type& grad);
  // Feasibility decided from ranges r of the m constraints; an empty range
  // or a NaN bound counts as infeasible.
  zeph::tristate_e feasibility(box_type const& r) const;
  // True when no constraint with ranges r can be active: each range lies
  // strictly inside its constraint's bounds (true for m = 0).
  bool strictly_inside(box_type const& r) const;
  // Gives every node below the model's entry its slots of partials (nodes
  // that have them are passed over). Root by root, poll ticking between
  // them: a model of 10^5 rows takes a good part of a second.
  void prepare_partials(zeph::partials_store& store, zeph::load_poll poll = {}) const;
  // The pattern pair (max(r, c), min(r, c)), or the pattern's size when the
  // pattern has no such pair.
  std::size_t pattern_pair(int r, int c) const;
  // A work node with the bound node's model and ranges only: outside engines
  // work on it, so that nothing they do reaches the bound node's database
  // rows or the delta table.
  std::unique_ptr<zeph::work_node> scratch_node() const;
};

}  // namespace zeph_im
