* min x log(x) + y subject to x + y = 1, both variables free: log has no
* value for x <= 0, so most boxes of the search reach beyond its domain.
* The minimum 0 lies at x = 1, y = 0.
Variables  objvar,x,y;
Equations  e1,e2;
e1.. objvar =E= x*log(x) + y;
e2.. x + y =E= 1;
Model m / all /;
Solve m using NLP minimizing objvar;
