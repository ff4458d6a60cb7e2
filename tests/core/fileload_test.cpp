// The readers of files that come from outside (user data, test, radio-spec and the older setup
// export) refuse what is not their format before they take a value from it, and say why.
#include "core/fileload.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "core/datafile.h"
#include "core/defaults.h"
#include "core/importtvr.h"
#include "core/radiospecfile.h"
#include "core/testfile.h"
#include "deck/deck_fixture.h"
#include "deck/radiotables.h"
#include "platform/ini.h"
#include "testsupport.h"

using namespace tgx;
using test::writeFile;

namespace {

// Gives the four readers one signature. Each gets both records and fills the one it is made for,
// so the tests can check that a refusal leaves the two of them unchanged.
struct Reader {
    const char* name;
    const char* format;     // as the refusal names it
    const char* smallFile;  // the least the reader takes: one key of one of its sections
    std::function<FileLoadResult(RadioParms&, TransceiverParms&, const std::string&)> load;
};

// Each small file sets a value that a later test looks up after loading, so the two must be
// changed together. The first entry also supplies the text for the UTF-16 test.
const Reader kReaders[] = {
    {"data file", "a user data file", "[Version Parameters]\r\nComment=kept\r\n",
     [](RadioParms& p, TransceiverParms&, const std::string& f) { return LoadDataFile(p, f); }},
    {"test file", "a test file", "[Tune Adjusts]\r\nRx Gain=17\r\n",
     [](RadioParms&, TransceiverParms& t, const std::string& f) { return LoadTestFile(t, f); }},
    {"setup export", "a Talvora setup export", "[Default Section]\r\nCOMMENT=kept\r\n",
     [](RadioParms& p, TransceiverParms&, const std::string& f) { return ImportSetupFile(p, f); }},
    {"radio-spec file", "a radio-spec file", "[Q620 Range 6]\r\nMid  Rx Frequency=162.5\r\n",
     [](RadioParms&, TransceiverParms& t, const std::string& f) { return LoadRadioSpecs(t, f); }},
};

class FileLoad : public test::FreshDeckTables {
  protected:
    // The folder object belongs to the base class and so exists before this member is initialised.
    // The tests rewrite this one path again and again.
    std::string file = dir.path("in.file");
    RadioParms parms;
    TransceiverParms specs;

    void SetUp() override {
        test::FreshDeckTables::SetUp();
        InitRadioTables();
        // Deck type and range must be in the record before the defaults are built from them.
        parms.RadioInfo.radioType = 1;
        parms.RadioInfo.radioRange = 6;
        BuildDefaultParameters(parms, true);
        parms.RadioInfo.channels[0].rxFrequency = 150000000;  // one channel unlike the others
        // A copy, so that readers fill the test's own record and not the working tables.
        specs = workingRadioSpecs;
    }

    // Loads with every reader; each must refuse with the reason and leave both records alone.
    void expectRefused(const std::string& name, const std::string& reason) {
        for (const Reader& r : kReaders) {
            const RadioParms parmsBefore = parms;
            const TransceiverParms specsBefore = specs;
            // The same path is written with new content between loads; text remembered from the
            // earlier content must not answer for it.
            ini::ClearProfileCache();
            const FileLoadResult result = r.load(parms, specs, name);
            EXPECT_TRUE(result.refused()) << r.name;
            // A result is false when the load was refused, but refused() is needed to tell that
            // from a missing file, which has a status of its own.
            EXPECT_FALSE(result) << r.name;
            std::string expected = reason;
            // A reason may contain %s where the reader names its format. Reasons without it are
            // compared as they stand.
            if (const size_t at = expected.find("%s"); at != std::string::npos)
                expected.replace(at, 2, r.format);
            EXPECT_EQ(result.reason, expected) << r.name;
            EXPECT_EQ(parms, parmsBefore) << r.name;
            EXPECT_EQ(specs, specsBefore) << r.name;
        }
    }
};

TEST_F(FileLoad, FilesWithNoneOfTheFormatsSectionsAreRefused) {
    const std::string none = "It holds none of the sections of %s.";
    writeFile(file, "");
    expectRefused(file, none);
    std::string garbage;
    // 7919 is odd, so each run of 256 bytes contains each byte value once, 16 times over in 4096
    // bytes. Zero bytes, line ends and brackets all occur, and the content is the same in each
    // run.
    for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 7919) % 256);
    writeFile(file, garbage);
    expectRefused(file, none);
    // Sections of another format; a legend the readers skip; a section of the format with no key.
    writeFile(file,
              "[Main Window]\r\nLeft=5\r\n[Radio Types]\r\nQ610=0\r\n[Version Parameters]\r\n; none\r\n");
    expectRefused(file, none);
}

