// Settings-file access and start-up tables of the common library.
#include "core/inifile.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/filefields.h"

#include "core/modes.h"
#include "core/startup.h"
#include "platform/ini.h"
#include "platform/locale.h"
#include "platform/progdir.h"
#include "testsupport.h"
#include "util/crc32.h"
#include "util/numtext.h"

using namespace tgx;
using test::readFile;
using test::writeFile;

namespace {

// Exercises reading and writing of settings files, the record CRC start taken from them, path
// helpers and the start-up tables. The fixture gives each test a scratch file and an empty profile
// cache, and restores the decimal separator afterwards. The CRC start, program folder, production
// flag and locale override are shared state too, but the fixture does not cover them, so the tests
// that change them set them back themselves.
class IniAccess : public ::testing::Test {
  protected:
    test::ScratchDir dir;
    std::string file = dir.path("unit.dat");
    std::string oldDecimal = decimalSeparator;

    void SetUp() override { ini::ClearProfileCache(); }
    void TearDown() override { decimalSeparator = oldDecimal; }
};

// The file is never written here, so each call returns its default turned into text; the type of
// the default decides the form, as with "True" for a bool.
TEST_F(IniAccess, MissingKeysGiveTheDefaultsText) {
    EXPECT_EQ(ReadIniValue(file, "S", "K", 5), "5");
    EXPECT_EQ(ReadIniValue(file, "S", "K", ""), "");
    EXPECT_EQ(ReadIniValue(file, "S", "K", true), "True");
    EXPECT_EQ(ReadIniValue(file, "S", "K", 2.5), "2.5");
}

// The type of the default selects the treatment: a number makes the text follow the user's
// separator, while a text default returns it as stored. Numeric reading also drops the plus of
// "+5" but leaves "1e5" as it is.
TEST_F(IniAccess, NumbersFollowTheUsersSeparatorOnlyForNumericDefaults) {
    writeFile(file, "[S]\r\nHalf=0.5\r\nNeg=-1.25\r\nPlus=+5\r\nExp=1e5\r\n");
    decimalSeparator = ",";
    EXPECT_EQ(ReadIniValue(file, "S", "Half", 0), "0,5");
    EXPECT_EQ(ReadIniValue(file, "S", "Half", ""), "0.5");
    EXPECT_EQ(ReadIniValue(file, "S", "Neg", 0.0), "-1,25");
    EXPECT_EQ(ReadIniValue(file, "S", "Plus", 0), "5");
    EXPECT_EQ(ReadIniValue(file, "S", "Exp", 0), "1e5");
}

TEST_F(IniAccess, WritesTextNumbersAndBooleans) {
    decimalSeparator = ",";
    EXPECT_TRUE(WriteIniValue(file, "S", "Empty", ""));
    EXPECT_TRUE(WriteIniValue(file, "S", "Flag", true));
    EXPECT_TRUE(WriteIniValue(file, "S", "Level", 1.5));
    EXPECT_TRUE(WriteIniValue(file, "S", "Count", 12));
    EXPECT_EQ(readFile(file), "[S]\r\nEmpty=\r\nFlag=True\r\nLevel=1,5\r\nCount=12\r\n");
    // The explicit length 7 keeps the NUL that ends the entry inside the string. Writing a section
    // replaces its whole content, so the four keys above disappear.
    EXPECT_TRUE(WriteIniSection(file, "S", std::string("Only=1\0", 7)));
    EXPECT_EQ(readFile(file), "[S]\r\nOnly=1\r\n");
}

TEST_F(IniAccess, FieldsKeepTheirValueWhenTheFileCannotSupplyOne) {
    writeFile(file,
              "[S]\r\nByte=300\r\nWord=12.5\r\nFlag=false\r\nBad=abc\r\nText=hello\r\nLevel=0,25\r\n"
              "Huge=1e39\r\nWatts=-2.5\r\n");
    // 1e39 fits a double but exceeds the float maximum of about 3.4e38, so the field must keep
    // 1.5.
    float huge = 1.5f, watts = 0;
    ReadIniField(file, "S", "Huge", huge);  // beyond single precision
    ReadIniField(file, "S", "Watts", watts);
    EXPECT_EQ(huge, 1.5f);
    EXPECT_EQ(watts, -2.5f);
    uint8_t byte = 7;
    int16_t word = 1, missing = 42, bad = 3;
    bool flag = true;
    double level = 0;
    std::string text;
    ReadIniField(file, "S", "Byte", byte);  // does not fit
    // 12.5 lies exactly between two integers and goes to the even one, 12.
    ReadIniField(file, "S", "Word", word);  // halves to even
    ReadIniField(file, "S", "Missing", missing);
    ReadIniField(file, "S", "Bad", bad);
    ReadIniField(file, "S", "Flag", flag);
    ReadIniField(file, "S", "Text", text);
    ReadIniField(file, "S", "Level", level);  // written under a comma locale
    EXPECT_EQ(byte, 7);
    EXPECT_EQ(word, 12);
    EXPECT_EQ(missing, 42);
    EXPECT_EQ(bad, 3);
    EXPECT_FALSE(flag);
    EXPECT_EQ(text, "hello");
    EXPECT_EQ(level, 0.25);
}

// A missing key hands the field its default's text as read back, which is not always the value
// itself: the text holds 15 significant digits, zero has no sign, and text is cut at a NUL.
TEST_F(IniAccess, AMissingKeyGivesAFieldWhatItsDefaultsTextReadsBackAs) {
    writeFile(file, "[S]\r\nOther=1\r\n");
    struct Case {
        double value, expected;
    };
    // 0.1 + 0.2 is stored as 0.30000000000000004, and 15 digits cut that to 0.3. The long integer
    // likewise rounds to 1.23456789012346e18, while -40 and 1e-300 come back unchanged.
    for (const Case& c :
         {Case{0.1 + 0.2, 0.3}, Case{-40, -40}, Case{1234567890123456789.0, 1.23456789012346e18},
          Case{-0.0, 0.0}, Case{1e-300, 1e-300}}) {
        double field = c.value;
        ReadIniField(file, "S", "Missing", field);
        EXPECT_EQ(field, c.expected) << c.value;
        // -0.0 and 0.0 compare equal, so the lost sign shows only through signbit.
        EXPECT_FALSE(std::signbit(field) != std::signbit(c.expected)) << c.value;
    }
    int32_t hz = 450012500;
    filefields::ReadFrequency(file, "S", "Missing", hz);
    EXPECT_EQ(hz, 450012500);
    // A float is recovered exactly from nine significant digits, so the 15-digit text loses
    // nothing here, unlike with some doubles.
    float single = 0.1f;
    ReadIniField(file, "S", "Missing", single);
    EXPECT_EQ(single, 0.1f);
    // A hex row's text holds each entry's low byte only.
    int16_t row[] = {300, -1, 7};
    // 300 is 0x12C and comes back as 0x2C. The entry -1 comes back as 0x0F, not 0xFF, so negative
    // entries do not follow plain masking to eight bits.
    filefields::ReadHexRow(file, "S", "Missing", row);
    EXPECT_EQ(std::vector<int16_t>(std::begin(row), std::end(row)), (std::vector<int16_t>{0x2C, 0x0F, 7}));
    std::string text("ab\0cd", 5);
    ReadIniField(file, "S", "Missing", text);
    EXPECT_EQ(text, "ab");
    decimalSeparator = ",";
    // Whole hertz must survive the trip through text under a comma separator too, including a
    // negative value, one below 100 and the largest int32_t.
    for (int32_t freq : {450012500, -7, 99, 2147483647}) {
        int32_t read = freq;
        filefields::ReadFrequency(file, "S", "Missing", read);
        EXPECT_EQ(read, freq);
    }
    // This value needs 16 significant digits, one more than the text holds, so it reads back as 2.
    double comma = 2.000000000000001;
    ReadIniField(file, "S", "Missing", comma);
    EXPECT_EQ(comma, 2.0);
}

TEST_F(IniAccess, RecordCrcStartComesFromTheSettingsFile) {
    const uint32_t before = RecordCrcStart();
    writeFile(file, "[Checksums]\r\nRecord CRC Start=0x1234ABCD\r\n");
    LoadRecordCrcStart(file);
    EXPECT_EQ(RecordCrcStart(), 0x1234ABCDu);
    // 4294967295 is 0xFFFFFFFF; it is refused and the start loaded before stays in force.
    writeFile(file, "[Checksums]\r\nRecord CRC Start=4294967295\r\n");  // all ones is not a record start
    LoadRecordCrcStart(file);
    EXPECT_EQ(RecordCrcStart(), 0x1234ABCDu);
    SetRecordCrcStart(before);
}

TEST_F(IniAccess, RecordCrcStartRefusesWhatIsNoPlainNumber) {
    const uint32_t before = RecordCrcStart();
    SetRecordCrcStart(0x1234ABCDu);
    // Each text must be refused as a whole, even where a lenient parser would take a leading part
    // such as the 12 of "12abc". The list covers signs, inner blanks, a prefix without digits,
    // more than 32 bits and an exponent.
    for (const char* text : {"-1", "+5", "-0", "0x-1", "0x+5", "0x 5", "0x", "12abc", "1 2", "0x123456789",
                             "4294967295", "99999999999999999999", "1e3"}) {
        writeFile(file, std::string("[Checksums]\r\nRecord CRC Start=") + text + "\r\n");
        ini::ClearProfileCache();
        EXPECT_FALSE(LoadRecordCrcStart(file)) << text;
        EXPECT_EQ(RecordCrcStart(), 0x1234ABCDu) << text;
    }
    // The largest accepted value, one below all ones; a capital X and mixed-case digits are
    // allowed.
    writeFile(file, "[Checksums]\r\nRecord CRC Start=0XfffffffE\r\n");
    ini::ClearProfileCache();
    EXPECT_TRUE(LoadRecordCrcStart(file));
    EXPECT_EQ(RecordCrcStart(), 0xFFFFFFFEu);
    // Zero is a valid start and must not be taken for a missing value.
    writeFile(file, "[Checksums]\r\nRecord CRC Start=0\r\n");
    ini::ClearProfileCache();
    EXPECT_TRUE(LoadRecordCrcStart(file));
    EXPECT_EQ(RecordCrcStart(), 0u);
    SetRecordCrcStart(before);
}

TEST(Paths, FolderNameAndExtension) {
    platform::SetProgramFolderForTests("/opt/tgx");
    EXPECT_EQ(GetFolderPart("D:\\units\\u1.dat"), "D:\\units");
    EXPECT_EQ(GetFolderPart("/home/u/units/u1.dat"), "/home/u/units");
    // A bare file name falls back to the program folder set above, whereas a separator at the very
    // front gives an empty folder.
    EXPECT_EQ(GetFolderPart("u1.dat"), "/opt/tgx");
    EXPECT_EQ(GetFolderPart("\\u1.dat"), "");
    EXPECT_EQ(GetFileNamePart("D:\\units\\u1.dat"), "u1.dat");
    EXPECT_EQ(GetFileNamePart("u1.dat"), "u1.dat");
    EXPECT_EQ(ChangeFileExtension("D:\\units\\u1.dat", "txt"), "u1.txt");
    // The name is cut at its first dot, not its last, so "a.b.c" loses both endings; the folder is
    // dropped as well.
    EXPECT_EQ(ChangeFileExtension("a.b.c", "txt"), "a.txt");
    EXPECT_EQ(ChangeFileExtension("noext", "txt"), "noext.txt");
    EXPECT_EQ(StripAfterBar("Topic|Item"), "Topic");
    EXPECT_EQ(StripAfterBar("Topic"), "Topic");
    // Blanks go from both ends, not just a NUL from the tail.
    EXPECT_EQ(StripTrailingNull(" name "), "name");
    EXPECT_EQ(StripTrailingNull(std::string(" name\0", 6)), "name");

    EXPECT_EQ(GetIniFileName(), "/opt/tgx/talvoragx.ini");
    // With the flag set the settings file is named without a folder. It is global, so it is
    // cleared again below.
    productionFlag = true;
    EXPECT_EQ(GetIniFileName(), "talvoragx.ini");
    productionFlag = false;
    platform::SetProgramFolderForTests("");
}

TEST(Startup, TablesAndLocaleTexts) {
    // The override must be in place before InitStartTables, which fills the separator and sign
    // from it.
    platform::SetLocaleOverride(",", "-");
    InitStartTables();
    EXPECT_EQ(decimalSeparator, ",");
    EXPECT_EQ(negativeSign, "-");
    EXPECT_EQ(GetUserLocaleString(14), ",");
    // In the reflected CRC-32 table, entry 128 is the polynomial itself: seven shifts bring its
    // single bit down to 1, and the eighth step applies the polynomial.
    EXPECT_EQ(crcTable[128], 0xEDB88320u);
    platform::SetLocaleOverride(std::nullopt, std::nullopt);
    decimalSeparator = ".";
}

}  // namespace
