*  min 1/(x - 0.3) + sqr(y), x in [0, 1], y in [-1, 1]: unbounded below as
*  x approaches 0.3 from the left; x = 0, y = 0 already gives -10/3.
Variables  x, y, objvar;
Equations  e1;
e1..  objvar - 1/(x - 0.3) - sqr(y) =E= 0;
x.lo = 0; x.up = 1;
y.lo = -1; y.up = 1;
Model m / all /;
Solve m using NLP minimizing objvar;
