// The zephos command line and its usage text.

#include <iostream>
#include <limits>
#include <map>

#include "platform/services/hcs_toolkit.hpp"
#include "platform/services/option_values.hpp"
#include "zephos/box_choice.hpp"
#include "zephos/simple_strategy.hpp"

namespace {

using flag = bool strategy_parameters::*;

// The step switches each word names (after its sign).
std::map<std::string, std::vector<flag>> const switch_table = {
    {"kj", {&strategy_parameters::kj}},
    {"cp1", {&strategy_parameters::cp1}},
    {"cp", {&strategy_parameters::cp1, &strategy_parameters::cp2, &strategy_parameters::cp3}},
    {"hopt", {&strategy_parameters::hopt1, &strategy_parameters::hopt2}},
    {"hopt1", {&strategy_parameters::hopt1}},
    {"hopt2", {&strategy_parameters::hopt2}},
    {"lopt", {&strategy_parameters::lopt}},
    {"exclbox", {&strategy_parameters::exclbox}},
    {"cp2", {&strategy_parameters::cp2}},
    {"linrel", {&strategy_parameters::linrel}},
    {"cp3", {&strategy_parameters::cp3}},
    {"lp", {&strategy_parameters::lp}},
    {"split", {&strategy_parameters::split}},
    {"mainloop", {&strategy_parameters::mainloop}},
    {"sbox", {&strategy_parameters::sbox}},
    {"report", {&strategy_parameters::report}},
    {"gamsrep", {&strategy_parameters::gamsrep}},
    {"trace", {&strategy_parameters::trace}},
};

// What "-all" turns off: every step, the main loop and the search-box
// restriction, but not the reports or tracing.
std::vector<flag> const all_steps = {
    &strategy_parameters::kj,     &strategy_parameters::cp1,      &strategy_parameters::hopt1,
    &strategy_parameters::hopt2,  &strategy_parameters::lopt,     &strategy_parameters::exclbox,
    &strategy_parameters::cp2,    &strategy_parameters::linrel,   &strategy_parameters::cp3,
    &strategy_parameters::lp,     &strategy_parameters::split,    &strategy_parameters::mainloop,
    &strategy_parameters::sbox};

// Sets the flags one signed word names and returns false for an unknown word, leaving params as
// they were. Words act in the order they are applied: "-all" then "+lp" leaves lp as the one step
// switched on, while "+lp" then "-all" leaves it off.
bool apply_switch(std::string const& word, strategy_parameters& params) {
  // Tested before the table, which has no "all" entry; "+all" therefore falls through to the
  // lookup and is refused.
  if (word == "-all") {
    for (flag f : all_steps) params.*f = false;
    return true;
  }
  // The word must hold at least its sign, as substr(1) throws on an empty string.
  auto const found = switch_table.find(word.substr(1));
  if (found == switch_table.end()) return false;
  // One word may drive several flags: "+cp" sets cp1, cp2 and cp3 to true, "-cp" sets the three to
  // false. Any first character other than "+" switches off.
  for (flag f : found->second) params.*f = word[0] == '+';
  return true;
}

// False after a message for a value the option refuses.
bool apply_pair(std::string const& option, std::string const& value, strategy_parameters& params) {
  // The value is tried on a throwaway record, so a refused word leaves params untouched. Just the
  // word is kept here; settle_parameters applies it to the real record once for each file it
  // prepares.
  if (option == "-choice") {
    zeph_hcs::hcs_parameters probe;
    if (!apply_box_choice(value, probe))
      return zeph_hcs::refuse_word_option(option, value, "alternate, bound or logvol");
    params.box_choice = value;
    return true;
  }
  // Both spellings write the same field, so whichever is applied last wins.
  if (option == "-relgap" || option == "-rel_gap")
    return zeph_hcs::read_nonnegative_option(option, value, params.gap.relative);
  if (option == "-absgap" || option == "-abs_gap")
    return zeph_hcs::read_nonnegative_option(option, value, params.gap.absolute);
  // -passes and -k count passes.
  long long count = 0;
  // The upper bound is the largest unsigned, so the casts below lose nothing. A refused value
  // returns before either field is written.
  if (!zeph_hcs::read_integer_option(option, value, 0, std::numeric_limits<unsigned>::max(), count)) return false;
  if (option == "-passes") {
    params.max_passes = static_cast<unsigned>(count);
  } else {
    // No name is tested here: of the options processParams asks hcs_parse for, "-k" is the one
    // left. A new paired option needs its own branch above, or it would be taken for a pass count
    // and stored as the period.
    params.lopt_period = static_cast<unsigned>(count);
    // Set for every accepted "-k", including "-k 0", which the usage text defines as never running
    // the optimizer, unlike leaving the option out.
    params.lopt_every_pass_given = true;
  }
  return true;
}

}  // namespace

