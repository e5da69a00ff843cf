*  A convex quadratic over a box: minimum 0 at x1 = 1, x2 = -0.5.
*
*  Equation counts
*     Total       E       G       L       N       X
*         1       1       0       0       0       0
*
*  Variable counts
*     Total    cont  binary integer    sos1    sos2   scont    sint
*         3       3       0       0       0       0       0       0

Variables  x1,x2,objvar;

Equations  e1;

e1..  - (sqr(x1 - 1) + 2*sqr(x2 + 0.5)) + objvar =E= 0;

x1.lo = -5; x1.up = 5;
x2.lo = -5; x2.up = 5;

Model m / all /;

Solve m using NLP minimizing objvar;
