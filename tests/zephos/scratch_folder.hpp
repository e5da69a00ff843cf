#pragma once
// Runs a test in a fresh folder of its own, where zephos writes its report
// files, and removes it afterwards.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace zeph_test {

class scratch_folder : public ::testing::Test {
 protected:
  scratch_folder() : saved_(std::filesystem::current_path()) {
    scratch_ = std::filesystem::temp_directory_path() /
               ("zephos_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(scratch_);
    std::filesystem::current_path(scratch_);
  }
  ~scratch_folder() override {
    std::filesystem::current_path(saved_);
    std::filesystem::remove_all(scratch_);
  }

  static std::string read(std::string const& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::filesystem::path saved_, scratch_;
};

}  // namespace zeph_test
