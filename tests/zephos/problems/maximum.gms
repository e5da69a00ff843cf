*  A concave objective: maximum 5 at x1 = 1, x2 = 2.
Variables  x1,x2,objvar;
Equations  e1;
e1..  - (5 - sqr(x1 - 1) - sqr(x2 - 2)) + objvar =E= 0;
x1.lo = -4; x1.up = 4;
x2.lo = -4; x2.up = 4;
Model m / all /;
Solve m using NLP maximizing objvar;
