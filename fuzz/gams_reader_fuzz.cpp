// Any byte string given to the problem-file reader either loads or is
// refused with an api_exception; it never crashes, hangs or runs away with
// memory.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "api/exceptions.hpp"
#include "platform/services/gams_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    auto m = zeph::gams::read_model_text(std::string_view(reinterpret_cast<const char*>(data), size),
                                         "fuzz.gms");
    m->topological_order();
  } catch (const zeph::api_exception&) {
  }
  return 0;
}
