#include <sys/time.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <iostream>

#include "platform/services/hcs_interrupt.hpp"
#include "platform/services/hcs_toolkit.hpp"
#include "platform/services/retired_problems.hpp"

namespace zeph_hcs {

namespace {

// 1: an interrupt, 2: the alarm; for the current problem.
volatile std::sig_atomic_t interrupted = 0;
// The interrupting signal, for the whole run.
volatile std::sig_atomic_t run_signal = 0;

std::string problem_name;

extern "C" void note_interrupt(int sig) {
  interrupted = 1;
  run_signal = sig;
}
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

void announce(stop_cause cause, hcs_parameters const& params) {
  switch (cause) {
    case stop_cause::time_limit:
      std::cerr << "Time is up";
      break;
    case stop_cause::memory_limit:
      std::cerr << "Memory limit of " << params.memory_budget_mb << " MB reached";
      break;
    default:
      std::cerr << "Interrupted";
  }
  std::cerr << ": ending problem " << problem_name << std::endl;
}

}  // namespace

void hcs_catch_standard_signals(std::string const&, std::string const& base_name) {
  interrupted = 0;
  problem_name = base_name;
  install(SIGINT);
  install(SIGTERM);
}

void hcs_set_alarm(double seconds) {
  install_alarm();
  // A timer to the microsecond: a fraction of a second is honoured as such.
  double const whole = std::floor(std::fmin(seconds, longest_time_limit));
  itimerval timer{};
  if (seconds > 0) {
    timer.it_value.tv_sec = static_cast<time_t>(whole);
    timer.it_value.tv_usec = static_cast<suseconds_t>((std::fmin(seconds, longest_time_limit) - whole) * 1e6);
    if (timer.it_value.tv_sec == 0 && timer.it_value.tv_usec == 0) timer.it_value.tv_usec = 1;
  }
  setitimer(ITIMER_REAL, &timer, nullptr);
}

bool interrupt_noted() { return interrupted != 0; }

stop_cause honour_limits(hcs_parameters& params) {
  if (params.stop != stop_cause::none) return params.stop;
  // The search checks its limits between its steps: the place where the
  // problems before can be freed without delaying a step or a limit.
  free_retired_slice();
  if (interrupted == 1)
    params.stop = stop_cause::interrupt;
  else if (interrupted == 2 || time_is_up(params))
    params.stop = stop_cause::time_limit;
  else if (memory_budget_reached(params))
    params.stop = stop_cause::memory_limit;
  if (params.stop != stop_cause::none) {
    announce(params.stop, params);
    params.spent_start_time = params.start_time;
    params.spent_time_limit = params.time_limit;
    params.start_time = 0;
    params.time_limit = 1;
  }
  return params.stop;
}

void stop_before_search_if_limited(hcs_parameters& params) {
  if (honour_limits(params) != stop_cause::none) throw stopped_before_search{params.stop};
}

stop_cause search_stop(hcs_parameters const& params) {
  if (params.stop != stop_cause::none) return params.stop;
  if (interrupted == 1) return stop_cause::interrupt;
  if (interrupted == 2 || time_is_up(params)) return stop_cause::time_limit;
  return stop_cause::none;
}

void restore_budget(hcs_parameters& params) {
  if (params.stop != stop_cause::none) {
    params.start_time = params.spent_start_time;
    params.time_limit = params.spent_time_limit;
  }
  params.stop = stop_cause::none;
  interrupted = 0;
}

int run_interrupt_signal() { return run_signal; }

}  // namespace zeph_hcs
