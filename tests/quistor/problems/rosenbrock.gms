*  Rosenbrock's valley without constraints: minimum 0 at (1, 1).

Variables  x1,x2,objvar;

Equations  e1;

e1..  - (100*sqr(x2 - sqr(x1)) + sqr(1 - x1)) + objvar =E= 0;

x1.lo = -2; x1.up = 2;
x2.lo = -2; x2.up = 2;

Model m / all /;

Solve m using NLP minimizing objvar;
