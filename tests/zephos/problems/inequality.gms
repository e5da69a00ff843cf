*  The nearest point to (2, 1) under x1 + x2 <= 2: minimum 0.5 at (1.5, 0.5).
Variables  x1,x2,objvar;
Equations  e1,e2;
e1..  - (sqr(x1 - 2) + sqr(x2 - 1)) + objvar =E= 0;
e2..  x1 + x2 =L= 2;
x1.lo = -3; x1.up = 3;
x2.lo = -3; x2.up = 3;
Model m / all /;
Solve m using NLP minimizing objvar;