TEST_F(FileLoad, AFolderAndAHugeFileAreRefusedBeforeAnythingIsRead) {
    expectRefused(dir.root(), "It is not a file but a device, a pipe or a folder.");
    for (const Reader& r : kReaders) {
        // Begins with content the reader would accept, so that size is the sole reason left for
        // refusing it. The comment lines of 1026 bytes are added until the limit is passed, by at
        // most one such line.
        std::string huge = r.smallFile;
        const std::string padding = "; " + std::string(1022, '-') + "\r\n";
        while (huge.size() <= kFormatFileMaxBytes) huge += padding;
        writeFile(file, huge);
        const RadioParms parmsBefore = parms;
        const TransceiverParms specsBefore = specs;
        ini::ClearProfileCache();
        const FileLoadResult result = r.load(parms, specs, file);
        EXPECT_TRUE(result.refused()) << r.name;
        EXPECT_EQ(result.reason, "The file is too large.") << r.name;
        EXPECT_EQ(parms, parmsBefore) << r.name;
        EXPECT_EQ(specs, specsBefore) << r.name;
    }
}

TEST_F(FileLoad, WhatIsNotAFileIsRefusedWithoutWaitingOnIt) {
    for (const test::FileNode& node : test::fileNodes(dir)) {
        if (node.regular) continue;  // empty: refused for want of sections, above
        SCOPED_TRACE(node.what);
        // Opening a pipe that nobody writes to can block for good, so the readers run in a child
        // process. What they change in memory there is not visible here; the outcome therefore
        // comes back as text, with "(changed)" added if a record was touched.
        const auto seen = test::runInChild([&] {
            std::string out;
            for (const Reader& r : kReaders) {
                const RadioParms parmsBefore = parms;
                const TransceiverParms specsBefore = specs;
                const FileLoadResult result = r.load(parms, specs, node.path);
                out += std::string(r.name) + (result.refused() ? ": refused, " : ": taken, ") +
                       result.reason + (parms == parmsBefore && specs == specsBefore ? "\n" : " (changed)\n");
            }
            return out;
        });
        // An empty result stands for a child that did not come back; the text may be read only
        // after this check.
        ASSERT_TRUE(seen) << "a reader did not return";
        std::string expected;
        for (const Reader& r : kReaders)
            expected +=
                std::string(r.name) + ": refused, It is not a file but a device, a pipe or a folder.\n";
        EXPECT_EQ(*seen, expected);
    }
}

TEST_F(FileLoad, AFileTheUserMayNotReadIsRefused) {
    writeFile(file, "[Version Parameters]\r\nComment=x\r\n[Tune Adjusts]\r\nRx Gain=1\r\n");
    ASSERT_EQ(::chmod(file.c_str(), 0), 0);
    // The superuser reads anything: look without that power, as the same user, so that the path
    // stays open and the refusal can only be the readers' own.
    const auto seen = test::runInChild(
        [&] {
            // stat needs access to the folders on the way but no right to read the file. If it
            // fails, the path itself is closed, and a refusal would say nothing about the file's
            // mode.
            struct stat st {};
            if (::stat(file.c_str(), &st) != 0) return std::string("the file cannot be reached");
            std::string out;
            for (const Reader& r : kReaders) {
                const RadioParms before = parms;
                const FileLoadResult result = r.load(parms, specs, file);
                out += std::string(r.name) + (result.refused() ? ": refused, " : ": taken, ") +
                       result.reason + (parms == before ? "\n" : " (changed)\n");
            }
            return out;
        },
        {.withoutFileOverride = true});
    ::chmod(file.c_str(), 0644);
    ASSERT_TRUE(seen);
    // Where the child cannot give up the superuser's override the file stays readable, so the test
    // is skipped instead of failed.
    if (*seen == test::kCannotDropOverride) GTEST_SKIP() << *seen;
    std::string expected;
    for (const Reader& r : kReaders) expected += std::string(r.name) + ": refused, Permission denied.\n";
    EXPECT_EQ(*seen, expected);
}

