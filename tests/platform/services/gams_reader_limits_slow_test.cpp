// Both programs reading a file that never ends: the memory limit ends it as
// it is read, with a report that claims nothing, and what it read is given
// back, so the next file is solved within the same limit.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/run_process.hpp"
#include "tests/zephos/scratch_folder.hpp"

namespace {

using ::testing::HasSubstr;

class ReaderLimits : public zeph_test::scratch_folder {};

TEST_F(ReaderLimits, TheMemoryLimitEndsAFileWithoutEndAndTheNextFileIsSolved) {
  if (!std::filesystem::exists("/dev/zero")) GTEST_SKIP() << "no /dev/zero here";
  std::filesystem::copy_file(ZEPH_SOURCE_DIR "/tests/quistor/problems/corner.gms", "small.gms");
  for (std::string const program : {"quistor", "zephos"}) {
    SCOPED_TRACE(program);
    zeph_test::process_result const r =
        zeph_test::run_process(ZEPH_BINARY_DIR "/" + program + "/" + program, {"-m", "200", "/dev/zero", "small.gms"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("Solution report: /dev/zero\n"
                                 "Search: stopped early (memory limit) before it began; nothing is certified.\n"));
    EXPECT_THAT(r.out, HasSubstr("Solution report: small.gms\nSearch: complete.\n"));
  }
}

}  // namespace
