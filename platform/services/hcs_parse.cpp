#include <algorithm>
#include <iostream>

#include "platform/services/hcs_toolkit.hpp"

namespace zeph_hcs {

int hcs_parse(int argc, char** argv, hcs_parameters&, std::vector<std::string> const& value_options,
              std::vector<std::string>& switches, option_pairs& pairs, std::vector<std::string>& files) {
  int taken = 0;
  for (int i = 1; i < argc; ++i) {
    std::string const arg = argv[i] ? argv[i] : "";
    ++taken;
    if (std::find(value_options.begin(), value_options.end(), arg) != value_options.end()) {
      if (i + 1 >= argc) {
        std::cerr << "Option " << arg << " needs a value" << std::endl;
        return -1;
      }
      pairs.emplace_back(arg, argv[++i]);
      ++taken;
    } else if (arg.size() > 1 && (arg[0] == '-' || arg[0] == '+')) {
      switches.push_back(arg);
    } else {
      files.push_back(arg);
    }
  }
  // Positive even without arguments: an accepted line is never answered 0.
  return taken + 1;
}

}  // namespace zeph_hcs
