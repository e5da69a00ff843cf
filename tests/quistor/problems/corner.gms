*  Increasing in both variables: minimum 2 at the corner (1, 0) of the box.

Variables  x1,x2,objvar;

Equations  e1;

e1..  - (x1 + exp(x2)) + objvar =E= 0;

x1.lo = 1; x1.up = 3;
x2.lo = 0; x2.up = 2;

Model m / all /;

Solve m using NLP minimizing objvar;
