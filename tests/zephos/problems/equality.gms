*  The nearest point to the origin on x1 + 2*x2 = 5: minimum 5 at (1, 2).
Variables  x1,x2,objvar;
Equations  e1,e2;
e1..  - (sqr(x1) + sqr(x2)) + objvar =E= 0;
e2..  x1 + 2*x2 =E= 5;
x1.lo = -5; x1.up = 5;
x2.lo = -5; x2.up = 5;
Model m / all /;
Solve m using NLP minimizing objvar;
