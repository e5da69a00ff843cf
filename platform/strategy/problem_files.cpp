/*
 * Cuts a path down to its bare file name and puts the floating-point unit into a known state.
 */
#include "platform/strategy/problem_files.hpp"

#include <cfenv>

#if defined(__i386__)
#include <fpu_control.h>
#endif

std::string problem_base_name(std::string const& path) {
  std::size_t const slash = path.rfind('/');
  std::size_t const from = slash == std::string::npos ? 0 : slash + 1;
  std::size_t const dot = path.rfind('.');
  // For "a.b/c" the dot lies before from, so the name is "c"; "d/x.tar.gz" gives "x.tar".
  std::size_t const to = dot != std::string::npos && dot >= from ? dot : path.size();
  return path.substr(from, to - from);
}

void reset_floating_point() {
#if defined(__i386__)
  fpu_control_t const word = 0x27F;
  _FPU_SETCW(word);
#endif
  std::feclearexcept(FE_ALL_EXCEPT);
  std::fesetround(FE_TONEAREST);
}