TEST_F(FileLoad, AMissingFileIsNotRefusedAndOneSectionIsEnough) {
    for (const Reader& r : kReaders) {
        // A missing file and an empty name both give Missing, which callers can tell apart from a
        // refusal.
        FileLoadResult result = r.load(parms, specs, dir.path("absent"));
        EXPECT_EQ(result.status, FileLoadStatus::Missing) << r.name;
        EXPECT_EQ(r.load(parms, specs, "").status, FileLoadStatus::Missing) << r.name;
        writeFile(file, r.smallFile);
        ini::ClearProfileCache();
        result = r.load(parms, specs, file);
        EXPECT_TRUE(result) << r.name;
        EXPECT_TRUE(result.reason.empty()) << r.name;
    }
    // The loop has loaded the four small files in turn into the same records, so their values
    // stand side by side. The 162.5 of the radio-spec file is stored as 162500000, at tune point
    // 1, the "Mid" one. Both the data file and the setup export write "kept".
    EXPECT_EQ(specs.rxGain, 17);
    EXPECT_EQ(specs.RadioSpecs[RadioSpecIndex(1, 6, 1)].rxFrequency, 162500000);
    EXPECT_EQ(parms.VersionInfo.comment, "kept");
}

// As editors on other systems save them: a UTF-8 mark before the least a reader takes is read as
// nothing; UTF-16 text is refused by the name of its encoding.
TEST_F(FileLoad, AUtf8MarkIsReadAsNothingAndUtf16TextIsRefusedByName) {
    for (const Reader& r : kReaders) {
        // These three bytes are the UTF-8 byte order mark. Taken as text they would stand in front
        // of the opening bracket and hide the only section.
        writeFile(file, "\xEF\xBB\xBF" + std::string(r.smallFile));
        ini::ClearProfileCache();
        const FileLoadResult result = r.load(parms, specs, file);
        EXPECT_TRUE(result) << r.name << ": " << result.reason;
    }
    // FF FE marks little-endian UTF-16. The loop adds a zero byte after each character, which is
    // the correct encoding for plain ASCII text.
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string(kReaders[0].smallFile)) (utf16 += c) += '\0';
    writeFile(file, utf16);
    expectRefused(
        file,
        "It is UTF-16 text, which the program neither reads nor writes: it takes single-byte (ANSI) "
        "text only.");
}

TEST(FileRefusedText, FirstLineNamesTheFileTheReasonFollows) {
    EXPECT_EQ(
        FileRefusedText("data file", "/u/a.dat", {FileLoadStatus::Refused, "The file is too large.", {}}),
        "The data file /u/a.dat could not be read.\r\nThe file is too large.");
    // Without a reason the text ends after the first line, with no line break left over.
    EXPECT_EQ(FileRefusedText("test file", "b.tst", {FileLoadStatus::Refused, "", {}}),
              "The test file b.tst could not be read.");
}

TEST(UnreadValuesText, NamesEachKeyWithWhatItKeptAndCountsWhatItCannotShow) {
    // The four strings are section, key, the text found in the file and the value that was kept,
    // in the order in which they appear in the message.
    std::vector<UnreadValue> unread = {{"Device 0 Parameters", "Activity Timeout", "xyz", "30"},
                                       {"Channel 01", "Rx Frequency", "abc", "450.000000"}};
    EXPECT_EQ(UnreadValuesText("data file", "/u/a.dat", unread),
              "Values of the data file /u/a.dat could not be read. Their fields keep the values they had:\r\n"
              "Device 0 Parameters, Activity Timeout=xyz: kept 30\r\n"
              "Channel 01, Rx Frequency=abc: kept 450.000000");
    // 2 + 23 = 25 values, of which 20 are shown: the first two and K0 to K17. K18 to K22 are the
    // "5 more", so K18 must not appear anywhere.
    for (int i = 0; i < 23; ++i) unread.push_back({"S", "K" + std::to_string(i), "?", "0"});
    const std::string text = UnreadValuesText("test file", "b.tst", unread);
    EXPECT_NE(text.find("\r\nS, K17=?: kept 0\r\nand 5 more."), std::string::npos) << text;
    EXPECT_EQ(text.find("K18"), std::string::npos);
}

}  // namespace
