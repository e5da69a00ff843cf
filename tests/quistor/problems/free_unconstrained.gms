Variables x, y, z;
Equations obj;
obj.. z =E= sqr(x - 3) + sqr(y + 2) + 1;
Model m / all /;
Solve m using NLP minimizing z;
