*  Six-hump camel back: two symmetric global minimizers
*  (0.0898420131, -0.7126564030) and (-0.0898420131, 0.7126564030),
*  minimum -1.0316284535.

Variables  x1,x2,objvar;

Equations  e1;

e1..  - (4*sqr(x1) - 2.1*power(x1,4) + power(x1,6)/3 + x1*x2 - 4*sqr(x2) + 4*power(x2,4)) + objvar =E= 0;

x1.lo = -3; x1.up = 3;
x2.lo = -2; x2.up = 2;

Model m / all /;

Solve m using NLP minimizing objvar;
