* Rows with coefficients 1e8 and 1e-8: a point on the first, found in
* double, breaks it once moved along the second. Minimum -20.9999999 at
* (0.9999999, 10).
Variables  x,y,objvar;
Equations  e1,e2,e3;
e1..  objvar + x + 2*y =E= 0;
e2..  1e8*x + y =L= 1e8;
e3..  x + 1e-8*y =L= 1;
x.lo = 0; x.up = 10;
y.lo = 0; y.up = 10;
Model m / all /;
Solve m using NLP minimizing objvar;
