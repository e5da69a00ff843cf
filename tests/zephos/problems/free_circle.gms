* All variables free: min x + y on the unit circle, -sqrt(2).
Variables  x,y,objvar;
Equations  e1,e2;
e1..  objvar =E= x + y;
e2..  sqr(x) + sqr(y) =E= 1;
Model m / all /;
Solve m using NLP minimizing objvar;
