// The tests' temporary folder: a fresh one each time, gone with all it holds when its test is done,
// and a folder that cannot be made stops the test with the reason instead of handing out a path to
// nowhere.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "temp_dir.h"

namespace fs = std::filesystem;
using duz::test::TempDir;

namespace {

TEST(TempDir, FreshFolderGoesWithAllItHolds) {
  fs::path made;
  {
    const TempDir a("tempdir"), b("tempdir");
    made = a.path();
    EXPECT_NE(a.path(), b.path());
    EXPECT_EQ(a.path().parent_path(), "/tmp");
    EXPECT_EQ(a.path().filename().string().rfind("duz-tempdir-", 0), 0u) << a.path();
    ASSERT_TRUE(fs::is_directory(a.path()));
    EXPECT_TRUE(fs::is_empty(a.path()));
    fs::create_directories(a.path() / "sub" / "deeper");
    std::ofstream(a.path() / "sub" / "file") << "x";
  }
  EXPECT_FALSE(fs::exists(made)) << made;
}

TEST(TempDir, AFolderThatCannotBeMadeThrowsWithTheReason) {
  ASSERT_FALSE(fs::exists("/tmp/duz-missing"));
  try {
    const TempDir d("missing/x");
    FAIL() << "made " << d.path();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "cannot make a folder /tmp/duz-missing/x-XXXXXX: No such file or directory");
  }
}

}  // namespace
