Variables x, y, z;
Equations obj, c1;
obj.. z =E= sqr(x) + sqr(y);
c1.. z =G= x + 2*y - 10;
Model m / all /;
Solve m using NLP minimizing z;
