#pragma once
// A dense linear solver for the Newton systems of Ipopt's small solves.
//
// Ipopt factors a symmetric indefinite system at every iteration and needs
// its inertia. Its sparse solver (MUMPS) costs some 370,000 instructions a
// call whatever the size, most of them its own bookkeeping (a reckoning of
// the memory a saved factorization would take, option strings compared
// character by character): on a model of five variables and five
// constraints, ninety times the factorization itself. A system of a few
// dozen rows is factored densely instead, with the diagonal pivoting of
// Bunch and Kaufman.
//
// Ipopt's loader of outside linear solvers takes four entry points with the
// calling conventions of one of those solvers (analyse, factorize, solve,
// defaults); this one keeps its factor in the arrays Ipopt allocates for
// them, asking for room enough through the sizes the analysis reports.

namespace zeph {

// The largest number of variables plus constraints whose solve uses the
// dense solver (the Newton system has a row more for each inequality).
// Measured on whole solves of the generated chain models, whose systems
// have about as many rows as variables: 10 variables 26 -> 8 million
// instructions, 60 variables 43 -> 23 million, 100 variables 56 -> 63
// million (the cube of the order catching up with the sparse solver's
// overhead).
constexpr unsigned dense_kkt_dimension = 60;

// The value of Ipopt's "linear_solver" option that selects the dense solver,
// after installing it; empty where this build of Ipopt has no loader to
// install it in.
char const* dense_kkt_solver_option();

}  // namespace zeph
