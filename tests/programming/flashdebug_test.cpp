// The debug files of a flash run go to a folder of the program's own, where nobody else can put a
// link: one planted at an old name in the shared temporary folder takes nothing.
#include "programming/flashdebug.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "testsupport.h"

namespace tgx::test {

namespace {

// Points the system's temporary folder somewhere else for the length of a test.
class TemporaryFolderOverride {
  public:
    explicit TemporaryFolderOverride(const std::string& folder) {
        if (const char* old = std::getenv("TMPDIR")) old_ = old;
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    ~TemporaryFolderOverride() {
        if (old_)
            ::setenv("TMPDIR", old_->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    TemporaryFolderOverride(const TemporaryFolderOverride&) = delete;
    TemporaryFolderOverride& operator=(const TemporaryFolderOverride&) = delete;

  private:
    std::optional<std::string> old_;
};

mode_t modeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

}  // namespace

TEST(FlashDebug, FilesGoToAPrivateFolderAndLinksPlantedAtTheOldNamesTakeNothing) {
    ScratchDir shared;  // stands for the temporary folder every user may write to
    const std::string victim = shared.path("victim.txt");
    writeFile(victim, "not yours\n");
    for (const char* name : {"SectorInfo.txt", "ChanTable.txt", "fw.txt"})
        ASSERT_EQ(::symlink(victim.c_str(), shared.path(name).c_str()), 0);
    TemporaryFolderOverride temporary(shared.root());

    FlashImage image(kImageSize, 0xA5);
    ImageHeader header;
    header.banksForProgram = 1;
    WriteImageDebug(ImageKind::Firmware, "fw.bin", image, header);
    AppendFlashStatsDebug(ImageKind::Firmware, "fw.bin", true, FlashStats{}, BankStatsList{});
    WriteImageDebug(ImageKind::Table, "Table Information", image, header);
    std::vector<SectorRecord> records(2);
    records[1] = {true, std::string(2, '\x01')};
    WriteSectorDebug(records);

    EXPECT_EQ(readFile(victim), "not yours\n");
    const std::string folder = FlashDebugFolder();
    EXPECT_EQ(folder.rfind(shared.path("talvoragx-flash-"), 0), 0u) << folder;
    EXPECT_TRUE(S_ISDIR(modeOf(folder)));
    EXPECT_EQ(modeOf(folder) & 0777, 0700u);
    EXPECT_EQ(readFile(folder + "/SectorInfo.txt"), "[Code Sectors]\r\n0001 = 01 01 \r\n\r\n");
    const std::string dump = readFile(folder + "/fw.txt");
    EXPECT_EQ(dump.rfind("[Code File]\r\n0000 = A5 A5 ", 0), 0u);
    EXPECT_NE(dump.find("\r\n[Beginning Flash Stats]\r\nProduct Code = 128\r\n"), std::string::npos);
    EXPECT_EQ(readFile(folder + "/ChanTable.txt").rfind("[Code File]\r\n", 0), 0u);

    // A folder that others may enter is not ours any more: the next file goes to a new one.
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    const std::string next = FlashDebugFolder();
    EXPECT_NE(next, folder);
    EXPECT_EQ(modeOf(next) & 0777, 0700u);
}

}  // namespace tgx::test
