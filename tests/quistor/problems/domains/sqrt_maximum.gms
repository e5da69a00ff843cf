*  max -sqrt(x) - sqr(y - 1), x in [-1, 1], y in [0, 2]: the maximum 0 at
*  x = 0, y = 1, where the domain of sqrt ends inside the declared bounds.
Variables  x, y, objvar;
Equations  e1;
e1..  objvar + sqrt(x) + sqr(y - 1) =E= 0;
x.lo = -1; x.up = 1;
y.lo = 0; y.up = 2;
Model m / all /;
Solve m using NLP maximizing objvar;
