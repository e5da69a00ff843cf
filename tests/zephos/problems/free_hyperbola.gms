* All variables free: min x^2 + y^2 on the hyperbola x*y = 1, 2 at (1, 1)
* and (-1, -1).
Variables  x,y,objvar;
Equations  e1,e2;
e1..  objvar =E= sqr(x) + sqr(y);
e2..  x*y =E= 1;
Model m / all /;
Solve m using NLP minimizing objvar;
