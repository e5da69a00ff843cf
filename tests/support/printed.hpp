#pragma once
// What writing a value to a stream shows.

#include <sstream>
#include <string>

namespace zeph::testing {

template <class T>
std::string printed(T const& value) {
  std::ostringstream os;
  os << value;
  return os.str();
}

}  // namespace zeph::testing
