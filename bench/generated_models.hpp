#pragma once
// The generated model family of the scaling benchmarks: an objective
// summing n nonlinear terms and three constraints coupling all variables.

#include <map>
#include <sstream>
#include <string>

namespace zeph::bench {

inline std::string generated_model(int n) {
  std::ostringstream s;
  s << "Variables objvar";
  for (int i = 1; i <= n; ++i) s << ",x" << i;
  s << ";\nEquations e0,e1,e2,e3;\ne0.. objvar - (0";
  for (int i = 1; i <= n; ++i) {
    if (i % 2)
      s << " + sqr(x" << i << " - " << (i % 11) / 10.0 << ") + exp(0.1*x" << i << ")*x" << i;
    else
      s << " + sqr(x" << i << ") + sin(x" << i << ")";
  }
  s << ") =E= 0;\ne1.. 0";
  for (int i = 1; i <= n; ++i) s << " + x" << i;
  s << " =L= " << n / 2 << ";\ne2.. 0";
  for (int i = 1; i <= n; ++i) s << " + " << 1 + i % 3 << "*sqr(x" << i << ")";
  s << " =L= " << 3 * n << ";\ne3.. 0";
  for (int i = 1; i < n; ++i) s << " + x" << i << "*x" << i + 1;
  s << " =G= " << -n << ";\n";
  for (int i = 1; i <= n; ++i) s << "x" << i << ".lo = -2; x" << i << ".up = 2;\n";
  s << "Model m / all /;\nSolve m using NLP minimizing objvar;\n";
  return s.str();
}

// The model's text, made once per size.
inline std::string const& model_text(int n) {
  static std::map<int, std::string> texts;
  auto& t = texts[n];
  if (t.empty()) t = generated_model(n);
  return t;
}

}  // namespace zeph::bench
