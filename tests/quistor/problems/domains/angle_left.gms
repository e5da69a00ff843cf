*  min x + y  s.t. arctan2(y, x) =G= 2.5, x in [-1, 1], y in [0, 1]: the
*  feasible angles lie in the left half plane, where arctan2 differs from
*  arctan(y/x) by pi; the optimum -1 at x = -1, y = 0 (angle pi).
Variables  x, y, objvar;
Equations  e1, e2;
e1..  objvar - x - y =E= 0;
e2..  arctan2(y, x) =G= 2.5;
x.lo = -1; x.up = 1;
y.lo = 0; y.up = 1;
Model m / all /;
Solve m using NLP minimizing objvar;
