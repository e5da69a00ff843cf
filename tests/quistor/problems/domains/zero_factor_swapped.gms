*  min y - z  s.t. sqrt(y - z)*x =E= 0, x, y, z in [-1, 1]: the domain of
*  sqrt asks y >= z, so the optimum is 0 (y = z); the point x = 0,
*  y = -0.9, z = 0.9 would give -1.8 but needs sqrt(-1.8).
Variables  x, y, z, objvar;
Equations  e1, e2;
e1..  objvar - y + z =E= 0;
e2..  sqrt(y - z)*x =E= 0;
x.lo = -1; x.up = 1;
y.lo = -1; y.up = 1;
z.lo = -1; z.up = 1;
Model m / all /;
Solve m using NLP minimizing objvar;
