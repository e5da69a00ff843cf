#pragma once
// The strategy toolkit's parameter record. Each program derives its own
// record from it and passes that record to every toolkit call. Fields named
// setting_NN carry the toolkit's tuning values; the toolkit reads them, the
// programs only keep their defaults or reset them after loading.

#include <cstddef>
#include <ctime>
#include <limits>
#include <list>
#include <string>
#include <utility>
#include <vector>

namespace zeph_hcs {

class hcs_parameters {
 public:
  // The box-choice criteria: each a column of the table "search info" and a
  // code telling how it is compared (the lower value wins for every code).
  class _choose_box : public std::list<std::pair<std::string, int>> {
   public:
    using list::list;
  };

  hcs_parameters() : start_time(std::time(nullptr)) {}

  // The 24 step switches at the head of the record, by position 0 to 23.
  static constexpr std::size_t n_toolkit_steps = 24;
  bool& toolkit_step(std::size_t i);
  bool toolkit_step(std::size_t i) const;

  bool setting_01 = false;
  bool setting_02 = false;
  bool setting_03 = false;
  bool setting_04 = false;
  bool setting_05 = false;
  // Progress lines of the box checks.
  bool verbose_checks = false;
  bool setting_07 = false;
  bool setting_08 = false;
  bool setting_09 = false;
  bool setting_10 = false;
  bool setting_11 = false;
  // "STRAT: Choosing new box..." on each box choice.
  bool verbose_box_choice = true;
  bool setting_13 = true;
  bool setting_14 = true;
  bool setting_15 = true;
  bool setting_16 = false;
  bool setting_17 = false;
  bool setting_18 = false;
  bool setting_19 = false;
  bool setting_20 = false;
  bool setting_21 = false;
  bool setting_22 = false;
  bool setting_23 = false;
  bool setting_24 = false;

  double setting_25 = 0.5;
  // Register the work-node comparison hooks on the search graph.
  bool use_hooks = true;
  // "obj diameter" below this makes a box small enough to be a solution box.
  double small_box_threshold = 1e-6;
  _choose_box box_criteria{{"logvol", 15}};
  // Focus moves with kill: remove only the node left (just_this) and let
  // relaxations remove it (relaxation_kills).
  bool focus_just_this = true;
  // Whether the box under work is removed when the focus moves next.
  bool kill_current = false;
  bool focus_relaxation_kills = false;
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
  // Start of the time budget and its length in seconds (0: no limit).
  std::time_t start_time;
  int time_limit = 600;
};

}  // namespace zeph_hcs
