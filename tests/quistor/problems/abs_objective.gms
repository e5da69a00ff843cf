*  The forward gradient and the Hessian sweep refuse the kind abs: the
*  search takes the backward gradient and goes without Hessians.
*  Minimum 0 at (0.3, 0).

Variables  x1,x2,objvar;

Equations  e1;

e1..  - (abs(x1 - 0.3) + sqr(x2)) + objvar =E= 0;

x1.lo = -1; x1.up = 1;
x2.lo = -1; x2.up = 1;

Model m / all /;

Solve m using NLP minimizing objvar;
