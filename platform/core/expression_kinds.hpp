#pragma once

// Node kinds of the expression graph: the `function_type` of an
// `expression_node`. Positive kinds are user functions, 0 is a node without
// a function, the negative kinds below are built in. The numbers are part of
// every evaluator's dispatch and of saved models, so they never change.

namespace zeph {

inline constexpr int EXPRINFO_CONSTANT = -1;
inline constexpr int EXPRINFO_VARIABLE = -2;
inline constexpr int EXPRINFO_SUM = -3;
inline constexpr int EXPRINFO_LINEAR = -4;
inline constexpr int EXPRINFO_PROD = -5;
inline constexpr int EXPRINFO_MAX = -6;
inline constexpr int EXPRINFO_MIN = -7;
inline constexpr int EXPRINFO_MONOME = -8;
inline constexpr int EXPRINFO_SCPROD = -9;
inline constexpr int EXPRINFO_NORM = -10;
inline constexpr int EXPRINFO_RECIPROCAL = -11;
inline constexpr int EXPRINFO_SQUARE = -12;
inline constexpr int EXPRINFO_SQRT = -13;
inline constexpr int EXPRINFO_ABS = -14;
inline constexpr int EXPRINFO_IPOW = -15;
inline constexpr int EXPRINFO_EXP = -16;
inline constexpr int EXPRINFO_LOG = -17;
inline constexpr int EXPRINFO_SIN = -18;
inline constexpr int EXPRINFO_COS = -19;
inline constexpr int EXPRINFO_GAUSS = -20;
inline constexpr int EXPRINFO_POLY = -21;
inline constexpr int EXPRINFO_POW = -22;
inline constexpr int EXPRINFO_DIV = -23;
inline constexpr int EXPRINFO_ATAN2 = -24;
inline constexpr int EXPRINFO_LIN = -25;
inline constexpr int EXPRINFO_QUAD = -26;

// Complex operations occupy -27 .. -30.
inline constexpr int EXPRINFO_COMPLEX_STUFF_FIRST = -27;
inline constexpr int EXPRINFO_COMPLEX_STUFF_LAST = -30;

// Table operations occupy -31 .. -35.
inline constexpr int EXPRINFO_SPLINE_STUFF_FIRST = -31;
inline constexpr int EXPRINFO_LOOKUP = -31;
inline constexpr int EXPRINFO_SPLINE = -33;
inline constexpr int EXPRINFO_SPLINE_STUFF_LAST = -35;

inline constexpr int EXPRINFO_IN = -36;
inline constexpr int EXPRINFO_IF = -37;
inline constexpr int EXPRINFO_AND = -38;
inline constexpr int EXPRINFO_OR = -39;
inline constexpr int EXPRINFO_NOT = -40;
inline constexpr int EXPRINFO_IMPLIES = -41;
inline constexpr int EXPRINFO_COUNT = -42;
inline constexpr int EXPRINFO_ALLDIFF = -43;
inline constexpr int EXPRINFO_HISTOGRAM = -44;
inline constexpr int EXPRINFO_LEVEL = -45;
inline constexpr int EXPRINFO_NEIGHBOR = -46;
inline constexpr int EXPRINFO_NOGOOD = -47;
inline constexpr int EXPRINFO_EXPECTATION = -48;
inline constexpr int EXPRINFO_INTEGRAL = -49;

// Matrix operations occupy -50 .. -54, constant-matrix operations -55 .. -56.
inline constexpr int EXPRINFO_MATRIX_STUFF_FIRST = -50;
inline constexpr int EXPRINFO_MATRIX_STUFF_LAST = -54;
inline constexpr int EXPRINFO_FEM_STUFF_FIRST = -55;
inline constexpr int EXPRINFO_FEM_STUFF_LAST = -56;

inline constexpr int EXPRINFO_XEXP = -57;
inline constexpr int EXPRINFO_SINHSQRT = -58;
inline constexpr int EXPRINFO_ASQR = -59;

inline constexpr int EXPRINFO_GHOST = 0;

// The most negative built-in kind; anything below is outside the table.
inline constexpr int EXPRINFO_LAST_BUILTIN = EXPRINFO_ASQR;

}  // namespace zeph
