*  min x + y  s.t. x**y =L= 4, x in [-1, 2], y in [1.5, 2]: x**y is
*  exp(y log x), defined for x >= 0 only; the optimum 1.5 lies at x = 0,
*  y = 1.5, where the domain ends inside the declared bounds.
Variables  x, y, objvar;
Equations  e1, e2;
e1..  objvar - x - y =E= 0;
e2..  x**y =L= 4;
x.lo = -1; x.up = 2;
y.lo = 1.5; y.up = 2;
Model m / all /;
Solve m using NLP minimizing objvar;
