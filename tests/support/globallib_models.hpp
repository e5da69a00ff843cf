#pragma once
// The shared GLOBALLib models that come with a known point (NAME.inc beside
// NAME.gms), by name in sorted order.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace zeph::testing {

inline std::filesystem::path globallib_dir() {
  return std::filesystem::path(ZEPH_SHARED_DIR) / "problems/globallib";
}

inline std::vector<std::string> globallib_model_names() {
  namespace fs = std::filesystem;
  std::vector<std::string> names;
  for (auto const& e : fs::directory_iterator(globallib_dir()))
    if (e.path().extension() == ".gms" && fs::exists(fs::path(e.path()).replace_extension(".inc")))
      names.push_back(e.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace zeph::testing
