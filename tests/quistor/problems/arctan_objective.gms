*  arctan, read as the two-argument kind, which the forward gradient refuses.
*  Minimum -pi/4 at (-1, 0.5).

Variables  x1,x2,objvar;

Equations  e1;

e1..  - (arctan(x1) + sqr(x2 - 0.5)) + objvar =E= 0;

x1.lo = -1; x1.up = 1;
x2.lo = -1; x2.up = 1;

Model m / all /;

Solve m using NLP minimizing objvar;
