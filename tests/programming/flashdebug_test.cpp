// The debug files of a flash run go to a folder of the program's own, where nobody else can put a
// link: one planted at an old name in the shared temporary folder takes nothing.
#include "programming/flashdebug.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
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

// Files of this process may not grow past `bytes` while it lives: a write past it fails (EFBIG)
// instead of ending the process.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) : oldHandler_(std::signal(SIGXFSZ, SIG_IGN)) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        struct rlimit limit = old_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    struct rlimit old_ {};
    void (*oldHandler_)(int);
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

TEST(FlashDebug, AFileThatCannotBeWrittenIsSkippedWithAWarning) {
    ScratchDir temp;
    TemporaryFolderOverride temporary(temp.root());
    const std::string folder = FlashDebugFolder();
    ASSERT_FALSE(folder.empty());
    FlashImage image(kImageSize, 0xA5);
    ImageHeader header;
    header.banksForProgram = 1;

    // Refused at its name: something else stands there.
    ASSERT_EQ(::mkdir((folder + "/SectorInfo.txt").c_str(), 0700), 0);
    {
        WarningLog warnings;
        WriteSectorDebug({SectorRecord{true, "x"}});
        EXPECT_TRUE(warnings.has({"Flash debug", folder + "/SectorInfo.txt", "not written"}));
    }

    // Opened, but the write fails part way: the dump is larger than a file may grow here.
    {
        FileSizeLimit limit(4096);
        WarningLog warnings;
        WriteImageDebug(ImageKind::Firmware, "fw.bin", image, header);
        EXPECT_TRUE(warnings.has({"Flash debug", folder + "/fw.txt", "not written", "large"}));
    }

    // The next file is written as usual, without a word.
    WarningLog warnings;
    WriteImageDebug(ImageKind::Table, "Table Information", image, header);
    EXPECT_EQ(readFile(folder + "/ChanTable.txt").rfind("[Code File]\r\n", 0), 0u);
    EXPECT_TRUE(warnings.lines().empty());
}

}  // namespace tgx::test
