#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>

#include "platform/services/hcs_toolkit.hpp"
#include "platform/services/run_limits.hpp"

namespace zeph_hcs {

namespace {

char const* const time_option = "-t";
char const* const memory_option = "-m";

// The whole text as one number ("inf" included); false for anything else.
bool read_number(std::string const& text, double& value) {
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return !text.empty() && end == text.c_str() + text.size();
}

// The time limit's text as a number of seconds (fractions included; a huge
// one means no limit); anything else keeps the limit as it was, with a
// warning.
void read_time_limit(std::string const& text, hcs_parameters& params) {
  double seconds = 0.0;
  if (!read_number(text, seconds) || !time_limit_value(seconds, params.time_limit))
    std::cerr << "Option -t: '" << text << "' is not a number of seconds; the time limit stays "
              << params.time_limit << std::endl;
}

// The memory budget's text as a number of MB (0: none; a huge one means
// none); anything else keeps the budget as it was, with a warning.
void read_memory_budget(std::string const& text, hcs_parameters& params) {
  double mb = 0.0;
  if (read_number(text, mb) && mb >= 0.0)
    params.memory_budget_mb = mb >= 1e15 ? 0 : static_cast<std::size_t>(std::ceil(mb));
  else
    std::cerr << "Option -m: '" << text << "' is not a number of MB; the memory budget stays "
              << params.memory_budget_mb << std::endl;
}

// Reads the value of an option the toolkit owns: -t, and -m.
void read_own_option(std::string const& option, std::string const& value, hcs_parameters& params) {
  if (option == time_option)
    read_time_limit(value, params);
  else
    read_memory_budget(value, params);
}

}  // namespace

std::string hcs_usage_options() { return "      [-t <seconds>]"; }

std::string hcs_usage_description() {
  return "The option -t <seconds> sets the time limit of each problem file (0: none; default 600).\n";
}

int hcs_parse(int argc, char** argv, hcs_parameters& params, std::vector<std::string> const& value_options,
              std::vector<std::string>& switches, option_pairs& pairs, std::vector<std::string>& files) {
  // A program that reads -t itself lists it among its value options.
  auto const own = [&](std::string const& arg) {
    return (arg == time_option || arg == memory_option) &&
           std::find(value_options.begin(), value_options.end(), arg) == value_options.end();
  };
  int taken = 0;
  for (int i = 1; i < argc; ++i) {
    std::string const arg = argv[i] ? argv[i] : "";
    ++taken;
    if (own(arg)) {
      if (i + 1 >= argc) {
        std::cerr << "Option " << arg << " needs a value" << std::endl;
        return -1;
      }
      read_own_option(arg, argv[++i], params);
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
