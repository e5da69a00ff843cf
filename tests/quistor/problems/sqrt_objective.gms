*  A non-integer power, which the forward gradient refuses.
*  Minimum 0.5 at (0.25, 0.5), on a bound.

Variables  x1,x2,objvar;

Equations  e1;

e1..  - (x1**0.5 + sqr(x2 - 0.5)) + objvar =E= 0;

x1.lo = 0.25; x1.up = 4;
x2.lo = -1; x2.up = 1;

Model m / all /;

Solve m using NLP minimizing objvar;
