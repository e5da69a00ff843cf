#pragma once
// Our linear solver for the Newton systems of Ipopt's small and mid-size
// solves.
//
// Ipopt factors a symmetric indefinite system at every iteration and needs
// its inertia. Its sparse solver (MUMPS) costs some 370,000 instructions a
// call whatever the size, most of them its own bookkeeping (a reckoning of
// the memory a saved factorization would take, option strings compared
// character by character): on a model of five variables and five
// constraints, ninety times the factorization itself, and on the generated
// model of a hundred variables about a million instructions a
// factorization of a system of 106 rows. A system of a few dozen rows is
// factored densely, with the diagonal pivoting of Bunch and Kaufman; a
// larger one sparsely, in a minimum-degree order that eliminates the
// variables' rows before the constraints' (sparse_ldlt.hpp), falling back
// to the dense factorization where that order meets a pivot too small and
// the system has at most 500 rows (a larger one is reported singular), and
// refusing a system whose factorization would cost more than a dense one
// of 500 rows (see kkt_factor_plan).
//
// Ipopt's loader of outside linear solvers takes four entry points with the
// calling conventions of one of those solvers (analyse, factorize, solve,
// defaults); this one keeps its factor in the arrays Ipopt allocates for
// them, asking for room enough through the sizes the analysis reports.

#include "platform/services/sparse_ldlt.hpp"

namespace zeph {

// The largest number of variables plus constraints whose solve uses the
// dense factorization (the Newton system has a row more for each
// inequality). Measured on whole solves of the generated chain models,
// whose systems have about as many rows as variables: 10 variables 26 -> 8
// million instructions, 60 variables 43 -> 23 million, 100 variables 56 ->
// 63 million (the cube of the order catching up with MUMPS's overhead).
constexpr unsigned dense_kkt_dimension = 60;

// The largest number of variables plus constraints, and of constraints,
// whose solve uses the sparse factorization. Eliminating every variable
// before any constraint fills in the constraints' rows completely (H's
// inverse is dense): m^2 / 2 entries and some m^3 / 3 operations a
// factorization. Measured on zephos's first twenty passes: the generated
// model of 1,000 variables and 3 constraints and the chain of 1,000
// variables and 100 constraints take 130-180 and 100 million instructions
// less a local solve than with MUMPS; the chain of 10,000 variables and
// 1,000 constraints took five times as long for its first pass. With the
// solves in the process (ipopt_engine.cpp), zephos's first ten passes on the
// generated models of 5,000 and 10,000 variables (3 constraints) took 1.70
// and 2.89 s against 3.88 and 5.41 with MUMPS in a copy. Larger systems are
// not measured; past 500 rows a system that needs pivoting is reported
// singular instead (see the dense fallback's bound).
constexpr unsigned sparse_kkt_dimension = 20000;
constexpr unsigned sparse_kkt_constraints = 100;
constexpr double largest_sparse_work = 5e7;

// The value of Ipopt's "linear_solver" option that selects our solver,
// after installing it; empty where this build of Ipopt has no loader to
// install it in.
char const* kkt_solver_option();

// How the solves that start on this thread while a plan is in scope factor
// their systems: all densely, or sparsely, knowing how many of the system's
// rows are the inequalities' slacks and the constraints' multipliers (Ipopt
// puts them last, in that order: one slack an inequality, one multiplier a
// constraint). Without a plan, systems are factored sparsely in plain
// minimum-degree order.
//
// A sparse system whose factorization would take more than
// largest_sparse_work operations (some 500^3 / 3, what a dense system of
// 500 rows costs) is refused by the analysis as soon as its ordering finds
// so, which Ipopt reports a failed
// solve: a solve in the process must keep its iterations short, and the
// plan then tells so, for the solve to be made again with MUMPS in a copy.
class kkt_factor_plan {
 public:
  kkt_factor_plan(bool dense, int inequalities, int constraints);
  ~kkt_factor_plan();
  // Whether an analysis under this plan refused its system.
  bool refused() const;
  kkt_factor_plan(kkt_factor_plan const&) = delete;
  kkt_factor_plan& operator=(kkt_factor_plan const&) = delete;

 private:
  bool dense_before_;
  newton_system_rows rows_before_;
  bool refused_before_;
};

}  // namespace zeph
