*  A linear objective over a disk: minimum -2 at x1 = x2 = -1, where the
*  inequality is active.
*
*  Equation counts
*     Total       E       G       L       N       X
*         2       1       0       1       0       0
*
*  Variable counts
*     Total    cont  binary integer    sos1    sos2   scont    sint
*         3       3       0       0       0       0       0       0

Variables  x1,x2,objvar;

Equations  e1,e2;

e1..  - x1 - x2 + objvar =E= 0;

e2.. sqr(x1) + sqr(x2) =L= 2;

x1.lo = -3; x1.up = 3;
x2.lo = -3; x2.up = 3;

Model m / all /;

Solve m using NLP minimizing objvar;
