// Writes a generated chain model of n variables in the GAMS scalar format to
// standard output: the objective sums the squared differences of neighbours
// and a small periodic term; every tenth variable starts a nonlinear coupling
// constraint. Usage: chain_model N
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
  const long n = argc == 2 ? std::strtol(argv[1], nullptr, 10) : 0;
  if (n < 2) {
    std::cerr << "usage: chain_model N   (N >= 2 variables)\n";
    return 2;
  }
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
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
