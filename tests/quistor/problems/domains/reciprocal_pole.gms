*  min 1/x, x in [-1, 1]: unbounded below as x approaches 0 from the left;
*  x = -1 gives -1.
Variables  x, objvar;
Equations  e1;
e1..  objvar - 1/x =E= 0;
x.lo = -1; x.up = 1;
Model m / all /;
Solve m using NLP minimizing objvar;
