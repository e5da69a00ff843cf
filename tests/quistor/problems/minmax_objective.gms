*  min and max, which the forward gradient and the Hessian sweep refuse.
*  Minimum 0 at (0, 0.5), inside the box, where no gradient vanishes.

Variables  x1,x2,objvar;

Equations  e1;

e1..  - (max(x1, -x1) + min(sqr(x2 - 0.5), 1)) + objvar =E= 0;

x1.lo = -1; x1.up = 1;
x2.lo = -1; x2.up = 1;

Model m / all /;

Solve m using NLP minimizing objvar;
