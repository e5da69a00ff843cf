*  A maximization: maximum 0.25 + exp(-1) = 0.6178794412 at (0.5, 1).

Variables  x1,x2,objvar;

Equations  e1;

e1..  - (x1*(1 - x1) + x2*exp(-x2)) + objvar =E= 0;

x1.lo = 0; x1.up = 2;
x2.lo = 0; x2.up = 3;

Model m / all /;

Solve m using NLP maximizing objvar;
