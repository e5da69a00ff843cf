*  No objective: the two solutions ((1 +- sqrt(7))/4, (-1 +- sqrt(7))/4) of
*  a circle and a line.

Variables  x1,x2;

Equations  e1,e2;

e1..  sqr(x1) + sqr(x2) =E= 1;
e2..  x1 - x2 =E= 0.5;

x1.lo = -2; x1.up = 2;
x2.lo = -2; x2.up = 2;

Model m / all /;

Solve m using CNS;
