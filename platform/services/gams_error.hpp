#pragma once

#include <string>

#include "api/exceptions.hpp"

namespace zeph::gams {

// Every complaint about a problem file names the place: "file:line: message".
[[noreturn]] inline void fail(const std::string& file, int line, const std::string& message) {
  throw api_exception(api_data_error, file + ":" + std::to_string(line) + ": " + message);
}

}  // namespace zeph::gams
