*  Two linear rows whose intersection alone bounds x1: x1 + x2 <= 1 and
*  x1 <= x2 over [0, 1]^2 give x1 <= 0.5, which neither row tells by itself
*  (propagation rests at the whole box); the minimum 0 at x1 = x2.

Variables  x1,x2,objvar;

Equations  e1,e2,e3;

e1..  objvar - sqr(x1 - x2) =E= 0;

e2..  x1 + x2 =L= 1;

e3..  x1 - x2 =L= 0;

x1.lo = 0; x1.up = 1;
x2.lo = 0; x2.up = 1;

Model m / all /;

Solve m using NLP minimizing objvar;
