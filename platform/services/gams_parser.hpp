#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/services/gams_ast.hpp"

namespace zeph {
class load_poll;
}

namespace zeph::gams {

// Reads the statements of a scalar problem file into a `problem`; every
// syntax error, unknown name and unsupported construct raises
// api_exception (data error) with "file:line: message". A poll, when
// given, counts each statement and each term of a sum.
problem parse(std::string_view source, const std::string& file, load_poll* poll = nullptr);

// Reads the level assignments (name.L = value;) of a point file: lower-case
// name -> level. Marginals and other attributes are skipped.
std::map<std::string, double> parse_levels(std::string_view source, const std::string& file);

}  // namespace zeph::gams
