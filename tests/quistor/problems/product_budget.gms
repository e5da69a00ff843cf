*  The greatest product under a linear budget, as a minimization with an
*  inequality: minimum -2 at (2, 1), on the budget line.

Variables  x1,x2,objvar;

Equations  e1,e2;

e1..  x1*x2 + objvar =E= 0;

e2..  x1 + 2*x2 =L= 4;

x1.lo = 0; x1.up = 4;
x2.lo = 0; x2.up = 4;

Model m / all /;

Solve m using NLP minimizing objvar;
