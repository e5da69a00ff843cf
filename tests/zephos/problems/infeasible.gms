*  The unit disk and the half plane x1 + x2 >= 3 do not meet.
Variables  x1,x2,objvar;
Equations  e1,e2,e3;
e1..  - (x1 * x2) + objvar =E= 0;
e2..  sqr(x1) + sqr(x2) =L= 1;
e3..  x1 + x2 =G= 3;
x1.lo = -2; x1.up = 2;
x2.lo = -2; x2.up = 2;
Model m / all /;
Solve m using NLP minimizing objvar;
