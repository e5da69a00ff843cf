/*
 * Sorts a command line into parameters, switches, option-value pairs and file names, and answers
 * --help or --version. The toolkit's own two options are read straight into hcs_parameters, while
 * the caller's value options are handed back as text, unchecked. A refused line comes back as -1,
 * and ending the program is left to the caller.
 */
#include <algorithm>
#include <iostream>

#include "platform/services/hcs_toolkit.hpp"
#include "platform/services/option_values.hpp"

namespace zeph_hcs {

namespace {

char const* const time_option = "-t";
char const* const memory_option = "-m";
char const* const zeph_version = "0.2";

// Reads the value of an option the toolkit owns: -t, and -m. False after a
// message for a value the option refuses.
bool read_own_option(std::string const& option, std::string const& value, hcs_parameters& params) {
  // own() lets only two options through to here, so whatever is not -t is read as -m.
  if (option == time_option) return read_seconds_option(option, value, params.time_limit);
  return read_megabytes_option(option, value, params.memory_budget_mb);
}

}  // namespace

std::string hcs_usage_options() { return "      [-t <seconds>] [-m <MB>]"; }

std::string hcs_usage_description() {
  return "The option -t <seconds> sets the time limit of each problem file (0: none; default 600).\n"
         "The option -m <MB> sets the memory budget (0: none; default half the machine's memory).\n";
}

bool hcs_answer_help_or_version(int argc, char** argv, std::string const& program,
                                void (*print_usage)(std::ostream&)) {
  bool help = false, version = false;
  for (int i = 1; i < argc; ++i) {
    // A std::string cannot be built from a null pointer, so a null entry counts as empty.
    std::string const arg = argv[i] ? argv[i] : "";
    help = help || arg == "--help";
    version = version || arg == "--version";
  }
  // Help wins when both are given, whatever their order.
  if (help)
    print_usage(std::cout);
  else if (version)
    std::cout << program << " version " << zeph_version << std::endl;
  return help || version;
}

int hcs_parse(int argc, char** argv, hcs_parameters& params, std::vector<std::string> const& value_options,
              std::vector<std::string>& switches, option_pairs& pairs, std::vector<std::string>& files) {
  // A program that reads -t itself lists it among its value options.
  auto const own = [&](std::string const& arg) {
    return (arg == time_option || arg == memory_option) &&
           std::find(value_options.begin(), value_options.end(), arg) == value_options.end();
  };
  // Counts options and their values alike: -t 5 a gives 3, and the return value is then 4, equal
  // to argc.
  int taken = 0;
  bool refused = false;
  for (int i = 1; i < argc; ++i) {
    std::string const arg = argv[i] ? argv[i] : "";
    ++taken;
    if (own(arg)) {
      if (i + 1 >= argc) {
        std::cerr << "Option " << arg << " needs a value" << std::endl;
        return -1;
      }
      // The next argument is the value whatever it looks like: in -t -m 5, -m goes to -t and 5
      // becomes a file. A refused value does not end the loop.
      if (!read_own_option(arg, argv[++i], params)) refused = true;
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
      // A lone - or + and an empty argument land here too.
      files.push_back(arg);
    }
  }
  // Positive even without arguments: an accepted line is never answered 0.
  return refused ? -1 : taken + 1;
}

}  // namespace zeph_hcs
