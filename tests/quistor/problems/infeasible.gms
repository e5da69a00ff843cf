*  No point of the box meets the constraint.

Variables  x1,x2,objvar;

Equations  e1,e2;

e1..  - (sqr(x1) + x2) + objvar =E= 0;

e2..  sqr(x1) + sqr(x2) =G= 3;

x1.lo = 0; x1.up = 1;
x2.lo = 0; x2.up = 1;

Model m / all /;

Solve m using NLP minimizing objvar;
