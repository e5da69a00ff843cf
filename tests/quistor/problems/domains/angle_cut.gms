*  min arctan2(y, x), x in [-2, -1], y in [-0.5, 0.5]: the box crosses the
*  cut of arctan2, which jumps from -pi to pi there; the infimum -pi is
*  approached from below the axis (not attained).
Variables  x, y, objvar;
Equations  e1;
e1..  objvar - arctan2(y, x) =E= 0;
x.lo = -2; x.up = -1;
y.lo = -0.5; y.up = 0.5;
Model m / all /;
Solve m using NLP minimizing objvar;
