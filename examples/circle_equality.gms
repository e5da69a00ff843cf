*  A nonconvex product on a circle: minimum -1 at x1 = 1, x2 = -1 (and at
*  its mirror image x1 = -1, x2 = 1).
*
*  Equation counts
*     Total       E       G       L       N       X
*         2       2       0       0       0       0
*
*  Variable counts
*     Total    cont  binary integer    sos1    sos2   scont    sint
*         3       3       0       0       0       0       0       0

Variables  x1,x2,objvar;

Equations  e1,e2;

e1..  - x1*x2 + objvar =E= 0;

e2.. sqr(x1) + sqr(x2) =E= 2;

x1.lo = -2; x1.up = 2;
x2.lo = -2; x2.up = 2;

Model m / all /;

Solve m using NLP minimizing objvar;
