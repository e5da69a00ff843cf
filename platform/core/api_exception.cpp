#include <string>

#include "api/exceptions.hpp"

namespace zeph {

namespace {

// Names of the failure codes; the program prints them in its per-file error line
// ("File <path>: <name>-exception caught: <message>").
struct code_name {
  api_exception_type code;
  const char* name;
};

constexpr code_name code_names[] = {
    {api_data_error, "data"},
    {api_programming_error, "programming"},
    {api_delta_error, "delta"},
    {api_hook_error, "comparison hook"},
    {api_missing_parameter, "missing parameter"},
    {api_engine_error, "inference engine"},
    {api_not_implemented, "not implemented"},
    {api_strategy_error, "strategy"},
};

}  // namespace

api_exception::~api_exception() = default;

std::string api_exception::type_str() const {
  for (const auto& entry : code_names)
    if (entry.code == code_) return entry.name;
  return "code " + std::to_string(static_cast<int>(code_));
}

}  // namespace zeph
