/*
 * Writes small INI files into a scratch folder, reads and changes them through the profile
 * functions, and compares both the returned values and the exact bytes left on disk. The fixture
 * gives each test its own folder and an empty cache, because the functions remember files between
 * calls and a value served from memory could hide a bad store. The first half deals with parsing,
 * replacing in place, caching, read scopes and batches; the second with links, pipes, devices,
 * permissions, oversized files and other encodings. There the text of LastWriteError is compared
 * right after the refused write it belongs to, and steps that depend on file permissions run in a
 * child process with less power when the superuser runs the tests.
 */
#include "platform/ini.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "testsupport.h"

using namespace tgx::ini;
using tgx::test::readFile;
using tgx::test::writeFile;

namespace {

// The oddities are deliberate: blanks around a name and its value, a quoted value with blanks
// inside, a blank line between sections, a key given twice and a key with a space in its name.
// Several tests compare whole files against this text, so changing a byte here changes what they
// expect.
const char kWindowsFile[] =
    "; settings written by hand\r\n"
    "[Main Window]\r\n"
    "Left=120\r\n"
    "  WindowState = 2  \r\n"
    "Caption=\"  quoted value  \"\r\n"
    "\r\n"
    "[Filenames]\r\n"
    "Data=C:\\units\\u1.dat\r\n"
    "Data=second occurrence is never read\r\n"
    "Unknown Key=keep me\r\n";

class IniFileTest : public ::testing::Test {
  protected:
    // Must stay declared before `file`, whose initializer calls dir.path(); members are built in
    // the order they are declared.
    tgx::test::ScratchDir dir;
    std::string file = dir.path("settings.ini");
    // The cache does not belong to the fixture, so without this a test could meet what an earlier
    // one left in it.
    void SetUp() override { ClearProfileCache(); }
};

TEST_F(IniFileTest, ReadsWindowsFormWithoutRegardToCase) {
    writeFile(file, kWindowsFile);
    EXPECT_EQ(GetProfileString(file, "main window", "LEFT"), "120");
    // The line is "  WindowState = 2  ": the blanks before the name, around the equals sign and at
    // the end all fall away.
    EXPECT_EQ(GetProfileString(file, "Main Window", "windowstate"), "2");
    // One pair of quotes is taken off and the blanks inside them stay, which is how a value can
    // keep blanks at its ends.
    EXPECT_EQ(GetProfileString(file, "Main Window", "Caption"), "  quoted value  ");
    // Data stands twice in the section and the first line wins.
    EXPECT_EQ(GetProfileString(file, "FILENAMES", "data"), "C:\\units\\u1.dat");
    // A missing key, section or file gives nullopt, which callers can tell from a key that is
    // there with an empty value.
    EXPECT_EQ(GetProfileString(file, "Filenames", "Missing"), std::nullopt);
    EXPECT_EQ(GetProfileString(file, "No Section", "Left"), std::nullopt);
    EXPECT_EQ(GetProfileString(dir.path("absent.ini"), "Main Window", "Left"), std::nullopt);
}

TEST_F(IniFileTest, LfFilesReadTheSame) {
    std::string lf = kWindowsFile;
    // Erases only the \r of each pair, so the \n stays as the line's end; the search starts over
    // each time and stops when no pair is left.
    for (size_t p; (p = lf.find("\r\n")) != std::string::npos;) lf.erase(p, 1);
    writeFile(file, lf);
    EXPECT_EQ(GetProfileString(file, "Filenames", "Unknown Key"), "keep me");
    EXPECT_EQ(GetProfileString(file, "Main Window", "WindowState"), "2");
}

TEST_F(IniFileTest, LongValuesAreCutAt1023Characters) {
    writeFile(file, "[S]\r\nK=" + std::string(2000, 'x') + "\r\n");
    EXPECT_EQ(GetProfileString(file, "S", "K")->size(), 1023u);
}

TEST_F(IniFileTest, WriteReplacesInPlaceAndKeepsEverythingElse) {
    writeFile(file, kWindowsFile);
    // Section and key are given in another case than the file has; the line is found all the same,
    // and the file's own spelling "Left" stays in the expected text.
    ASSERT_TRUE(WriteProfileString(file, "MAIN WINDOW", "left", "240"));
    ASSERT_TRUE(WriteProfileString(file, "Main Window", "Top", "60"));
    std::string expected = kWindowsFile;
    expected.replace(expected.find("Left=120"), 8, "Left=240");
    // The +2 steps over the line end of the Caption line, so Top is expected straight after the
    // section's last key and before the blank line, not after it.
    expected.insert(expected.find("\r\n\r\n[Filenames]") + 2, "Top=60\r\n");
    EXPECT_EQ(readFile(file), expected);
}

// What a read would trim or unquote is written in quotes, so that it reads back as it was given;
// anything else is written as it stands.
TEST_F(IniFileTest, AValueReadsBackAsWritten) {
    struct Case {
        std::string value, line;
    };
    // A read takes off one matching pair of quotes, double or single, so a value that has such a
    // pair gets another around it: "quoted" is stored with two quotes at each end. A lone quote or
    // one only at the start has no partner to be taken off with, so it is written bare.
    for (const Case& c :
         {Case{"  blank ends\t", "K=\"  blank ends\t\""}, Case{"\t", "K=\"\t\""},
          Case{"\"quoted\"", "K=\"\"quoted\"\""}, Case{"'single'", "K=\"'single'\""}, Case{"\"", "K=\""},
          Case{"\"half", "K=\"half"}, Case{"in \"the\" middle", "K=in \"the\" middle"}, Case{"", "K="}}) {
        SCOPED_TRACE(c.value);
        ClearProfileCache();
        // Each case starts without a file, so the expected bytes are the whole file: the section
        // line and one key.
        std::remove(file.c_str());
        ASSERT_TRUE(WriteProfileString(file, "S", "K", c.value));
        EXPECT_EQ(readFile(file), "[S]\r\n" + c.line + "\r\n");
        EXPECT_EQ(GetProfileString(file, "S", "K"), c.value);
        // The read above may be answered from what the write left in memory; clearing the cache
        // makes the next one parse the stored bytes.
        ClearProfileCache();
        EXPECT_EQ(GetProfileString(file, "S", "K"), c.value);
    }
}

TEST_F(IniFileTest, WriteCreatesFileAndSectionWithCrLf) {
    ASSERT_TRUE(WriteProfileString(file, "Primary Port Settings", "Baud", "9600"));
    // An empty value still makes a line, "Data=", and reads back as an empty string, not as a
    // missing key. The new section follows the last one without a blank line between.
    ASSERT_TRUE(WriteProfileString(file, "Filenames", "Data", ""));
    EXPECT_EQ(readFile(file), "[Primary Port Settings]\r\nBaud=9600\r\n[Filenames]\r\nData=\r\n");
    EXPECT_EQ(GetProfileString(file, "Filenames", "Data"), "");
}

TEST_F(IniFileTest, WriteIntoAFolderThatDoesNotExistFails) {
    // The write does not make missing folders; it returns false.
    EXPECT_FALSE(WriteProfileString(dir.path("no/such/folder.ini"), "S", "K", "V"));
}

TEST_F(IniFileTest, SectionWriteReplacesOnlyThatSection) {
    writeFile(file, kWindowsFile);
    // The block is a run of entries each ended by a zero byte, four bytes apiece here. The length
    // 8 has to be given, since a string built from the literal alone would end after "A=1".
    ASSERT_TRUE(WriteProfileSection(file, "main window", std::string("A=1\0B=2\0", 8)));
    EXPECT_EQ(GetProfileString(file, "Main Window", "Left"), std::nullopt);
    EXPECT_EQ(GetProfileString(file, "Main Window", "B"), "2");
    EXPECT_EQ(GetProfileString(file, "Filenames", "Unknown Key"), "keep me");
    EXPECT_NE(readFile(file).find("; settings written by hand\r\n"), std::string::npos);
    // An empty block leaves the section without entries; the check below holds whether or not its
    // heading line remains.
    ASSERT_TRUE(WriteProfileSection(file, "Main Window", ""));
    EXPECT_TRUE(GetProfileSection(file, "Main Window").empty());
}

TEST_F(IniFileTest, DeletingAKeyRemovesEveryDuplicate) {
    writeFile(file, kWindowsFile);
    ASSERT_TRUE(DeleteProfileKey(file, "filenames", "DATA"));
    // Had only the first Data line gone, the second, until now hidden behind it, would be found
    // here.
    EXPECT_EQ(GetProfileString(file, "Filenames", "Data"), std::nullopt);
    EXPECT_EQ(GetProfileString(file, "Filenames", "Unknown Key"), "keep me");
    ASSERT_TRUE(DeleteProfileSection(file, "Main Window"));
    // Parses the bytes on disk directly, so the cache cannot answer for them.
    EXPECT_FALSE(IniDocument::parse(readFile(file)).hasSection("Main Window"));
}

TEST_F(IniFileTest, CacheSeesAChangeMadeBehindItsBack) {
    writeFile(file, "[S]\r\nK=1\r\n");
    EXPECT_EQ(GetProfileString(file, "S", "K"), "1");
    writeFile(file, "[S]\r\nK=22\r\n");  // another size, so the stamp differs even within one tick
    EXPECT_EQ(GetProfileString(file, "S", "K"), "22");
    // A file that has gone is noticed as well: the value remembered from it is no longer handed
    // out.
    std::remove(file.c_str());
    EXPECT_EQ(GetProfileString(file, "S", "K"), std::nullopt);
}

// The scope's point is that it does not look again: a change behind the layer's back stays unseen
// until the scope ends, for a file that was there and for one that was not; writes through the
// layer are seen at once.
TEST_F(IniFileTest, AReadScopeLooksAtEachFileOnce) {
    const std::string absent = dir.path("absent.ini");
    writeFile(file, "[S]\r\nK=1\r\n");
    {
        ReadScope scope;
        EXPECT_EQ(GetProfileString(file, "S", "K"), "1");
        EXPECT_EQ(GetProfileString(absent, "S", "K"), std::nullopt);
        {
            // The end of an inner scope must not end the outer one: both files are changed inside
            // it, and the reads after it still give the old answers.
            ReadScope nested;
            writeFile(file, "[S]\r\nK=22\r\n");
            writeFile(absent, "[S]\r\nK=3\r\n");
        }
        EXPECT_EQ(GetProfileString(file, "S", "K"), "1");
        EXPECT_EQ(GetProfileString(absent, "S", "K"), std::nullopt);
        // The write starts from the file as it now stands on disk, not from the remembered
        // absence. K=3, put there behind the layer's back, is therefore kept, and is visible from
        // here on although the read just above did not find it.
        ASSERT_TRUE(WriteProfileString(absent, "S", "Other", "4"));
        EXPECT_EQ(GetProfileString(absent, "S", "Other"), "4");
        EXPECT_EQ(GetProfileString(absent, "S", "K"), "3");
    }
    writeFile(file, "[S]\r\nK=55\r\n");
    EXPECT_EQ(GetProfileString(file, "S", "K"), "55");
}

}  // namespace

