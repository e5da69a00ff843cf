#pragma once
// Scratch files of a bench belong to its process: benches of two builds run
// side by side to be compared, and a file one of them writes or removes
// must not be the other's.

#include <unistd.h>

#include <filesystem>
#include <string>

namespace zeph::bench {

// A path in the temporary directory, stem_PID followed by suffix.
inline std::string scratch_path(std::string const& stem, std::string const& suffix = "") {
  return (std::filesystem::temp_directory_path() / (stem + "_" + std::to_string(getpid()) + suffix)).string();
}

}  // namespace zeph::bench
