*  min x  s.t. sqrt(x) =L= 2, x in [-1, 1]: the domain of sqrt ends at the
*  optimum x = 0 (value 0), inside the declared bounds.
Variables  x, objvar;
Equations  e1, e2;
e1..  objvar - x =E= 0;
e2..  sqrt(x) =L= 2;
x.lo = -1; x.up = 1;
Model m / all /;
Solve m using NLP minimizing objvar;
