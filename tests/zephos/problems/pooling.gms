* A pooling problem (bilinear quality balance at the pool): minimum -400
* at b = 100, py = 100, c = cy = 100, q = 1.
Variables  a,b,c,px,py,cx,cy,q,objvar;
Positive Variables a,b,c,px,py,cx,cy;
Equations  e0,e1,e2,e3,e4,e5,e6,e7;
e0..  objvar =E= 6*a + 16*b + 10*c - 9*(px + cx) - 15*(py + cy);
e1..  a + b - px - py =E= 0;
e2..  q*px + q*py - 3*a - b =E= 0;
e3..  c - cx - cy =E= 0;
e4..  q*px + 2*cx - 2.5*(px + cx) =L= 0;
e5..  q*py + 2*cy - 1.5*(py + cy) =L= 0;
e6..  px + cx =L= 100;
e7..  py + cy =L= 200;
a.up = 300; b.up = 300; c.up = 300;
px.up = 100; py.up = 200; cx.up = 100; cy.up = 200;
q.lo = 1; q.up = 3;
Model m / all /;
Solve m using NLP minimizing objvar;
