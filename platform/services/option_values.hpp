#pragma once
// The values of both programs' value options. A value is read in full (no
// trailing text but blanks) and must lie in the range the option knows; any other text
// is refused with one line on the error stream naming the option, and the
// field keeps its value. A value read any other way would silently run
// with a setting the user did not ask for.

#include <cstddef>
#include <string>

namespace zeph_hcs {

// An integer in [lo, hi].
bool read_integer_option(std::string const& option, std::string const& text, long long lo, long long hi,
                         long long& field);

// A finite number >= 0.
bool read_nonnegative_option(std::string const& option, std::string const& text, double& field);

// A time limit in seconds: a number >= 0, fractions included; 0, "inf" or
// one above longest_time_limit means no limit (field 0).
bool read_seconds_option(std::string const& option, std::string const& text, double& field);

// A memory budget in MB: a number >= 0, rounded up to whole MB; 0, "inf" or
// one of 10^15 or more means no budget (field 0).
bool read_megabytes_option(std::string const& option, std::string const& text, std::size_t& field);

// Refuses a word the option does not know; choices lists those it knows
// for the message ("alternate, bound or logvol"). Always false.
bool refuse_word_option(std::string const& option, std::string const& text, std::string const& choices);

}  // namespace zeph_hcs
