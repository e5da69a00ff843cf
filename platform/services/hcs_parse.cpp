#include <algorithm>
#include <iostream>
#include <sstream>

#include "platform/services/hcs_toolkit.hpp"

namespace zeph_hcs {

namespace {

char const* const time_option = "-t";

// The time limit's text as a count of seconds; anything else keeps the
// limit as it was, with a warning.
void read_time_limit(std::string const& text, hcs_parameters& params) {
  std::istringstream in(text);
  int seconds = 0;
  if (in >> seconds && seconds >= 0 && in.eof())
    params.time_limit = seconds;
  else
    std::cerr << "Option -t: '" << text << "' is not a number of seconds; the time limit stays "
              << params.time_limit << std::endl;
}

}  // namespace

std::string hcs_usage_options() { return "      [-t <seconds>]"; }

std::string hcs_usage_description() {
  return "The option -t <seconds> sets the time limit of each problem file (0: none; default 600).\n";
}

int hcs_parse(int argc, char** argv, hcs_parameters& params, std::vector<std::string> const& value_options,
              std::vector<std::string>& switches, option_pairs& pairs, std::vector<std::string>& files) {
  bool const own_time = std::find(value_options.begin(), value_options.end(), time_option) == value_options.end();
  int taken = 0;
  for (int i = 1; i < argc; ++i) {
    std::string const arg = argv[i] ? argv[i] : "";
    ++taken;
    if (own_time && arg == time_option) {
      if (i + 1 >= argc) {
        std::cerr << "Option " << arg << " needs a value" << std::endl;
        return -1;
      }
      read_time_limit(argv[++i], params);
      taken += 1;
    } else if (std::find(value_options.begin(), value_options.end(), arg) != value_options.end()) {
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
