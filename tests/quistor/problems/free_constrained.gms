Variables x, y, objvar;
Equations obj, c1;
obj.. objvar =E= sqr(x - 1) + sqr(y - 2);
c1.. x + y =L= 1;
Model m / all /;
Solve m using NLP minimizing objvar;
