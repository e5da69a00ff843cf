// Writes a model of n variables of one of the generated families
// (generated_models.hpp) in the GAMS scalar format to standard output.
// Usage: model_writer chain|generated N
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "bench/generated_models.hpp"

int main(int argc, char** argv) {
  long const n = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 0;
  bool const chain = argc == 3 && std::strcmp(argv[1], "chain") == 0;
  bool const generated = argc == 3 && std::strcmp(argv[1], "generated") == 0;
  if (n < 2 || !(chain || generated)) {
    std::cerr << "usage: model_writer chain|generated N   (N >= 2 variables)\n";
    return 2;
  }
  std::string const out = chain ? zeph::bench::chain_model(n) : zeph::bench::generated_model(static_cast<int>(n));
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
