#pragma once
// The parameter record of zephos: the toolkit's record followed by the
// program's step switches. One record lives in main for the whole run.

#include <string>

#include "platform/services/hcs_parameters.hpp"
#include "platform/services/search_gap.hpp"

class strategy_parameters : public zeph_hcs::hcs_parameters {
 public:
  bool trace = false;
  int lopt_retries = 5;
  // Local optimization runs on the passes that are multiples of this; 0
  // skips it.
  unsigned lopt_period = 1;
  // Whether "-k" set lopt_period; without it the local optimizer runs where
  // it may pay (see lopt_schedule.hpp).
  bool lopt_every_pass_given = false;
  bool kj = true;
  bool cp1 = true;
  bool hopt1 = true;
  bool lopt = true;
  bool exclbox = true;
  bool cp2 = true;
  bool linrel = true;
  bool cp3 = true;
  bool lp = true;
  // Set and cleared by "+split"/"-split" but consulted by nothing: every
  // pass that reaches the split step splits.
  bool split = true;
  bool mainloop = true;
  bool hopt2 = false;
  bool sbox = false;
  bool report = true;
  bool gamsrep = true;
  // Whether the search of the current file tried the search-box reduction.
  bool sbox_used = false;
  // How the next box is chosen ("-choice"): see box_choice.hpp.
  std::string box_choice = "alternate";
  // The search ends with a message after this many passes ("-passes"); 0
  // lets only the time limit end it.
  unsigned max_passes = 0;
  // Passes of the main loop over the current file.
  unsigned passes = 0;
  // The search ends once the certified enclosure is this narrow.
  zeph_hcs::search_gap gap;
};
