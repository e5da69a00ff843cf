#pragma once
// The generated model families of the scaling benchmarks: an objective
// summing n nonlinear terms and three constraints coupling all variables;
// and the chain, whose objective sums the squared differences of neighbours
// and a small periodic term, every tenth variable starting a nonlinear
// coupling constraint.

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

inline std::string chain_model(long n) {
  std::string out;
  out += "Variables objvar";
  for (long i = 1; i <= n; ++i) out += ",x" + std::to_string(i);
  out += ";\nEquations e0";
  for (long i = 1; i < n; i += 10) out += ",c" + std::to_string(i);
  out += ";\ne0.. objvar - (0";
  for (long i = 1; i < n; ++i)
    out += " + sqr(x" + std::to_string(i) + " - x" + std::to_string(i + 1) + ") + 0.1*sin(x" + std::to_string(i) + ")";
  out += ") =E= 0;\n";
  for (long i = 1; i < n; i += 10)
    out += "c" + std::to_string(i) + ".. sqr(x" + std::to_string(i) + ") + x" + std::to_string(i) + "*x" +
           std::to_string(i + 1) + " =L= 2;\n";
  for (long i = 1; i <= n; ++i) out += "x" + std::to_string(i) + ".lo = -2; x" + std::to_string(i) + ".up = 2;\n";
  out += "Model m / all /;\nSolve m using NLP minimizing objvar;\n";
  return out;
}

// The model's text, made once per size.
inline std::string const& model_text(int n) {
  static std::map<int, std::string> texts;
  auto& t = texts[n];
  if (t.empty()) t = generated_model(n);
  return t;
}

}  // namespace zeph::bench