namespace {

TEST_F(IniFileTest, BatchStoresTheFileOnceAtTheEnd) {
    writeFile(file, kWindowsFile);
    {
        // No commit is called here: the changes are stored when the outer batch goes out of scope.
        WriteBatch batch(file);
        ASSERT_TRUE(WriteProfileString(file, "Main Window", "Left", "1"));
        ASSERT_TRUE(WriteProfileString(file, "New Section", "Key", "2"));
        {
            // The end of a nested batch on the same file stores nothing; its deletion waits for
            // the outer batch with the other changes.
            WriteBatch nested(file);
            ASSERT_TRUE(DeleteProfileKey(file, "Filenames", "Unknown Key"));
        }
        EXPECT_EQ(readFile(file), kWindowsFile);  // nothing stored yet
        // Reads inside the batch see the pending changes, the deletion included, while the file
        // still has its old bytes.
        EXPECT_EQ(GetProfileString(file, "Main Window", "Left"), "1");
        EXPECT_EQ(GetProfileString(file, "New Section", "key"), "2");
        EXPECT_EQ(GetProfileString(file, "Filenames", "Unknown Key"), std::nullopt);
    }
    const auto doc = IniDocument::parse(readFile(file));
    EXPECT_EQ(doc.value("Main Window", "Left"), "1");
    EXPECT_EQ(doc.value("New Section", "Key"), "2");
    EXPECT_EQ(doc.value("Filenames", "Unknown Key"), std::nullopt);
    EXPECT_EQ(doc.value("Main Window", "WindowState"), "2");
}

TEST_F(IniFileTest, BatchIntoAMissingFolderReportsTheFailure) {
    const std::string nowhere = dir.path("missing/folder.ini");
    WriteBatch batch(nowhere);
    // Inside a batch a write only changes the copy in memory, so it succeeds even though the
    // folder is missing. The failure shows at commit, whose result must therefore be checked.
    EXPECT_TRUE(WriteProfileString(nowhere, "S", "K", "V"));
    EXPECT_FALSE(batch.commit());
}

// A key added to a section moves every later line down one: the keys of the sections after it are
// still found where they now stand, read and replaced in place, not added a second time.
TEST_F(IniFileTest, AKeyAddedBeforeOtherSectionsLeavesTheirKeysFound) {
    writeFile(file, "[A]\r\na=1\r\n\r\n[B]\r\nb=2\r\nc=3\r\n[C]\r\nd=4\r\n");
    ASSERT_TRUE(WriteProfileString(file, "A", "new", "x"));
    EXPECT_EQ(GetProfileString(file, "B", "b"), "2");
    EXPECT_EQ(GetProfileString(file, "B", "c"), "3");
    EXPECT_EQ(GetProfileString(file, "C", "d"), "4");
    ASSERT_TRUE(WriteProfileString(file, "B", "c", "30"));
    ASSERT_TRUE(WriteProfileString(file, "C", "d", "40"));
    EXPECT_EQ(readFile(file), "[A]\r\na=1\r\nnew=x\r\n\r\n[B]\r\nb=2\r\nc=30\r\n[C]\r\nd=40\r\n");
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Storing files that others can reach

#include <dirent.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

namespace {

// Lists what a folder holds, so that a test can show that a save left no temporary file behind.
// The names are sorted because readdir promises no order; a folder that cannot be opened gives an
// empty list.
std::vector<std::string> folderEntries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(d))
            if (std::string_view(e->d_name) != "." && std::string_view(e->d_name) != "..")
                names.emplace_back(e->d_name);
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Uses lstat so that a link reports itself and not the file it leads to; the S_ISLNK checks depend
// on that. For a path that is not there the zeroed struct gives mode 0, which matches no file
// type.
mode_t modeOf(const std::string& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode;
}

TEST_F(IniFileTest, ALinkPlantedBesideTheFileTakesNoWrite) {
    // Another user who may write to the folder plants links at names a save might use.
    const std::string victim = dir.path("victim.txt");
    writeFile(victim, "not yours\n");
    writeFile(file, kWindowsFile);
    ASSERT_EQ(::symlink(victim.c_str(), (file + ".tmp~").c_str()), 0);
    ASSERT_TRUE(WriteProfileString(file, "Main Window", "Left", "7"));
    EXPECT_EQ(readFile(victim), "not yours\n");
    EXPECT_TRUE(S_ISREG(modeOf(file)));
    EXPECT_EQ(GetProfileString(file, "Main Window", "Left"), "7");
    // The planted link is still there under its name, and no temporary file of the save's own is
    // left beside it.
    EXPECT_EQ(folderEntries(dir.root()),
              (std::vector<std::string>{"settings.ini", "settings.ini.tmp~", "victim.txt"}));
}

// A name that is a link is written through to the file at the end of its links, also one that is
// not there yet, which the write makes; the links themselves stay as they are.
TEST_F(IniFileTest, ALinkIsWrittenThroughToItsFileAndStaysALink) {
    ::mkdir(dir.path("kept").c_str(), 0700);
    const struct {
        const char* what;
        std::string target;  // what the link names
        std::string file;    // where the file is then
        bool chained;        // through a second link
    } cases[] = {
        {"to a file not made yet", dir.path("kept/a.ini"), dir.path("kept/a.ini"), false},
        {"relative, to a file not made yet", "kept/b.ini", dir.path("kept/b.ini"), false},
        {"through another link", dir.path("kept/c.ini"), dir.path("kept/c.ini"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string link = dir.path("link.ini");
        ::unlink(link.c_str());
        ::unlink(dir.path("middle").c_str());
        if (c.chained) {
            ASSERT_EQ(::symlink(c.target.c_str(), dir.path("middle").c_str()), 0);
            // The link names "middle" without a folder, which is looked up from the folder the
            // link itself stands in.
            ASSERT_EQ(::symlink("middle", link.c_str()), 0);
        } else {
            ASSERT_EQ(::symlink(c.target.c_str(), link.c_str()), 0);
        }
        // Each case uses the name link.ini again for another target, so nothing remembered under
        // that name may carry over.
        ClearProfileCache();
        // In each case the target does not exist yet, so this write has to create it at the end of
        // the links; the second write then replaces a file that is there.
        ASSERT_TRUE(WriteProfileString(link, "S", "K", "1")) << LastWriteError();
        EXPECT_EQ(readFile(c.file), "[S]\r\nK=1\r\n");
        ASSERT_TRUE(WriteProfileString(link, "S", "K", "2")) << LastWriteError();
        EXPECT_EQ(readFile(c.file), "[S]\r\nK=2\r\n");
        // A save that renamed a finished file onto the link's own name would have turned the link
        // into a regular file.
        EXPECT_TRUE(S_ISLNK(modeOf(link)));
        if (c.chained) {
            EXPECT_TRUE(S_ISLNK(modeOf(dir.path("middle"))));
        }
    }
}

// Links that lead round in a loop lead to no file: they are neither read nor replaced by one.
TEST_F(IniFileTest, LinksThatLoopAreNeitherReadNorReplaced) {
    const std::string link = dir.path("loop.ini");
    // loop.ini leads to other.ini and that back to loop.ini, so following them never reaches a
    // file.
    ASSERT_EQ(::symlink("other.ini", link.c_str()), 0);
    ASSERT_EQ(::symlink("loop.ini", dir.path("other.ini").c_str()), 0);
    EXPECT_EQ(GetProfileString(link, "S", "K"), std::nullopt);
    EXPECT_FALSE(WriteProfileString(link, "S", "K", "1"));
    EXPECT_EQ(LastWriteError(), "Too many levels of symbolic links.");
    {
        WriteBatch batch(link);
        // The result is dropped on purpose, since inside a batch the commit is the call that has
        // to report the failure.
        std::ignore = WriteProfileString(link, "S", "K", "1");
        EXPECT_FALSE(batch.commit());
    }
    EXPECT_TRUE(S_ISLNK(modeOf(link)));
    EXPECT_TRUE(S_ISLNK(modeOf(dir.path("other.ini"))));
    EXPECT_EQ(folderEntries(dir.root()), (std::vector<std::string>{"loop.ini", "other.ini"}));
}

TEST_F(IniFileTest, WhatIsNotARegularFileIsNeverReplaced) {
    const std::string fifo = dir.path("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::vector<std::string> nodes{fifo};
    // As the superuser a device node can be made here too: a Save As onto /dev/ttyUSB0 is the case.
    const std::string device = dir.path("ttyUSB0");
    // Making a device node needs privileges; where it fails, the test goes on with the pipe and
    // the folder alone.
    if (::mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0) nodes.push_back(device);
    ::mkdir(dir.path("folder").c_str(), 0700);
    nodes.push_back(dir.path("folder"));
    for (const auto& node : nodes) {
        // The mode holds the file type as well as the permissions, so comparing it afterwards
        // shows that the node was not replaced by a regular file.
        const mode_t before = modeOf(node);
        EXPECT_FALSE(WriteProfileString(node, "S", "K", "V")) << node;
        EXPECT_EQ(LastWriteError(), "It is not a file but a device, a pipe or a folder.") << node;
        EXPECT_EQ(modeOf(node), before) << node;
        EXPECT_EQ(GetProfileString(node, "S", "K"), std::nullopt) << node;  // a pipe is never read
        WriteBatch batch(node);
        std::ignore = WriteProfileString(node, "S", "K", "V");  // the commit tells
        EXPECT_FALSE(batch.commit()) << node;
    }
}

TEST_F(IniFileTest, AReadOnlyFileIsRefusedAndAWritableOneKeepsItsMode) {
    writeFile(file, "[S]\r\nK=1\r\n");
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    // The superuser could write to a 0444 file, and the test makes no exception for that user, so
    // the refusal has to come from the file's mode and not from a failed open.
    EXPECT_FALSE(WriteProfileString(file, "S", "K", "2"));
    EXPECT_EQ(LastWriteError(), "The file is read-only.");
    EXPECT_EQ(readFile(file), "[S]\r\nK=1\r\n");
    EXPECT_EQ(modeOf(file) & 07777, 0444u);

    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    ASSERT_TRUE(WriteProfileString(file, "S", "K", "2"));
    // A write that succeeds clears the reason left by the refused one before it.
    EXPECT_EQ(LastWriteError(), "");
    EXPECT_EQ(modeOf(file) & 07777, 0640u);

    // The umask belongs to the whole process: it is set to 022 so that the 0644 expected below
    // does not depend on who runs the tests, and put back right after the write.
    const mode_t mask = ::umask(022);
    const std::string fresh = dir.path("fresh.ini");
    ASSERT_TRUE(WriteProfileString(fresh, "S", "K", "1"));
    ::umask(mask);
    EXPECT_EQ(modeOf(fresh) & 07777, 0644u);
}

// Runs `body` as a user without privileges (in a child process when we are the superuser, who
// may write anywhere); its result is the body's.
bool runUnprivileged(const std::function<bool()>& body, bool* skipped) {
    *skipped = false;
    if (::geteuid() != 0) return body();
    // The child's memory is lost when it ends, so the answer travels as its exit status: 0 for
    // true, 1 for false, 2 when the privileges could not be dropped. Files the body wrote stay;
    // changes to the cache do not reach the parent.
    const pid_t child = ::fork();
    if (child == 0) {
        const gid_t nobody = 65534;
        // The groups go before the user ID, because after setuid the process no longer has the
        // right to change them. _exit ends the child without running the test program's own exit
        // handlers or flushing its buffers a second time.
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0) ::_exit(2);
        ::_exit(body() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    *skipped = WIFEXITED(status) && WEXITSTATUS(status) == 2;
    // A child ended by a signal counts as false, not as skipped.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(IniFileTest, AWritableFileInAFolderThatTakesNoNewFileIsWrittenInPlace) {
    const std::string folder = dir.path("locked");
    const std::string inside = folder + "/unit.dat";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    // Deleting the long last key makes the file shorter, so a write in place must also cut the
    // file off at its new end, or the old tail would remain.
    writeFile(inside, "; kept\r\n[S]\r\nK=1\r\nOther=long enough to be cut back\r\n");
    // As the superuser the body runs under user 65534, who must be able to pass through the
    // scratch folder and to own the file in order to write to it.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chmod(dir.root().c_str(), 0755), 0);
        ASSERT_EQ(::chown(inside.c_str(), 65534, 65534), 0);
    }
    // Without write permission on the folder no new file can be made in it, so a save cannot write
    // a temporary file there and rename it over the old one.
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    struct stat before {};
    ::stat(inside.c_str(), &before);
    bool skipped = false;
    const bool written = runUnprivileged(
        [&] { return WriteProfileString(inside, "S", "K", "22") && DeleteProfileKey(inside, "S", "Other"); },
        &skipped);
    ::chmod(folder.c_str(), 0755);
    // Skips only after the folder's mode has been put back, so that the scratch folder can be
    // emptied again.
    if (skipped) GTEST_SKIP() << "cannot drop privileges here";
    EXPECT_TRUE(written);
    EXPECT_EQ(readFile(inside), "; kept\r\n[S]\r\nK=22\r\n");
    struct stat after {};
    ::stat(inside.c_str(), &after);
    // The same inode shows that the existing file was written to and not replaced by a new one of
    // the same name.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(folderEntries(folder), std::vector<std::string>{"unit.dat"});
}

TEST_F(IniFileTest, AReaderRefusesAFileFarLargerThanItsFormatNeeds) {
    // The padding brings the file to a little over 3000 bytes, between the two limits tried below:
    // 2048 refuses it and 4096 lets it in.
    std::string big = "[S]\r\nK=1\r\n";
    while (big.size() < 3000) big += "; padding padding padding padding\r\n";
    writeFile(file, big);
    EXPECT_EQ(LoadProfile(file, 2048), LoadResult::TooLarge);
    // The refusal is remembered for the file: calls that name no limit themselves find no value
    // and do not write.
    EXPECT_EQ(GetProfileString(file, "S", "K"), std::nullopt);
    // What could not be read is not replaced by the few keys a writer brings.
    EXPECT_FALSE(WriteProfileString(file, "S", "K", "2"));
    EXPECT_EQ(LastWriteError(), "The file is too large.");
    EXPECT_FALSE(DeleteProfileKey(file, "S", "K"));
    EXPECT_FALSE(DeleteProfileSection(file, "S"));
    {
        WriteBatch batch(file);
        std::ignore = WriteProfileString(file, "S", "K", "2");  // the commit tells
        EXPECT_FALSE(batch.commit());
    }
    EXPECT_EQ(readFile(file), big);

    // A later load with enough room lifts the refusal, and the values can be read.
    EXPECT_EQ(LoadProfile(file, 4096), LoadResult::Loaded);
    EXPECT_EQ(GetProfileString(file, "S", "K"), "1");
    EXPECT_EQ(LoadProfile(dir.path("absent.ini"), 4096), LoadResult::Missing);
    const std::string fifo = dir.path("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A pipe counts as missing and is not waited on; opening one for reading would block until
    // somebody opened it to write.
    EXPECT_EQ(LoadProfile(fifo, 4096), LoadResult::Missing);
    // A file that cannot be read is neither read nor replaced; the superuser, who reads anything,
    // looks without that power.
    ::chmod(file.c_str(), 0200);
    // Mode 0200 allows writing but not reading, so the write is not refused for a read-only file;
    // it must be refused because the present content is unknown.
    const auto unreadable = tgx::test::runInChild(
        [&] {
            // The child starts with a copy of the parent's cache, where the file is already
            // loaded; without this the read might never touch the file.
            ClearProfileCache();
            const bool read = LoadProfile(file, 4096) != LoadResult::Unreadable;
            const bool written = WriteProfileString(file, "S", "K", "2");
            return std::string(read ? "read" : "not read") + (written ? ", written" : ", not written");
        },
        {.withoutFileOverride = true});
    ::chmod(file.c_str(), 0644);
    ASSERT_TRUE(unreadable);
    // Where the superuser's power over files cannot be given up, the file would be readable after
    // all and the check would prove nothing.
    if (*unreadable == tgx::test::kCannotDropOverride) GTEST_SKIP() << *unreadable;
    EXPECT_EQ(*unreadable, "not read, not written");
    EXPECT_EQ(readFile(file), big);
}

// Editors on other systems begin a file with a byte-order mark. A UTF-8 mark is read as nothing and
// kept where it stands; text of a wider encoding is neither read byte by byte nor written into, and
// the reason names its encoding.
TEST_F(IniFileTest, AByteOrderMarkIsReadAsNothingOrTheFileIsRefusedByItsEncoding) {
    const std::string mark = "\xEF\xBB\xBF";
    // Puts the mark FF FE first, then each character followed by a zero byte: "[" becomes 5B 00.
    // The function after it does the reverse, with the zero byte first.
    const auto utf16le = [](std::string_view text) {
        std::string out = "\xFF\xFE";
        for (char c : text) (out += c) += '\0';
        return out;
    };
    const auto utf16be = [](std::string_view text) {
        std::string out = "\xFE\xFF";
        for (char c : text) (out += '\0') += c;
        return out;
    };
    const std::string text = "[Main Window]\r\nLeft=120\r\n[Filenames]\r\nData=a.dat\r\n";
    const std::string refused16 =
        "It is UTF-16 text, which the program neither reads nor writes: it takes single-byte (ANSI) text "
        "only.";
    // The first two bytes of the UTF-32 mark are also the whole UTF-16 mark for low byte first, so
    // the longer mark has to be recognised before the shorter one for the right encoding to be
    // named.
    const struct {
        const char* what;
        std::string bytes;
        std::optional<std::string> left;  // Main Window's Left as read
        // True even in the refused cases: a file in a wider encoding still counts as profile text,
        // although none of it is read.
        bool profileText;
        std::string written;  // the file after a write of [Filenames] Code=c.bin; "" when refused
        std::string reason;
    } cases[] = {
        {"one section after a UTF-8 mark", mark + "[Main Window]\r\nLeft=120\r\n", "120", true,
         mark + "[Main Window]\r\nLeft=120\r\n[Filenames]\r\nCode=c.bin\r\n", ""},
        {"two sections after a UTF-8 mark", mark + text, "120", true, mark + text + "Code=c.bin\r\n", ""},
        {"a UTF-8 mark alone", mark, std::nullopt, true, mark + "[Filenames]\r\nCode=c.bin\r\n", ""},
        {"UTF-16, low byte first", utf16le(text), std::nullopt, true, "", refused16},
        {"UTF-16, high byte first", utf16be(text), std::nullopt, true, "", refused16},
        {"UTF-32, low byte first", std::string("\xFF\xFE\0\0", 4) + "[\0\0\0", std::nullopt, true, "",
         "It is UTF-32 text, which the program neither reads nor writes: it takes single-byte (ANSI) text "
         "only."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClearProfileCache();
        writeFile(file, c.bytes);
        EXPECT_EQ(LoadProfile(file, 4096), c.reason.empty() ? LoadResult::Loaded : LoadResult::OtherEncoding);
        EXPECT_EQ(OtherEncodingReason(file), c.reason);
        // In the UTF-8 cases the section heading follows the mark directly. If the mark were taken
        // as part of the line, the heading would not be recognised and Left not found.
        EXPECT_EQ(GetProfileString(file, "main window", "left"), c.left);
        EXPECT_EQ(HoldsProfileText(file), c.profileText);
        EXPECT_EQ(WriteProfileString(file, "Filenames", "Code", "c.bin"), c.reason.empty());
        EXPECT_EQ(LastWriteError(), c.reason);
        // A refused file must keep its bytes exactly. An accepted one keeps its mark in front, and
        // where nothing else is there the new section follows the mark at once.
        EXPECT_EQ(readFile(file), c.written.empty() ? c.bytes : c.written);
        if (!c.reason.empty()) {
            EXPECT_FALSE(DeleteProfileSection(file, "Main Window"));
            EXPECT_EQ(readFile(file), c.bytes);
        }
    }
}

}  // namespace
