*  min x  s.t. arctan(log(x + 1)) =L= 1, x in [-2, 1]: the domain of log
*  ends at x = -1, where the infimum -1 is approached (not attained).
Variables  x, objvar;
Equations  e1, e2;
e1..  objvar - x =E= 0;
e2..  arctan(log(x + 1)) =L= 1;
x.lo = -2; x.up = 1;
Model m / all /;
Solve m using NLP minimizing objvar;
