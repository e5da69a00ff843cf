* A minimax model: min t with t >= |x^2 - 2| and t >= |y - x|; t is free.
* Minimum 0 at x = y = sqrt(2).
Variables  x,y,t,objvar;
Equations  e1,e2,e3,e4,e5;
e1..  - t + objvar =E= 0;
e2..  sqr(x) - 2 - t =L= 0;
e3..  - sqr(x) + 2 - t =L= 0;
e4..  y - x - t =L= 0;
e5..  x - y - t =L= 0;
x.lo = 0; x.up = 3;
y.lo = 0; y.up = 3;
Model m / all /;
Solve m using NLP minimizing objvar;
