*  Free variables, x*y = 1 and x/y = 4: the solutions (2, 0.5) and (-2, -0.5),
*  the minimum of x is -2. At the box point of free variables (0) the
*  quotient has no value and the product no slope; the levels lead a local
*  solver to a solution.

Variables x, y, objvar;

Equations f, g1, g2;

f..  objvar =E= x;
g1.. x*y =E= 1;
g2.. x/y =E= 4;

x.l = 1; y.l = 1;

Model m / all /;

Solve m using NLP minimizing objvar;
