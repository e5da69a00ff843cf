// Writes a generated chain model of n variables (generated_models.hpp) in
// the GAMS scalar format to standard output. Usage: chain_model N
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "bench/generated_models.hpp"

int main(int argc, char** argv) {
  const long n = argc == 2 ? std::strtol(argv[1], nullptr, 10) : 0;
  if (n < 2) {
    std::cerr << "usage: chain_model N   (N >= 2 variables)\n";
    return 2;
  }
  std::string const out = zeph::bench::chain_model(n);
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
