*  No objective: the solution set is the disk of radius 0.01 about
*  (0.5, -0.25).

Variables  x1,x2;

Equations  e1;

e1..  sqr(x1 - 0.5) + sqr(x2 + 0.25) =L= 0.0001;

x1.lo = -2; x1.up = 2;
x2.lo = -2; x2.up = 2;

Model m / all /;

Solve m using CNS;
