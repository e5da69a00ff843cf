$title Rastrigin function (hand written)
$offlisting
Scalars A 'amplitude' / 10 /, n / 2 /;
Variables x1, x2, objvar;
Equations obj;
obj.. objvar =e= A*n + sqr(x1) - A*cos(2*pi*x1) + sqr(x2) - A*cos(2*pi*x2);
x1.lo = -5.12; x1.up = 5.12;
x2.lo = -5.12; x2.up = 5.12;
x1.l = 2/3*pi; x2.l = -1;
Model m / all /;
Solve m using nlp minimizing objvar;
