*  The point of a line nearest the origin: minimum 2 at (1, 1) under the
*  equality x1 + x2 = 2.

Variables  x1,x2,objvar;

Equations  e1,e2;

e1..  - (sqr(x1) + sqr(x2)) + objvar =E= 0;

e2..  x1 + x2 =E= 2;

x1.lo = -3; x1.up = 3;
x2.lo = -3; x2.up = 3;

Model m / all /;

Solve m using NLP minimizing objvar;
