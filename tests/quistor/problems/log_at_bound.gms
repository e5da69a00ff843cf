*  log is not finite at the lower bound: the objective has no minimum, its
*  infimum is -infinity as x approaches 0.

Variables  x,objvar;

Equations  e1;

e1..  - (log(x) + x) + objvar =E= 0;

x.lo = 0; x.up = 1;

Model m / all /;

Solve m using NLP minimizing objvar;
