#pragma once
// The strategy toolkit's parameter record. Each program derives its own
// record from it and passes that record to every toolkit call. Fields named
// setting_NN carry the toolkit's tuning values; the toolkit reads them, the
// programs only keep their defaults or reset them after loading. Both
// programs' names for the same fields are given: the step switches by
// position and by setting_NN, the focus flags and the four hcs modes by
// their field and by an accessor.

#include <chrono>
#include <cstddef>
#include <ctime>
#include <limits>
#include <list>
#include <string>
#include <utility>
#include <vector>

namespace zeph_hcs {

// Why a search ended before it ran out of boxes; none while it runs. The
// pass limit is zephos's -passes.
enum class stop_cause { none, time_limit, memory_limit, interrupt, pass_limit };

class hcs_parameters {
 public:
  // The box-choice criteria: each a column of the table "search info" and a
  // code telling how it is compared (the lower value wins for every code).
  class _choose_box : public std::list<std::pair<std::string, int>> {
   public:
    using list::list;
  };

  // Positions of the 24 step switches in toolkit_steps, numbered from 0. The
  // same switches go by the names setting_01 .. setting_24 counted from 1, so
  // setting_NN is toolkit_steps[NN - 1]; two of them have a known role.
  enum step_switch : std::size_t {
    setting_01, setting_02, setting_03, setting_04, setting_05,
    verbose_checks,  // setting_06: progress lines of the box checks
    setting_07, setting_08, setting_09, setting_10, setting_11,
    verbose_box_choice,  // setting_12: "STRAT: Choosing new box..." on each box choice
    setting_13, setting_14, setting_15, setting_16, setting_17, setting_18,
    setting_19, setting_20, setting_21, setting_22, setting_23, setting_24,
    n_toolkit_steps
  };

  hcs_parameters();

  // The step switches; positions 11 to 14 are on by default.
  bool toolkit_steps[n_toolkit_steps];

  double setting_25 = 0.5;
  // Register the work-node comparison hooks on the search graph.
  bool use_hooks = true;
  // "obj diameter" below this makes a box small enough to be a solution box.
  double small_box_threshold = 1e-6;
  _choose_box box_criteria{{"logvol", 15}};
  // Every alternate_every-th box choice (counted in box_choices) ranks the
  // leaves by alternate_criteria instead; 0 never does. A search that takes
  // the largest box most of the time still raises its global lower bound
  // when the box holding the least lower bound gets its turn.
  _choose_box alternate_criteria;
  unsigned alternate_every = 0;
  unsigned long box_choices = 0;
  // Focus moves with kill: remove only the node left (just_this) and let
  // relaxations remove it (relaxation_kills).
  bool just_this = true;
  // Whether the box under work is removed when the focus moves next.
  bool kill_current = false;
  bool relaxation_kills = false;
  int setting_32 = 1;
  int setting_33 = 0;
  bool setting_34 = false;
  bool setting_35 = false;
  bool setting_36 = false;
  int setting_37 = 0;
  bool setting_38 = false;
  bool setting_39 = false;
  bool setting_40 = true;
  bool setting_41 = false;
  bool setting_42 = false;
  bool setting_43 = false;
  bool setting_44 = false;
  bool setting_45 = true;
  bool setting_46 = true;
  int setting_47 = 20;
  bool setting_48 = false;
  // Cleared by a program before it asks for the Karush-John system.
  bool setting_49 = true;
  int setting_50 = 1;
  bool setting_51 = false;
  int setting_52 = 50;
  bool setting_53 = true;
  int hcs_mode_a = 2;
  int hcs_mode_b = 0;
  int hcs_count_c = 1;
  int setting_57 = 500;
  // The local optimizer set-up: the set-ups a chooser must not recommend
  // (by index, 9 entries), its weights of speed and of objective quality
  // beside success, and a set-up fixed for every problem (1 Ipopt with exact
  // second derivatives, 2 with a limited-memory Hessian; 0 lets the chooser
  // decide).
  std::vector<bool> setting_58 = std::vector<bool>(9, false);
  double setting_59 = 1.0;
  double setting_60 = 1.0;
  int setting_61 = 0;
  int setting_62 = 2;
  int hcs_mode_d = 3;
  int setting_64 = 4;
  bool setting_65 = true;
  double setting_66 = 1e-6;
  double setting_67 = 1e-6;
  bool setting_68 = true;
  // Best objective value found so far (the model's minimization sense).
  double best_value = std::numeric_limits<double>::infinity();
  int setting_70 = 0;
  bool setting_71 = true;
  double setting_72 = 1000.0;
  double setting_73 = 1000.0;
  double setting_74 = 10.0;
  double setting_75 = 10.0;
  double setting_76 = 1e-4;
  int setting_77 = 32;
  int setting_78 = 100;
  int setting_79 = 6;
  bool setting_80 = true;
  double setting_81 = 1.0;
  double setting_82 = 1e-8;
  double setting_83 = 1e-8;
  int setting_84 = 0;
  bool setting_85 = false;
  bool setting_86 = true;
  int setting_87 = 20;
  int setting_88 = 100;
  int setting_89 = 3;
  // Start of the time budget and its length in seconds, fractions included
  // (0: no limit); clock_start is the same start on the steady clock, which
  // measures the fraction.
  std::time_t start_time;
  std::chrono::steady_clock::time_point clock_start;
  double time_limit = 600;
  // The resident memory, in MB, at which the search stops as it does at the
  // time limit (0: no budget). The default is half of the machine's memory.
  std::size_t memory_budget_mb;
  // The limit that stops the current problem's search, once decided, and
  // the time budget the decision spent so that every time check fires (the
  // problem's clean-up gives it back).
  stop_cause stop = stop_cause::none;
  std::time_t spent_start_time = 0;
  double spent_time_limit = 0;
  // How the splitter cuts a box: 0 bisects the widest variable hardvars
  // flagged; k (1 to 16) takes one multisplit over the k best variables of
  // the hard-variables engine's "split" (2^k children), and bisects as with 0
  // when that engine is absent or offers no cut of original variables. The
  // default 1 (the engine's best variable) solved the shared problems a few
  // per cent faster than 0, 2 or 3.
  unsigned multisplit_variables = 1;

  // The same fields under the names the quistor strategy uses for them.
  bool& focus_just_this() { return just_this; }
  bool focus_just_this() const { return just_this; }
  bool& focus_relaxation_kills() { return relaxation_kills; }
  bool focus_relaxation_kills() const { return relaxation_kills; }
  int& setting_54() { return hcs_mode_a; }
  int& setting_55() { return hcs_mode_b; }
  int& setting_56() { return hcs_count_c; }
  int& setting_63() { return hcs_mode_d; }
};

}  // namespace zeph_hcs
