#include <unistd.h>

#include <csignal>
#include <iostream>

#include "platform/services/hcs_interrupt.hpp"
#include "platform/services/hcs_toolkit.hpp"

namespace zeph_hcs {

namespace {

volatile std::sig_atomic_t interrupted = 0;

struct replaced_budget {
  bool active = false;
  std::time_t start_time = 0;
  int time_limit = 0;
};
replaced_budget saved;
std::string problem_name;

// 1: an interrupt, 2: the alarm.
extern "C" void note_interrupt(int) { interrupted = 1; }
extern "C" void note_alarm(int) {
  if (!interrupted) interrupted = 2;
}

// The alarm only notes that time is up: the search stops at its next step
// and the problem still ends with its reports.
void install_alarm() {
  struct sigaction action {};
  action.sa_handler = note_alarm;
  sigemptyset(&action.sa_mask);
  sigaction(SIGALRM, &action, nullptr);
}

void install(int sig) {
  struct sigaction action {};
  action.sa_handler = note_interrupt;
  sigemptyset(&action.sa_mask);
  // A second interrupt gets the default action: the user can always stop
  // a run that does not end.
  action.sa_flags = SA_RESETHAND;
  sigaction(sig, &action, nullptr);
}

}  // namespace

void hcs_catch_standard_signals(std::string const&, std::string const& base_name) {
  interrupted = 0;
  problem_name = base_name;
  install(SIGINT);
  install(SIGTERM);
}

void hcs_set_alarm(int seconds) {
  install_alarm();
  alarm(seconds > 0 ? static_cast<unsigned>(seconds) : 0U);
}

bool interrupt_noted() { return interrupted != 0; }

void honour_interrupt(hcs_parameters& params) {
  if (!interrupted || saved.active) return;
  std::cerr << (interrupted == 2 ? "Time is up: ending problem " : "Interrupted: ending problem ") << problem_name
            << std::endl;
  saved = {true, params.start_time, params.time_limit};
  params.start_time = 0;
  params.time_limit = 1;
}

void restore_after_interrupt(hcs_parameters& params) {
  if (saved.active) {
    params.start_time = saved.start_time;
    params.time_limit = saved.time_limit;
  }
  saved = {};
  interrupted = 0;
}

}  // namespace zeph_hcs
