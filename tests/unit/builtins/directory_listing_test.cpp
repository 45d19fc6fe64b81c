// The folder listing of the platform this build is for, on a real temporary folder.
#include "platform/directory_listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "values/unicode.h"

namespace vesk::platform {
namespace {

namespace fs = std::filesystem;

class DirectoryListingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = fs::temp_directory_path() / (std::string("vesk-listing-") + info->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "Sub");
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  void MakeFile(const std::string& name, std::size_t size) {
    std::ofstream(folder_ / name, std::ios::binary) << std::string(size, 'x');
  }
  std::u16string Folder() const { return folder_.u16string(); }

  fs::path folder_;
};

TEST_F(DirectoryListingTest, ListsFilesAndFoldersWithSizes) {
  MakeFile("b.txt", 30);
  MakeFile("A.TXT", 5);
  std::unique_ptr<DirectoryListing> listing = MakeSystemDirectoryListing();
  for (const std::u16string& path : {Folder(), Folder() + u"/", Folder() + u"\\"}) {
    std::optional<std::vector<DirectoryEntry>> entries = listing->List(path);
    ASSERT_TRUE(entries) << values::Utf16ToUtf8(path);
    std::sort(entries->begin(), entries->end(),
              [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
    ASSERT_EQ(entries->size(), 3U) << values::Utf16ToUtf8(path);
    const DirectoryEntry& a = (*entries)[0];
    const DirectoryEntry& sub = (*entries)[1];
    const DirectoryEntry& b = (*entries)[2];
    EXPECT_EQ(a.name, u"A.TXT");
    EXPECT_EQ(sub.name, u"Sub");
    EXPECT_EQ(b.name, u"b.txt");
    EXPECT_FALSE(a.directory);
    EXPECT_TRUE(sub.directory);
    EXPECT_EQ(a.size, 5U);
    EXPECT_EQ(b.size, 30U);
    EXPECT_FALSE(a.hidden);
    EXPECT_GT(a.lastWriteTime, 0);
    EXPECT_GT(a.creationTime, 0);
    EXPECT_GT(a.lastAccessTime, 0);
  }
}

TEST_F(DirectoryListingTest, MissingFolderCannotBeListed) {
  EXPECT_FALSE(MakeSystemDirectoryListing()->List(Folder() + u"/missing"));
  EXPECT_EQ(MakeSystemDirectoryListing()->List(Folder() + u"/Sub")->size(), 0U);
}

#ifndef _WIN32
TEST_F(DirectoryListingTest, NamesStartingWithADotAreHiddenAndPathsIgnoreCase) {
  MakeFile(".hidden", 1);
  std::u16string path = Folder() + u"\\SUB\\..";
  std::optional<std::vector<DirectoryEntry>> entries = MakeSystemDirectoryListing()->List(path);
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 2U);
  const auto hidden = std::find_if(entries->begin(), entries->end(),
                                   [](const DirectoryEntry& e) { return e.name == u".hidden"; });
  ASSERT_NE(hidden, entries->end());
  EXPECT_TRUE(hidden->hidden);
}
#endif

}  // namespace
}  // namespace vesk::platform
