*  A maximization whose optimum lies in a corner of the box: maximum 2.5
*  at x1 = 1, x2 = 0.5 (both lower bounds active).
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

e1..  - (4 - sqr(x1) - x2) + objvar =E= 0;

x1.lo = 1; x1.up = 2;
x2.lo = 0.5; x2.up = 3;

Model m / all /;

Solve m using NLP maximizing objvar;
