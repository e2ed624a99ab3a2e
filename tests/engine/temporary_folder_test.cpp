// Temporary folders: each its own, gone with all it holds; one that cannot be made says why.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/temporary_folder.h"

namespace eng {
namespace {

namespace fs = std::filesystem;

TEST(TemporaryFolder, EachIsItsOwnAndGoesWithEverythingInIt) {
  fs::path kept;
  {
    // Both folders get the same prefix, so their paths can differ only by what the class adds
    // after it.
    TemporaryFolder a("mirajion-folder-test"), b("mirajion-folder-test");
    ASSERT_TRUE(a.made()) << a.why();
    ASSERT_TRUE(b.made()) << b.why();
    EXPECT_NE(a.path(), b.path());
    // A search limited to position 0 returns 0 only when the name starts with the prefix and its
    // dash.
    EXPECT_EQ(a.path().filename().string().rfind("mirajion-folder-test-", 0), 0u);
    fs::create_directories(a / "deep/er");
    std::ofstream(a / "deep/er/file") << "x";
    // The path is copied out because `a` is destroyed at the closing brace, before the check that
    // needs it.
    kept = a.path();
  }
  EXPECT_FALSE(fs::exists(kept));
}

TEST(TemporaryFolder, AFolderThatCannotBeMadeSaysWhereAndWhy) {
  TemporaryFolder parent("mirajion-folder-test");
  ASSERT_TRUE(parent.made());
  // A regular file cannot hold a folder, so making one under it fails with the system's "Not a
  // directory".
  std::ofstream(parent / "file") << "not a folder";
  TemporaryFolder inside;
  EXPECT_FALSE(inside.make("x", parent / "file"));
  EXPECT_FALSE(inside.made());
  EXPECT_NE(inside.why().find((parent / "file").string()), std::string::npos) << inside.why();
  EXPECT_NE(inside.why().find("Not a directory"), std::string::npos) << inside.why();
}

}  // namespace
}  // namespace eng
