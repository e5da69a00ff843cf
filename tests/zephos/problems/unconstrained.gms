*  No constraint but the objective's: minimum 3 at x1 = 1, x2 = -2.
Variables  x1,x2,objvar;
Equations  e1;
e1..  - (sqr(x1 - 1) + sqr(x2 + 2) + 3) + objvar =E= 0;
x1.lo = -5; x1.up = 5;
x2.lo = -5; x2.up = 5;
Model m / all /;
Solve m using NLP minimizing objvar;
