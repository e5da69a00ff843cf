*  exp(1000 x) overflows over most of the box: the minimum -exp(1000)
*  at x = 1 lies below every double.

Variables  x,objvar;

Equations  e1;

e1..  - (-exp(1000*x)) + objvar =E= 0;

x.lo = -1; x.up = 1;

Model m / all /;

Solve m using NLP minimizing objvar;
