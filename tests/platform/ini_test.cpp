#include "platform/ini.h"

#include <gtest/gtest.h>

#include "testsupport.h"

using namespace tgx::ini;
using tgx::test::readFile;
using tgx::test::writeFile;

namespace {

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
    tgx::test::ScratchDir dir;
    std::string file = dir.path("settings.ini");
    void SetUp() override { ClearProfileCache(); }
};

TEST_F(IniFileTest, ReadsWindowsFormWithoutRegardToCase) {
    writeFile(file, kWindowsFile);
    EXPECT_EQ(GetProfileString(file, "main window", "LEFT"), "120");
    EXPECT_EQ(GetProfileString(file, "Main Window", "windowstate"), "2");
    EXPECT_EQ(GetProfileString(file, "Main Window", "Caption"), "  quoted value  ");
    EXPECT_EQ(GetProfileString(file, "FILENAMES", "data"), "C:\\units\\u1.dat");
    EXPECT_EQ(GetProfileString(file, "Filenames", "Missing"), std::nullopt);
    EXPECT_EQ(GetProfileString(file, "No Section", "Left"), std::nullopt);
    EXPECT_EQ(GetProfileString(dir.path("absent.ini"), "Main Window", "Left"), std::nullopt);
}

TEST_F(IniFileTest, LfFilesReadTheSame) {
    std::string lf = kWindowsFile;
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
    ASSERT_TRUE(WriteProfileString(file, "MAIN WINDOW", "left", "240"));
    ASSERT_TRUE(WriteProfileString(file, "Main Window", "Top", "60"));
    std::string expected = kWindowsFile;
    expected.replace(expected.find("Left=120"), 8, "Left=240");
    expected.insert(expected.find("\r\n\r\n[Filenames]") + 2, "Top=60\r\n");
    EXPECT_EQ(readFile(file), expected);
}

TEST_F(IniFileTest, WriteCreatesFileAndSectionWithCrLf) {
    ASSERT_TRUE(WriteProfileString(file, "Primary Port Settings", "Baud", "9600"));
    ASSERT_TRUE(WriteProfileString(file, "Filenames", "Data", ""));
    EXPECT_EQ(readFile(file), "[Primary Port Settings]\r\nBaud=9600\r\n[Filenames]\r\nData=\r\n");
    EXPECT_EQ(GetProfileString(file, "Filenames", "Data"), "");
}

TEST_F(IniFileTest, WriteIntoAFolderThatDoesNotExistFails) {
    EXPECT_FALSE(WriteProfileString(dir.path("no/such/folder.ini"), "S", "K", "V"));
}

TEST_F(IniFileTest, SectionWriteReplacesOnlyThatSection) {
    writeFile(file, kWindowsFile);
    ASSERT_TRUE(WriteProfileSection(file, "main window", std::string("A=1\0B=2\0", 8)));
    EXPECT_EQ(GetProfileString(file, "Main Window", "Left"), std::nullopt);
    EXPECT_EQ(GetProfileString(file, "Main Window", "B"), "2");
    EXPECT_EQ(GetProfileString(file, "Filenames", "Unknown Key"), "keep me");
    EXPECT_NE(readFile(file).find("; settings written by hand\r\n"), std::string::npos);
    ASSERT_TRUE(WriteProfileSection(file, "Main Window", ""));
    EXPECT_TRUE(GetProfileSection(file, "Main Window").empty());
}

TEST_F(IniFileTest, DeletingAKeyRemovesEveryDuplicate) {
    writeFile(file, kWindowsFile);
    ASSERT_TRUE(DeleteProfileKey(file, "filenames", "DATA"));
    EXPECT_EQ(GetProfileString(file, "Filenames", "Data"), std::nullopt);
    EXPECT_EQ(GetProfileString(file, "Filenames", "Unknown Key"), "keep me");
    ASSERT_TRUE(DeleteProfileSection(file, "Main Window"));
    EXPECT_FALSE(IniDocument::parse(readFile(file)).hasSection("Main Window"));
}

TEST_F(IniFileTest, CacheSeesAChangeMadeBehindItsBack) {
    writeFile(file, "[S]\r\nK=1\r\n");
    EXPECT_EQ(GetProfileString(file, "S", "K"), "1");
    writeFile(file, "[S]\r\nK=22\r\n");  // another size, so the stamp differs even within one tick
    EXPECT_EQ(GetProfileString(file, "S", "K"), "22");
    std::remove(file.c_str());
    EXPECT_EQ(GetProfileString(file, "S", "K"), std::nullopt);
}

TEST(IniDocument, RoundTripIsByteForByte) {
    const std::string odd = "no section line\n[A]\r\nx = 1 \r\n[a]\r\nx=shadowed\r\nlast line without end";
    const IniDocument doc = IniDocument::parse(odd);
    EXPECT_EQ(doc.serialize(), odd);
    EXPECT_EQ(doc.value("A", "X"), "1");
}

}  // namespace

namespace {

TEST_F(IniFileTest, BatchStoresTheFileOnceAtTheEnd) {
    writeFile(file, kWindowsFile);
    {
        WriteBatch batch(file);
        ASSERT_TRUE(WriteProfileString(file, "Main Window", "Left", "1"));
        ASSERT_TRUE(WriteProfileString(file, "New Section", "Key", "2"));
        {
            WriteBatch nested(file);
            ASSERT_TRUE(DeleteProfileKey(file, "Filenames", "Unknown Key"));
        }
        EXPECT_EQ(readFile(file), kWindowsFile);  // nothing stored yet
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
    EXPECT_TRUE(WriteProfileString(nowhere, "S", "K", "V"));
    EXPECT_FALSE(batch.commit());
}

TEST(IniDocument, ManyNewKeysKeepTheIndexInStep) {
    IniDocument doc = IniDocument::parse("[A]\r\na0=0\r\n\r\n[B]\r\nb0=0\r\n");
    for (int i = 1; i < 50; ++i) {
        doc.setValue("A", "a" + std::to_string(i), std::to_string(i));
        doc.setValue("B", "b" + std::to_string(i), std::to_string(-i));
    }
    const IniDocument reparsed = IniDocument::parse(doc.serialize());
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(doc.value("A", "a" + std::to_string(i)), std::to_string(i));
        EXPECT_EQ(reparsed.value("B", "B" + std::to_string(i)), i ? std::to_string(-i) : "0");
    }
    EXPECT_NE(doc.serialize().find("a49=49\r\n\r\n[B]"), std::string::npos);
}

}  // namespace
