// The one rule for files the user names: regular files only, and nothing waits on what is not one.
#include "platform/userfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "testsupport.h"

using namespace tgx::platform;
using tgx::test::readFile;
using tgx::test::writeFile;

namespace {

// There is no default, so a compiler can warn when a status is added and not named here. The last
// return serves values outside the enumeration.
const char* nameOf(FileStatus status) {
    switch (status) {
        case FileStatus::Regular:
            return "regular";
        case FileStatus::Missing:
            return "missing";
        case FileStatus::NotAFile:
            return "not a file";
        case FileStatus::Failed:
            return "failed";
    }
    return "?";
}

// Joins status and reason into one text, so that one comparison checks both and a child process
// has a single value to hand back.
std::string outcome(FileStatus status, const std::string& reason) {
    return std::string(nameOf(status)) + (reason.empty() ? "" : ": " + reason);
}

class UserFileTest : public ::testing::Test {
  protected:
    tgx::test::ScratchDir dir;
    // Built from dir, so it must stay declared after it: members are initialised in the order of
    // their declaration.
    std::vector<tgx::test::FileNode> nodes = tgx::test::fileNodes(dir);
};

TEST_F(UserFileTest, OnlyRegularFilesAreTakenAndNothingWaitsOnWhatIsNotOne) {
    const std::string refused = std::string("not a file: ") + kNotAFileReason;
    for (const auto& node : nodes) {
        SCOPED_TRACE(node.what);
        const std::string expected = node.regular ? "regular" : refused;
        EXPECT_EQ(outcome(CheckUserFile(node.path).status, CheckUserFile(node.path).reason), expected);
        for (const FileAccess access :
             {FileAccess::Read, FileAccess::Write, FileAccess::Append, FileAccess::WriteInPlace}) {
            SCOPED_TRACE(static_cast<int>(access));
            // Opening a pipe with nobody at its other end can block for good. In a child process
            // that becomes a failed assertion and not a test run that hangs.
            const auto seen = tgx::test::runInChild([&] {
                const UserFile file = UserFile::open(node.path, access);
                // The suffix shows that a refused file is not merely reported as such but is not
                // held open either.
                return outcome(file.status(), file.reason()) + (file.isOpen() ? " (open)" : "");
            });
            ASSERT_TRUE(seen) << "the open did not return";
            EXPECT_EQ(*seen, node.regular ? "regular (open)" : refused);
        }
        std::string bytes, reason;
        const auto read = tgx::test::runInChild([&] {
            const FileStatus status = ReadUserFile(node.path, bytes, 100, reason);
            return outcome(status, reason);
        });
        ASSERT_TRUE(read) << "the read did not return";
        EXPECT_EQ(*read, expected);
        const auto written = tgx::test::runInChild([&] {
            // The write returns only yes or no, so the status words are added here to fit the text
            // in expected.
            return WriteUserFile(node.path, "x", false, reason) ? std::string("regular")
                                                                : "not a file: " + reason;
        });
        ASSERT_TRUE(written) << "the write did not return";
        EXPECT_EQ(*written, expected);
    }
}

TEST_F(UserFileTest, ALinkIsFollowedToItsFileUnlessRefused) {
    const std::string file = dir.path("file"), link = dir.path("link to regular file");
    std::string reason;
    // The flag chooses between replacing the content, false, and adding to it, true. The file
    // behind the link therefore ends up with both lines.
    ASSERT_TRUE(WriteUserFile(link, "first\r\n", false, reason)) << reason;
    ASSERT_TRUE(WriteUserFile(link, "second\r\n", true, reason)) << reason;
    EXPECT_EQ(readFile(file), "first\r\nsecond\r\n");
    struct stat st {};
    // lstat() looks at the link itself; stat() would follow it and report a regular file either
    // way.
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link is written through, not replaced";
    std::string bytes;
    EXPECT_EQ(ReadUserFile(link, bytes, 100, reason), FileStatus::Regular);
    EXPECT_EQ(bytes, "first\r\nsecond\r\n");

    // Where links are not followed, a link is not a file, whatever it leads to.
    EXPECT_EQ(CheckUserFile(link, false).status, FileStatus::NotAFile);
    // The false means that links are not followed. Opening for writing empties a file, so the
    // refusal has to come before that, as the last check shows.
    const UserFile refused = UserFile::open(link, FileAccess::Write, false);
    EXPECT_FALSE(refused.isOpen());
    EXPECT_EQ(refused.reason(), kNotAFileReason);
    EXPECT_EQ(readFile(file), "first\r\nsecond\r\n") << "a refused write empties nothing";
}

TEST_F(UserFileTest, MissingFilesAndLimits) {
    const std::string absent = dir.path("absent.txt");
    // Starts with old content to show that a failed read clears it and does not leave it to be
    // taken for the file's.
    std::string bytes = "old", reason;
    EXPECT_EQ(ReadUserFile(absent, bytes, 100, reason), FileStatus::Missing);
    EXPECT_EQ(bytes, "");
    // WriteInPlace needs a file that is already there and does not create one.
    EXPECT_EQ(UserFile::open(absent, FileAccess::WriteInPlace).status(), FileStatus::Missing);
    EXPECT_EQ(ReadUserFile("", bytes, 100, reason), FileStatus::Missing);

    // Writing creates the file; a folder on the way that is not there fails with the system's words.
    ASSERT_TRUE(WriteUserFile(absent, "12345", false, reason)) << reason;
    // Only the file itself is created, not the folders leading to it.
    EXPECT_FALSE(WriteUserFile(dir.path("no folder/r.txt"), "x", false, reason));
    EXPECT_EQ(reason, "No such file or directory.");

    // The limit is inclusive: five bytes pass with a limit of 5. With 4 the read fails as a whole
    // and hands over nothing, not the first four bytes.
    EXPECT_EQ(ReadUserFile(absent, bytes, 5, reason), FileStatus::Regular);
    EXPECT_EQ(bytes, "12345");
    EXPECT_EQ(ReadUserFile(absent, bytes, 4, reason), FileStatus::Failed);
    EXPECT_EQ(reason, kTooLargeReason);
    EXPECT_EQ(bytes, "");
}

TEST_F(UserFileTest, AFileIsFoundWhateverItsLetterCase) {
    writeFile(dir.path("TalvoraBoot.bin"), "boot");
    EXPECT_EQ(FindFileIgnoringCase(dir.path("talvoraboot.bin")), dir.path("TalvoraBoot.bin"));
    EXPECT_EQ(FindFileIgnoringCase(dir.path("TALVORABOOT.BIN")), dir.path("TalvoraBoot.bin"));
    EXPECT_EQ(FindFileIgnoringCase(dir.path("TalvoraBoot.bin")), dir.path("TalvoraBoot.bin"));
    // The whole name has to match, not just its beginning.
    EXPECT_EQ(FindFileIgnoringCase(dir.path("talvoraboot.bi")), "");
    EXPECT_EQ(FindFileIgnoringCase(dir.path("none/talvoraboot.bin")), "");

    // The exact name wins; among others, a folder is passed over and the first name is taken.
    ::mkdir(dir.path("IMAGE.BIN").c_str(), 0700);
    writeFile(dir.path("Image.bin"), "1");
    writeFile(dir.path("image.Bin"), "2");
    EXPECT_EQ(FindFileIgnoringCase(dir.path("image.bin")), dir.path("Image.bin"));
    // An exact match is returned as it is, even though it is a folder here.
    EXPECT_EQ(FindFileIgnoringCase(dir.path("IMAGE.BIN")), dir.path("IMAGE.BIN"));
}

}  // namespace