// Serves both the help answer in zephos_main, which passes it as a callback, and processParams,
// which prints it on standard output. The toolkit supplies the text of the shared options in two
// places. The defaults and limits quoted in the literals are plain text, so a change to one in the
// code must be repeated here.
void print_usage(std::ostream& out) {
  out << "ZEPHOS Version 0.2 ** Usage: zephos [-all] \n"
      << "      [+kj|-kj] [+hull1|-hull1] [+stop] [+lopt|-lopt] [+exclbox|-exclbox]\n"
      << "      [+hopt|-hopt] [+hopt1|-hopt1] [+hopt2|-hopt2] [+sbox|-sbox]\n"
      << "      [+cp|-cp] [+cp2|-cp2] [+cp3|-cp3] [+linrel|-linrel] [+lp|-lp]\n"
      << "      [+split|-split] [+mainloop|-mainloop] [+report|-report]\n"
      << "      [+gamsrep|-gamsrep] -k <iter/loc> [-choice alternate|bound|logvol]\n"
      << "      [-passes <n>]\n"
      << zeph_hcs::hcs_usage_options() << "\n"
      << "      [-relgap|-rel_gap <value>] [-absgap|-abs_gap <value>] [--help] [--version]\n"
      << "** Description:\n"
      << "The strategy consist of a sequence of the following engines calls:\n"
      << "HeurOpt, KJ, CP1, HeurOpt2, Lopt, ExclBox, CP2, LinRel, CP3, LP, Split\n"
      << "\n"
      << "** Command line options:\n"
      << "By default (no command-line option), all the sequence is run\n"
      << "You can set on/off any engine by using the corresponding +/- command-line option\n"
      << "The +cp and -cp options turn on/off CP1, CP2, and CP3.\n"
      << "The +hopt and -hopt options turn on/off HeurOpt and HeurOpt2.\n"
      << "The +sbox and -sbox options turn on/off the search box restriction.\n"
      << "The +trace and -trace options turn on/off the tracepoint facility.\n"
      << "You can use the -all option to turn every engine off, then set just the ones you want to use on.\n"
      << "The option -mainloop turns off the main solution loop and the search.\n"
      << "The option -k <n> runs the local optimizer on every n-th pass (0: never); without it\n"
      << "the local optimizer runs only from boxes that may hold a better point, and after\n"
      << "runs that find no point it waits twice as many passes each time, after runs that end\n"
      << "at a point no better than a known one four times as many (at most 256).\n"
      << "The option -choice picks the next box: alternate (default) the least objective\n"
      << "lower bound and every second time the largest box, bound the least lower bound,\n"
      << "logvol the largest box.\n"
      << "The option -passes <n> ends the search after n passes (default 0: only the time\n"
      << "limit ends it).\n"
      << zeph_hcs::hcs_usage_description()
      << "The options -relgap (or -rel_gap) and -absgap (or -abs_gap) end the search once the certified\n"
      << "enclosure of the optimum is within the relative gap (default 0.001) or the absolute gap\n"
      << "(default 1e-07); 0 for both explores every box.\n"
      << "\tFor instance\n"
      << "\t\t./zephos +hull1 -hull1 toto.dag\n"
      << "\twill be the same as\n"
      << "\t\t./zephos -hull1 toto.dag\n"
      << "The DAG_filename must be the last parameter \n"
      << "A value an option does not take is refused, naming the option. --help prints this text,\n"
      << "--version the version.\n"
      << "\n";
}

// Parses in two stages: hcs_parse sorts the line into switches, pairs and files, then the switches
// are applied, then the pairs. A refused line may leave params partly changed; zephos_main gives
// up on 0 before using them.
int processParams(int argc, char** argv, strategy_parameters& params, std::vector<std::string>& files) {
  std::vector<std::string> switches;
  zeph_hcs::option_pairs pairs;
  int const parsed =
      zeph_hcs::hcs_parse(argc, argv, params, {"-k", "-choice", "-passes", "-relgap", "-rel_gap", "-absgap", "-abs_gap"},
                          switches, pairs, files);
  // A line the toolkit refused has its switches left unread.
  if (parsed <= 0) {
    // With both lists empty the loops below do nothing, so the result derived from parsed stands.
    switches.clear();
    pairs.clear();
  }
  // Shifts the toolkit's code to this function's convention, where 0 means refused: -1 becomes 0,
  // 0 becomes 1, and a positive code stays as it is.
  int result = parsed <= 0 ? parsed + 1 : parsed;
  // A bad word does not end the loop, and neither does a bad pair in the next one, so one run
  // reports every refused value. Nothing later sets result back from 0.
  for (std::string const& word : switches)
    if (!apply_switch(word, params)) result = 0;
  for (auto const& [option, value] : pairs)
    if (!apply_pair(option, value, params)) result = 0;
  // The caller tests the return value against 0 alone. A refused word leads to the usage text even
  // when files were named, and an accepted line without files prints it too but still returns
  // nonzero.
  if (result != 0 && !files.empty()) return argc - 1;
  print_usage(std::cout);
  return result;
}
