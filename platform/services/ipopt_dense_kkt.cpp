#include "platform/services/ipopt_dense_kkt.hpp"

#include <algorithm>
#include <cmath>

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
// doubles and n^3 / 3 operations are refused (Ipopt then reports a failed
// solve).
constexpr int largest_order = 2000;

// Where the factor lives: in the real array after the matrix's own entries,
// followed by its scale and room for the factorization's work; in the integer
// array after two header entries (the factor's offset and its order), P and
// D's block structure.
long real_room(int n, int nz) { return static_cast<long>(nz) + static_cast<long>(n) * n + 2L * n; }
long integer_room(int n) { return 2 + 2L * n; }

void clear(int* info) { std::fill(info, info + info_size, 0); }

void defaults(int* icntl, double* cntl) {
  std::fill(icntl, icntl + icntl_size, 0);
  std::fill(cntl, cntl + cntl_size, 0.0);
}

void analyse(const int* n, const int* nz, const int*, const int*, int*, const int*, int*, int*, int* nsteps,
             int* iflag, const int*, const double*, int* info, double* ops) {
  clear(info);
  *ops = 0.0;
  *nsteps = 1;
  if (*n < 1 || *n > largest_order || *nz < 0) {
    *iflag = info[info_flag] = bad_order;
    return;
  }
  *iflag = 0;
  info[info_real_room] = static_cast<int>(real_room(*n, *nz));
  info[info_integer_room] = static_cast<int>(integer_room(*n));
}

void factorize(const int* n_in, const int* nz_in, const int* irn, const int* icn, double* a, const int* la,
               int* iw, const int* liw, const int*, const int*, int* maxfrt, int*, const int*, const double*,
               int* info) {
  clear(info);
  const int n = *n_in, nz = *nz_in;
  if (n < 1 || n > largest_order || nz < 0) {
    info[info_flag] = bad_order;
    return;
  }
  if (*la < real_room(n, nz)) {
    info[info_flag] = short_reals;
    info[info_detail] = static_cast<int>(real_room(n, nz));
    return;
  }
  if (*liw < integer_room(n)) {
    info[info_flag] = short_integers;
    info[info_detail] = static_cast<int>(integer_room(n));
    return;
  }
  // The entries, in either triangle and repeated ones summed, into the
  // lower triangle of the dense matrix (entries out of range are ignored).
  double* dense = a + nz;
  double* scale = dense + static_cast<long>(n) * n;
  std::fill(dense, scale, 0.0);
  for (int e = 0; e < nz; ++e) {
    const int i = std::max(irn[e], icn[e]) - 1, j = std::min(irn[e], icn[e]) - 1;
    if (j < 0 || i >= n) continue;
    dense[static_cast<long>(i) * n + j] += a[e];
  }
  iw[0] = nz;
  iw[1] = n;
  int* order = iw + 2;
  int* block = order + n;
  const symmetric_inertia inertia = factor_symmetric_indefinite(dense, n, order, block, scale, scale + n);
  *maxfrt = n;  // the solve's work array
  info[info_negative] = inertia.negative;
  if (inertia.zero > 0) {
    info[info_flag] = singular;
    info[info_detail] = n - inertia.zero;
  }
}

void solve(const int* n, const double* a, const int*, const int* iw, const int*, double* w, const int*, double* rhs,
           const int*, const int*, const int*, int*) {
  if (*n != iw[1]) return;
  double const* dense = a + iw[0];
  double const* scale = dense + static_cast<long>(*n) * *n;
  solve_symmetric_indefinite(dense, *n, iw + 2, iw + 2 + *n, scale, rhs, w);
}

}  // namespace

char const* dense_kkt_solver_option() {
  static const bool installed = [] {
    LSL_setMA27(analyse, factorize, solve, defaults);
    return true;
  }();
  return installed ? "ma27" : "";
}
#else
char const* dense_kkt_solver_option() { return ""; }
#endif

}  // namespace zeph
