*  Six variables on [0,1]^6, the objective a sum of four exp(-quadratic) terms:
*  minimum about -3.32237 near (0.20169, 0.150011, 0.476874, 0.275332, 0.311652, 0.6573).
Variables  x1,x2,x3,x4,x5,x6,objvar;
Equations  e1;
e1..  objvar + exp(-(10*sqr(x1 - 0.1312) + 3*sqr(x2 - 0.1696) + 17*sqr(x3 - 0.5569) +
      3.5*sqr(x4 - 0.0124) + 1.7*sqr(x5 - 0.8283) + 8*sqr(x6 - 0.5886))) +
      1.2*exp(-(0.05*sqr(x1 - 0.2329) + 10*sqr(x2 - 0.4135) + 17*sqr(x3 - 0.8307) +
      0.1*sqr(x4 - 0.3736) + 8*sqr(x5 - 0.1004) + 14*sqr(x6 - 0.9991))) + 3*exp(-(3*sqr(x1
      - 0.2348) + 3.5*sqr(x2 - 0.1451) + 1.7*sqr(x3 - 0.3522) + 10*sqr(x4 - 0.2883) +
      17*sqr(x5 - 0.3047) + 8*sqr(x6 - 0.665))) + 3.2*exp(-(17*sqr(x1 - 0.4047) + 8*sqr(x2
      - 0.8828) + 0.05*sqr(x3 - 0.8732) + 10*sqr(x4 - 0.5743) + 0.1*sqr(x5 - 0.1091) +
      14*sqr(x6 - 0.0381))) =E= 0;
x1.lo = 0; x1.up = 1;
x2.lo = 0; x2.up = 1;
x3.lo = 0; x3.up = 1;
x4.lo = 0; x4.up = 1;
x5.lo = 0; x5.up = 1;
x6.lo = 0; x6.up = 1;
Model m / all /;
Solve m using NLP minimizing objvar;
