#include "platform/services/ipopt_kkt_solver.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <span>

#include "platform/services/symmetric_indefinite_factor.hpp"

#ifdef ZEPH_IPOPT_SOLVER_LOADER
extern "C" {
using kkt_analyse = void (*)(const int* n, const int* nz, const int* irn, const int* icn, int* iw, const int* liw,
                             int* ikeep, int* iw1, int* nsteps, int* iflag, const int* icntl, const double* cntl,
                             int* info, double* ops);
using kkt_factorize = void (*)(const int* n, const int* nz, const int* irn, const int* icn, double* a,
                               const int* la, int* iw, const int* liw, const int* ikeep, const int* nsteps,
                               int* maxfrt, int* iw1, const int* icntl, const double* cntl, int* info);
using kkt_solve = void (*)(const int* n, const double* a, const int* la, const int* iw, const int* liw, double* w,
                           const int* maxfrt, double* rhs, const int* iw1, const int* nsteps, const int* icntl,
                           int* info);
using kkt_defaults = void (*)(int* icntl, double* cntl);
// Ipopt's loader: the entry points in the order analyse, factorize, solve,
// defaults.
void LSL_setMA27(kkt_analyse, kkt_factorize, kkt_solve, kkt_defaults);
}
#endif

namespace zeph {

namespace {

// The plan of the solves under way on this thread (see kkt_factor_plan).
thread_local bool plan_dense = false;
thread_local newton_system_rows plan_rows;
thread_local bool plan_refused = false;

}  // namespace

kkt_factor_plan::kkt_factor_plan(bool dense, int inequalities, int constraints)
    : dense_before_(plan_dense), rows_before_(plan_rows), refused_before_(plan_refused) {
  plan_dense = dense;
  plan_rows = {inequalities, constraints};
  plan_refused = false;
}

kkt_factor_plan::~kkt_factor_plan() {
  plan_dense = dense_before_;
  plan_rows = rows_before_;
  plan_refused = refused_before_;
}

bool kkt_factor_plan::refused() const { return plan_refused; }

#ifdef ZEPH_IPOPT_SOLVER_LOADER
namespace {

// Fortran indices, as the calling convention has them.
constexpr int info_flag = 0, info_detail = 1, info_real_room = 4, info_integer_room = 5, info_negative = 14;
constexpr int info_size = 20;
constexpr int icntl_size = 30, cntl_size = 5;

// Flags of the convention: a bad order, too little integer room, too little
// real room, and (not an error) a singular matrix.
constexpr int bad_order = -1, short_integers = -3, short_reals = -4, singular = 3;

// The dense factor is meant for small systems; past this order its n^2
// doubles and n^3 / 3 operations are refused: a dense system is reported
// a failed analysis, and a sparse one whose order needs pivoting is
// reported singular (Ipopt then regularises it, which brings its pivots
// away from zero). Solves on our factorizations run in the process, where
// an iteration must stay short: 500^3 / 3 operations are a few hundredths
// of a second.
constexpr int largest_order = 500;

// The analysis tells the factorization and the solve which factor they
// make and use through the number of steps of the convention; the
// integer array's first entry tells the solve which one the last
// factorization made.
constexpr int dense_factor = 1, sparse_factor = 2;

// The dense factor lives in the real array after the matrix's own entries,
// followed by its scale and room for the factorization's work; in the
// integer array after a header of three entries (its kind, the matrix's
// number of entries and its order), P and D's block structure.
long dense_real_room(int n, int nz) { return static_cast<long>(nz) + static_cast<long>(n) * n + 2L * n; }
long dense_integer_room(int n) { return 3 + 2L * n; }

// The sparse factor lives after the same entries of the real array, and
// after a header of two entries (its kind and the matrix's number of
// entries) in the integer array; its shape (order, elimination tree,
// column counts) is in the analysis's three times n integers.
template <class Int>
basic_sparse_ldlt_shape<Int> shape_in(Int* keep, int n) {
  auto const size = static_cast<std::size_t>(n);
  return {{keep, size}, {keep + n, size}, {keep + 2L * n, size}};
}
long factor_entries(const int* keep, int n) { return std::accumulate(keep + 2L * n, keep + 3L * n, 0L); }
long sparse_real_room(int n, int nz, long entries) { return nz + sparse_ldlt_real_room(n, nz, entries); }
long sparse_integer_room(int n, int nz, long entries) { return 2 + sparse_ldlt_integer_room(n, nz, entries); }

void clear(int* info) { std::fill(info, info + info_size, 0); }

void defaults(int* icntl, double* cntl) {
  std::fill(icntl, icntl + icntl_size, 0);
  std::fill(cntl, cntl + cntl_size, 0.0);
}

// The room a factorization asks for when it finds too little.
bool has_room(int* info, long needed, long present, int flag) {
  if (present >= needed) return true;
  info[info_flag] = flag;
  info[info_detail] = static_cast<int>(needed);
  return false;
}

void analyse(const int* n, const int* nz, const int* irn, const int* icn, int*, const int*, int* ikeep, int*,
             int* nsteps, int* iflag, const int*, const double*, int* info, double* ops) {
  clear(info);
  *ops = 0.0;
  bool const dense = plan_dense;
  if (*n < 1 || (dense && *n > largest_order) || *nz < 0) {
    *iflag = info[info_flag] = bad_order;
    return;
  }
  *iflag = 0;
  *nsteps = dense ? dense_factor : sparse_factor;
  if (dense) {
    info[info_real_room] = static_cast<int>(dense_real_room(*n, *nz));
    info[info_integer_room] = static_cast<int>(dense_integer_room(*n));
    return;
  }
  std::span<const int> const rows(irn, static_cast<std::size_t>(*nz)), cols(icn, static_cast<std::size_t>(*nz));
  long const entries = analyse_sparse_ldlt(*n, rows, cols, 1, plan_rows, largest_sparse_work, shape_in(ikeep, *n));
  if (entries < 0) {
    plan_refused = true;
    *iflag = info[info_flag] = bad_order;
    return;
  }
  info[info_real_room] = static_cast<int>(sparse_real_room(*n, *nz, entries));
  info[info_integer_room] = static_cast<int>(sparse_integer_room(*n, *nz, entries));
}

// The entries, in either triangle and repeated ones summed, into the lower
// triangle of the dense matrix (entries out of range are ignored), factored
// with pivoting.
void factorize_dense(int n, int nz, const int* irn, const int* icn, double* a, int la, int* iw, int liw,
                     int* info) {
  if (n > largest_order) {
    info[info_flag] = singular;
    info[info_detail] = n - 1;
    return;
  }
  if (!has_room(info, dense_real_room(n, nz), la, short_reals) ||
      !has_room(info, dense_integer_room(n), liw, short_integers))
    return;
  double* dense = a + nz;
  double* scale = dense + static_cast<long>(n) * n;
  std::fill(dense, scale, 0.0);
  for (int e = 0; e < nz; ++e) {
    const int i = std::max(irn[e], icn[e]) - 1, j = std::min(irn[e], icn[e]) - 1;
    if (j < 0 || i >= n) continue;
    dense[static_cast<long>(i) * n + j] += a[e];
  }
  iw[0] = dense_factor;
  iw[1] = nz;
  iw[2] = n;
  int* order = iw + 3;
  int* block = order + n;
  const symmetric_inertia inertia = factor_symmetric_indefinite(dense, n, order, block, scale, scale + n);
  info[info_negative] = inertia.negative;
  if (inertia.zero > 0) {
    info[info_flag] = singular;
    info[info_detail] = n - inertia.zero;
  }
}

// Ipopt's pivot tolerance, the least ratio of a pivot to the entries of its
// column it accepts (raised when a solve proves inaccurate), bounds the
// multipliers of the sparse factor; the default applies where none is set.
double largest_multiplier(const double* cntl) {
  double const tolerance = cntl[0] > 0.0 && cntl[0] <= 0.5 ? cntl[0] : 1e-8;
  return 1.0 / tolerance;
}

void factorize(const int* n_in, const int* nz_in, const int* irn, const int* icn, double* a, const int* la,
               int* iw, const int* liw, const int* ikeep, const int* nsteps, int* maxfrt, int*, const int*,
               const double* cntl, int* info) {
  clear(info);
  const int n = *n_in, nz = *nz_in;
  if (n < 1 || nz < 0 || (*nsteps != dense_factor && *nsteps != sparse_factor)) {
    info[info_flag] = bad_order;
    return;
  }
  *maxfrt = n;  // the solve's work array
  if (*nsteps == sparse_factor) {
    sparse_ldlt_shape_view const shape = shape_in(ikeep, n);
    long const entries = factor_entries(ikeep, n);
    if (!has_room(info, sparse_real_room(n, nz, entries), *la, short_reals) ||
        !has_room(info, sparse_integer_room(n, nz, entries), *liw, short_integers))
      return;
    std::span<const int> const rows(irn, static_cast<std::size_t>(nz)), cols(icn, static_cast<std::size_t>(nz));
    sparse_ldlt_outcome const outcome = factor_sparse_ldlt(n, rows, cols, 1, {a, static_cast<std::size_t>(nz)},
                                                           shape, largest_multiplier(cntl), iw + 2, a + nz);
    if (outcome.stable) {
      iw[0] = sparse_factor;
      iw[1] = nz;
      info[info_negative] = outcome.negative;
      return;
    }
  }
  factorize_dense(n, nz, irn, icn, a, *la, iw, *liw, info);
}

void solve(const int* n, const double* a, const int*, const int* iw, const int*, double* w, const int*, double* rhs,
           const int*, const int*, const int*, int*) {
  if (iw[0] == sparse_factor) {
    if (*n == iw[2]) solve_sparse_ldlt(iw + 2, a + iw[1], rhs, w);
    return;
  }
  if (*n != iw[2]) return;
  double const* dense = a + iw[1];
  double const* scale = dense + static_cast<long>(*n) * *n;
  solve_symmetric_indefinite(dense, *n, iw + 3, iw + 3 + *n, scale, rhs, w);
}

}  // namespace

char const* kkt_solver_option() {
  static const bool installed = [] {
    LSL_setMA27(analyse, factorize, solve, defaults);
    return true;
  }();
  return installed ? "ma27" : "";
}
#else
char const* kkt_solver_option() { return ""; }
#endif

}  // namespace zeph
