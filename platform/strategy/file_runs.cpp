/*
 * Turns failures into outcomes and outcomes into one exit status. The wrapper makes a refused file
 * or exhausted memory a failed outcome and calls the release it was given; the loop hands each
 * file to its callback, remembers whether one failed, and stops early on an interrupt.
 */
#include "platform/strategy/file_runs.hpp"

#include <iostream>
#include <new>

#include "api/exceptions.hpp"
#include "platform/services/hcs_interrupt.hpp"
#include "platform/services/problem_session.hpp"

file_outcome guarded_file(std::string const& path, std::function<file_outcome()> const& solve,
                          std::function<void()> const& release) {
  try {
    return solve();
  } catch (zeph::api_exception const& e) {
    std::cerr << "File " << path << ": " << e.type_str() << "-exception caught: " << e.what() << std::endl;
  } catch (std::bad_alloc const&) {
    // Release first: the message itself may need memory.
    release();
    std::cerr << "File " << path << ": out of memory; the file is not solved and has no report" << std::endl;
    return file_outcome::failed;
  }
  release();
  return file_outcome::failed;
}

int run_files(std::vector<std::string> const& files,
              std::function<file_outcome(std::string const&)> const& solve_file) {
  bool failed = false;
  try {
    for (std::size_t k = 0; k < files.size(); ++k) {
      if (zeph_hcs::run_interrupt_signal() != 0) break;
      zeph_hcs::problem_session::set_last_of_run(k + 1 == files.size());
      // The call stands left of the || so that it runs even after an earlier failure.
      failed = solve_file(files[k]) == file_outcome::failed || failed;
    }
    zeph_hcs::problem_session::set_last_of_run(false);
  } catch (char const* text) {
    std::cerr << "FATAL: Exception caught: `" << text << "'!" << std::endl;
    return status_internal;
  } catch (...) {
    std::cerr << "FATAL: Unknown exception caught!" << std::endl;
    return status_internal;
  }
  // An interrupt outranks a failed file: SIGINT, signal 2, answers 130 even when failed is true.
  if (int const sig = zeph_hcs::run_interrupt_signal(); sig != 0) return 128 + sig;
  return failed ? status_file_failed : status_solved;
}
