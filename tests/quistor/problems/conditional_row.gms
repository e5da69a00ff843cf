Variables x, y, z;
Equations e1, e2;
e1.. z =E= sqr(x - 1) + sqr(y - 2);
e2.. ifThen(rel_le(x, 0.5), x + y, 2*x + y) =L= 2;
x.lo = -3; x.up = 3; y.lo = -3; y.up = 3;
Model m / all /;
Solve m using NLP minimizing z;
