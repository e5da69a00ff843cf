* min x on the unit circle above the line x + y = 1.4: 0.6 at (0.6, 0.8),
* where the inequality is active.
Variables  x,y,objvar;
Equations  e1,e2,e3;
e1..  - x + objvar =E= 0;
e2..  sqr(x) + sqr(y) =E= 1;
e3..  x + y =G= 1.4;
x.lo = -2; x.up = 2;
y.lo = -2; y.up = 2;
Model m / all /;
Solve m using NLP minimizing objvar;
