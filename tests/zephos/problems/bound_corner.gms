*  A linear objective: minimum -1 at the corner x1 = 1, x2 = -2 of the bounds.
Variables  x1,x2,objvar;
Equations  e1;
e1..  - (x1 + x2) + objvar =E= 0;
x1.lo = 1; x1.up = 3;
x2.lo = -2; x2.up = 4;
Model m / all /;
Solve m using NLP minimizing objvar;
