/*
 * Parses option texts into numbers and checks their ranges. The readers convert with strtod or
 * strtoll and require that only blanks follow the number. A failed check goes through refuse,
 * which prints the reason and returns false, so that callers can return its result directly.
 */
#include "platform/services/option_values.hpp"

#include <cerrno>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <iostream>

#include "platform/services/run_limits.hpp"

namespace zeph_hcs {

namespace {

// Whether nothing but blanks follows the number that ended at end.
bool only_blanks(char const* end) {
  while (std::isspace(static_cast<unsigned char>(*end))) ++end;
  return *end == '\0';
}

// The whole text as one number ("inf" included, blanks around it skipped;
// one too large for a double is infinite); false for an empty text or
// trailing text.
bool whole_number(std::string const& text, double& value) {
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  // Without a number strtod leaves end at the start of the text, so "abc" fails here; "12 "
  // passes, "12x" does not.
  return end != text.c_str() && only_blanks(end);
}

bool refuse(std::string const& option, std::string const& text, std::string const& wanted) {
  std::cerr << "Option " << option << " needs " << wanted << ", not \"" << text << "\"" << std::endl;
  return false;
}

}  // namespace

bool read_integer_option(std::string const& option, std::string const& text, long long lo, long long hi,
                         long long& field) {
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so an earlier ERANGE would
  // refuse a good value.
  errno = 0;
  long long const value = std::strtoll(text.c_str(), &end, 10);
  if (end == text.c_str() || !only_blanks(end) || errno == ERANGE || value < lo || value > hi)
    return refuse(option, text, "an integer from " + std::to_string(lo) + " to " + std::to_string(hi));
  field = value;
  return true;
}

bool read_nonnegative_option(std::string const& option, std::string const& text, double& field) {
  double value = 0.0;
  if (!whole_number(text, value) || !std::isfinite(value) || !(value >= 0.0))
    return refuse(option, text, "a number >= 0");
  field = value;
  return true;
}

bool read_seconds_option(std::string const& option, std::string const& text, double& field) {
  double value = 0.0;
  if (!whole_number(text, value) || !time_limit_value(value, field))
    return refuse(option, text, "a number of seconds >= 0 (0 or inf: no limit)");
  return true;
}

bool read_megabytes_option(std::string const& option, std::string const& text, std::size_t& field) {
  double value = 0.0;
  // strtod also reads "nan"; the negated comparison refuses it, where value < 0.0 would let it
  // through.
  if (!whole_number(text, value) || !(value >= 0.0))
    return refuse(option, text, "a number of MB >= 0 (0 or inf: no budget)");
  // Large values and infinity are caught before the cast, which is undefined for a double out of
  // range. Rounding up turns 0.2 into 1, not into 0, which would mean no budget.
  field = value >= 1e15 ? 0 : static_cast<std::size_t>(std::ceil(value));
  return true;
}

bool refuse_word_option(std::string const& option, std::string const& text, std::string const& choices) {
  return refuse(option, text, choices);
}

}  // namespace zeph_hcs
