#pragma once
// The shared GLOBALLib models by name in sorted order, and what a test that
// needs them does where they are absent (a fresh clone has no ../shared
// beside it): it skips and says why.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace zeph::testing {

inline std::filesystem::path globallib_dir() {
  return std::filesystem::path(ZEPH_SHARED_DIR) / "problems/globallib";
}

inline bool globallib_present() { return std::filesystem::is_directory(globallib_dir()); }

inline std::string globallib_absence() {
  return "needs the shared GLOBALLib models, and " + globallib_dir().string() + " is absent";
}

// The one name a parameterized test gets where the models are absent: it
// then shows as one skipped test. A suite instantiated with no names at all
// would count as a failure, and reading the missing folder at start-up
// would end the test program before it lists a test.
inline constexpr char absent_model[] = "globallib_absent";

// The models with a known point (NAME.inc beside NAME.gms), or every model.
inline std::vector<std::string> globallib_model_names(bool with_known_point = true) {
  namespace fs = std::filesystem;
  if (!globallib_present()) return {absent_model};
  std::vector<std::string> names;
  for (auto const& e : fs::directory_iterator(globallib_dir()))
    if (e.path().extension() == ".gms" && (!with_known_point || fs::exists(fs::path(e.path()).replace_extension(".inc"))))
      names.push_back(e.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace zeph::testing

// Ends the current test as skipped where the shared models are absent.
#define ZEPH_SKIP_WITHOUT_GLOBALLIB()                                                                   \
  do {                                                                                                  \
    if (!::zeph::testing::globallib_present()) GTEST_SKIP() << ::zeph::testing::globallib_absence(); \
  } while (0)
