// The quistor command line: the toolkit sorts the arguments, this file reads
// the program's switches and value options.

#include <iostream>

#include "platform/services/hcs_toolkit.hpp"
#include "platform/services/option_values.hpp"
#include "quistor/quistor_parse.hpp"

namespace {

// An integer option's value into its field, within the values the option
// knows.
bool read_int(std::string const& option, std::string const& text, int& field, int lo, int hi) {
  long long value = field;
  if (!zeph_hcs::read_integer_option(option, text, lo, hi, value)) return false;
  field = static_cast<int>(value);
  return true;
}

// False for a switch the program does not know.
bool apply_switch(std::string const& s, strategy_parameters& params) {
  if (s == "--") return true;
  bool* flag = nullptr;
  std::string const name = s.substr(1);
  if (name == "grad_hev_prod")
    flag = &params.eval.grad_hev_prod;
  else if (name == "mainloop")
    flag = &params.mainloop;
  else if (name == "solreport")
    flag = &params.solreport;
  else if (name == "locopt")
    flag = &params.strat.locopt;
  else if (name == "linrel")
    flag = &params.strat.linrel;
  if (flag == nullptr) return false;
  *flag = s[0] == '+';
  return true;
}

// False for an option the program does not know or a value it refuses.
bool apply_pair(std::string const& option, std::string const& value, strategy_parameters& params) {
  if (option == "--") return true;
  if (option == "-t") return zeph_hcs::read_seconds_option(option, value, params.strat.time_limit);
  if (option == "-rel_gap" || option == "-relgap")
    return zeph_hcs::read_nonnegative_option(option, value, params.strat.gap.relative);
  if (option == "-abs_gap" || option == "-absgap")
    return zeph_hcs::read_nonnegative_option(option, value, params.strat.gap.absolute);
  if (option == "-cent_form_order") return read_int(option, value, params.eval.ho_cf, 1, 3);
  if (option == "-geval_mode") return read_int(option, value, params.eval.geval_mode, 0, 2);
  if (option == "-heval_mode") return read_int(option, value, params.eval.heval_mode, 0, 1);
  if (option == "-cp") return read_int(option, value, params.strat.cp, 0, 4);
  return false;
}

}  // namespace

void print_usage(std::ostream& out) {
  out << "QUISTOR Version ZEPHOS_VERSION \n** Usage: zeph_quistor "
      << "      [-grad_hev_prod|+grad_hev_prod] [-mainloop|+mainloop]\n"
      << "      [-solreport|+solreport] [-locopt|+locopt]\n"
      << "      [-cent_form_order <order>] [-geval_mode <mode>]\n"
      << "      [-heval_mode <mode>] [-t <seconds>] [-m <MB>] [-cp <cptype>]\n"
      << "      [-rel_gap|-relgap <value>] [-abs_gap|-absgap <value>]\n"
      << "      [--help] [--version]\n"
      << "\n"
      << "The options +/-grad_hev_prod turns on/off improvement of the gradient by the\n"
      << "  forward evaluation of the Hessian-vector product.\n"
      << "The option -cent_form_order <order> sets the order of the centered form evaluations used\n"
      << "  valid values are 1, 2, and 3\n"
      << "The option -geval_mode <mode> chooses between the different gradient evaluation\n"
      << "  modes 0:forward, 1:backward, 2:using the KJ-graph\n"
      << "The option -heval_mode <mode> chooses between the different Hessian evaluation\n"
      << "  modes 0:Hessian-vector products, 1:gradients on the KJ-graph\n"
      << "The option +/-locopt can be used to toggle local optimization.\n"
      << "The option +/-mainloop can be used to toggle the main loop of the strategy.\n"
      << "The option +/-solreport can be used to toggle producing a solution report.\n"
      << "The option -t can be used to set the maximal computation time in seconds.\n"
      << "The option -m can be used to set the memory budget in MB (0: none).\n"
      << "The option -cp can be used to set the behaviour of the constraint propagator.\n"
      << "  valid values are 0 (never) to 4 (every box, to a fixed point)\n"
      << "The options -rel_gap (or -relgap) and -abs_gap (or -absgap) end the search once the\n"
      << "  certified enclosure of the optimum is within the relative gap (default 0.001) or the\n"
      << "  absolute gap (default 1e-07); 0 for both explores every box.\n"
      << "\n"
      << "A value an option does not take is refused, naming the option. --help prints this text,\n"
      << "  --version the version.\n"
      << "The order of the options is not important; only the latest of contradictory options will be considered.\n"
      << "\n";
}

int zeph_quistor_parse(int argc, char** argv, strategy_parameters& params, std::vector<std::string>& files) {
  std::vector<std::string> const value_options{"-cent_form_order", "-geval_mode", "-heval_mode", "-t",
                                               "-cp", "-rel_gap", "-relgap", "-abs_gap", "-absgap"};
  std::vector<std::string> switches;
  zeph_hcs::option_pairs pairs;
  int const r = zeph_hcs::hcs_parse(argc, argv, params, value_options, switches, pairs, files);
  int result = r <= 0 ? r + 1 : r;
  if (r > 0) {
    for (std::string const& s : switches)
      if (!apply_switch(s, params)) result = 0;
    for (auto const& [option, value] : pairs)
      if (!apply_pair(option, value, params)) result = 0;
  }
  if (result != 0 && !files.empty()) return argc - 1;
  print_usage(std::cout);
  return result;
}
