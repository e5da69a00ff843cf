*  min x  s.t. arctan(log(x)) =L= 1, x in [0, 1]: log is undefined at the
*  declared bound x = 0, where the infimum 0 is approached (not attained).
Variables  x, objvar;
Equations  e1, e2;
e1..  objvar - x =E= 0;
e2..  arctan(log(x)) =L= 1;
x.lo = 0; x.up = 1;
Model m / all /;
Solve m using NLP minimizing objvar;
