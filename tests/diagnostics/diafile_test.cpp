// The alarm and filter file and the operations on the ID table it fills.
#include "diagnostics/diafile.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/shortid.h"
#include "platform/ini.h"
#include "testsupport.h"
#include "userlocale.h"

using namespace tgx;
using test::readFile;
using test::writeFile;

namespace {

// Addresses are plain numbers with the first octet highest: 127 * 2^24 + 1 = 2130706433. A double
// holds every unsigned 32-bit value exactly, so comparing them with == is sound.
constexpr double kLocal1 = 2130706433;  // 127.0.0.1
constexpr double kLocal2 = 2130706434;
constexpr double kLocal3 = 2130706435;

using Pairs = std::vector<std::pair<int, double>>;

// The used entries as (ID, address) pairs.
Pairs usedEntries(const DiagIdList& t) {
    // Only the first diagIdCount entries count as used; free entries past them may still hold
    // addresses. DiagEntryId gives the stored sixteen bits back signed, so that an ID set as -2 is
    // listed as -2 and not as 65534.
    Pairs out;
    for (int i = 0; i < t.diagIdCount; ++i)
        out.emplace_back(DiagEntryId(t.entries[i]), t.entries[i].ipAddress);
    return out;
}

// Compares every entry, free ones too, since a free entry can carry an address that a save must
// not lose. The lookup of ID 0 compares the default entry, which is a copy of its own and could
// differ even where the index and the entries agree.
void expectSameTables(const DiagIdList& a, const DiagIdList& b) {
    for (size_t i = 0; i < a.entries.size(); ++i) {
        EXPECT_EQ(a.entries[i].id, b.entries[i].id) << i;
        EXPECT_EQ(a.entries[i].ipAddress, b.entries[i].ipAddress) << i;
    }
    EXPECT_EQ(a.diagIdCount, b.diagIdCount);
    EXPECT_EQ(a.diagDefaultIndex, b.diagDefaultIndex);
    EXPECT_EQ(FindIpAddressForId(a, 0), FindIpAddressForId(b, 0));
}

class DiaFile : public ::testing::Test {
  protected:
    // Must stay declared before `file`, whose initializer takes its path from it: members are
    // initialized in the order of declaration.
    test::ScratchDir dir;
    std::string file = dir.path("filter.dia");
    DiagIdList table;
    DiagAlarmLimits limits;

    void SetUp() override { ini::ClearProfileCache(); }

    // The cache is cleared after the write, so that the read takes the new text and not what was
    // kept of the same path. Table and limits are not reset here: a second load in one test starts
    // from what the first left, which the tests of unusable limits depend on.
    void load(const std::string& text) {
        writeFile(file, text);
        ini::ClearProfileCache();
        readDiaFile(file, table, limits);
    }
};

TEST_F(DiaFile, SortsByIdAndTheDefaultFollowsItsEntry) {
    load(
        "[Filters]\r\nFilter IDs 00=12,5,300\r\n[IP Addrs]\r\nIP Addr 00=2130706433,2130706434,2130706435\r\n"
        "[Defaults]\r\nIndex=0\r\n");
    EXPECT_EQ(usedEntries(table), (Pairs{{5, kLocal2}, {12, kLocal1}, {300, kLocal3}}));
    // Index 0 named ID 12 as the file lists them. Sorting 12, 5, 300 puts 12 in place 1, so the
    // index moves from 0 to 1 and ID 0 still finds the address of 12.
    EXPECT_EQ(table.diagDefaultIndex, 1);
    EXPECT_EQ(FindIpAddressForId(table, 0), kLocal1);
    EXPECT_TRUE(IsFreeEntry(table.entries[3]));
    EXPECT_EQ(limits, kDefaultAlarmLimits);
}

TEST_F(DiaFile, NumberedLinesContinueTheListWithoutGaps) {
    load(
        "[Filters]\r\nFilter IDs 01=7,8\r\nFilter IDs 04=9\r\n[IP Addrs]\r\nIP Addr 02=1,2\r\nIP Addr "
        "99=3\r\n");
    EXPECT_EQ(usedEntries(table), (Pairs{{7, 1}, {8, 2}, {9, 3}}));
}

// The list ends at an ID that cannot be read, whichever line holds it: nothing after it is used,
// and the addresses from its place on stay in free entries.
TEST_F(DiaFile, AnUnreadableIdEndsTheList) {
    // Each text has its bad ID in third place: a word, an empty item, -1, and 65535, which is the
    // same sixteen bits as -1. The last one puts it at the head of a second line, where the
    // readable third line must be dropped as well.
    for (const char* ids : {"5,7,x,9,11", "5,7,,9,11", "5,7,-1,9,11", "5,7,65535,9,11",
                            "5,7\r\nFilter IDs 01=x,9\r\nFilter IDs 02=11"}) {
        SCOPED_TRACE(ids);
        load(std::string("[Filters]\r\nFilter IDs 00=") + ids + "\r\n[IP Addrs]\r\nIP Addr 00=1,2,3,4,5\r\n");
        EXPECT_EQ(usedEntries(table), (Pairs{{5, 1}, {7, 2}}));
        // Places 2 to 4 have no ID, yet keep the addresses 3, 4 and 5 that stood there in the
        // file.
        for (size_t i = 2; i < 5; ++i) {
            EXPECT_TRUE(IsFreeEntry(table.entries[i])) << i;
            EXPECT_EQ(table.entries[i].ipAddress, static_cast<double>(i + 1)) << i;
        }
    }
}

TEST_F(DiaFile, AnUnreadableAddressLeavesOnlyItsIdWithout) {
    load("[Filters]\r\nFilter IDs 00=5,7,9,11,13\r\n[IP Addrs]\r\nIP Addr 00=1,zz,3,5e10,-7\r\n");
    // Unlike an ID, a bad address does not end its list: it becomes -1 and the next one keeps its
    // place, so 9 still gets 3. 5e10 is a number but lies above 2^32 - 1, the highest IPv4
    // address, and -7 lies below the range.
    EXPECT_EQ(usedEntries(table), (Pairs{{5, 1}, {7, -1}, {9, 3}, {11, -1}, {13, -1}}));
}

TEST_F(DiaFile, AddressesPastTheIdsStayInFreeEntries) {
    load("[Filters]\r\nFilter IDs 00=5\r\n[IP Addrs]\r\nIP Addr 00=1,2\r\n");
    EXPECT_EQ(table.diagIdCount, 1);
    EXPECT_TRUE(IsFreeEntry(table.entries[1]));
    EXPECT_EQ(table.entries[1].ipAddress, 2);
}

TEST_F(DiaFile, DefaultIndex) {
    const std::string lists = "[Filters]\r\nFilter IDs 00=1,2,3\r\n[IP Addrs]\r\nIP Addr 00=4,5,6\r\n";
    // A negative index is read as 0, so ID 0 takes the address of the first entry, 4.
    load(lists + "[Defaults]\r\nIndex=-3\r\n");
    EXPECT_EQ(table.diagDefaultIndex, 0);
    EXPECT_EQ(FindIpAddressForId(table, 0), 4);
    // A default past the table names no address for ID 0, whatever the file before named.
    load(lists + "[Defaults]\r\nIndex=2000\r\n");
    // The index is kept as the file gave it, even past the table; only the lookup shows that no
    // entry stands there.
    EXPECT_EQ(table.diagDefaultIndex, 2000);
    EXPECT_EQ(FindIpAddressForId(table, 0), -1);
    load(lists + "[Defaults]\r\nIndex=7\r\n");
    EXPECT_EQ(table.diagDefaultIndex, 7);
    EXPECT_EQ(FindIpAddressForId(table, 0), -1);  // copied from the free entry 7
}

// A UTF-8 mark, as editors on other systems write one, is read as nothing; UTF-16 text is refused
// by its encoding's name and changes nothing, rather than reading as an empty file.
TEST_F(DiaFile, AUtf8MarkIsReadAsNothingAndUtf16TextIsRefused) {
    const std::string text = "[Filters]\r\nFilter IDs 00=1,2,3\r\n";
    load("\xEF\xBB\xBF" + text);
    // Finding the three IDs shows that the [Filters] heading right behind the mark was recognized.
    // With no [IP Addrs] section, each ID gets -1.
    EXPECT_EQ(usedEntries(table), (Pairs{{1, -1}, {2, -1}, {3, -1}}));
    const DiagIdList before = table;
    limits.lowRssi = -100;
    std::string utf16 = "\xFF\xFE";
    // Little-endian UTF-16 for plain ASCII: each character followed by a zero byte. The inner +=
    // returns the string, so the zero is appended as a character of its own and does not end the
    // text.
    for (char c : text) (utf16 += c) += '\0';
    writeFile(file, utf16);
    ini::ClearProfileCache();
    const FileLoadResult read = readDiaFile(file, table, limits);
    EXPECT_TRUE(read.refused());
    EXPECT_EQ(read.reason,
              "It is UTF-16 text, which the program neither reads nor writes: it takes single-byte (ANSI) "
              "text only.");
    expectSameTables(table, before);
    EXPECT_EQ(limits.lowRssi, -100);
}

TEST_F(DiaFile, MissingFileGivesTheDefaults) {
    // Filled beforehand, so that the read has something to clear: a missing file empties the
    // table, where a refused one leaves it alone.
    table.entries[0] = {9, 1};
    table.diagIdCount = 1;
    readDiaFile(dir.path("none.dia"), table, limits);
    EXPECT_EQ(limits, kDefaultAlarmLimits);
    EXPECT_EQ(table.diagIdCount, 0);
    EXPECT_TRUE(IsFreeEntry(table.entries[0]));
    EXPECT_EQ(table.entries[0].ipAddress, -1);
    EXPECT_EQ(table.diagDefaultIndex, 0);
}

// A pipe, a device or a folder is neither written nor read, and nothing waits on it; a file, also
// through a link, takes the tables and gives them back.
TEST_F(DiaFile, OnlyAFileIsWrittenOrReadAndNothingWaitsOnAnythingElse) {
    table.entries[0] = {9, kLocal1};
    table.diagIdCount = 1;
    limits.lowRssi = -100;
    for (const test::FileNode& node : test::fileNodes(dir)) {
        SCOPED_TRACE(node.what);
        // Run in a child, so that an open or read that blocks on a pipe fails the test instead of
        // hanging it; an empty result means that the child's calls did not return.
        const auto seen = test::runInChild([&] {
            ini::ClearProfileCache();
            const bool written = writeDiaFile(node.path, table, limits);
            std::string out = written ? "written" : "not written: " + ini::LastWriteError();
            DiagIdList readTable = table;
            DiagAlarmLimits readLimits = limits;
            readTable.entries[1] = {4, -1};  // a mark the read must replace or leave
            readTable.diagIdCount = 2;
            const FileLoadResult read = readDiaFile(node.path, readTable, readLimits);
            out += read.refused() ? ", refused: " + read.reason : ", read";
            // The count tells the two outcomes apart. The written table has one ID, so a real read
            // brings the count from 2 to 1, while a refused read leaves it at 2. Entry 0 is the
            // same in both, so "(tables kept)" is expected either way.
            if (readTable.diagIdCount == 2) out += " (left as it was)";
            const Pairs used = usedEntries(readTable);
            if (!used.empty() && used[0] == Pairs::value_type{9, kLocal1} && readLimits == limits)
                out += " (tables kept)";
            return out;
        });
        ASSERT_TRUE(seen) << "a read or write did not return";
        const std::string notAFile = "It is not a file but a device, a pipe or a folder.";
        EXPECT_EQ(*seen, node.regular ? "written, read (tables kept)"
                                      : "not written: " + notAFile + ", refused: " + notAFile +
                                            " (left as it was) (tables kept)");
    }
}

TEST_F(DiaFile, AlarmsReadUnderEitherSeparator) {
    for (const char* locale : {".", ","}) {
        const test::UserLocale user(locale);
        // Reset for each locale, since High Battery=abc keeps whatever limit was there and the
        // expected value is the default.
        limits = kDefaultAlarmLimits;
        load(
            "[Alarms]\r\nLow Battery=6,5\r\nHigh Battery=abc\r\nLow RSSI=-120\r\nHigh Forward Power=5.5\r\n");
        DiagAlarmLimits expected = kDefaultAlarmLimits;
        expected.lowBattery = 6.5f;
        expected.lowRssi = -120;
        expected.highFwdPower = 5.5f;
        EXPECT_EQ(limits, expected) << locale;
    }
}

// A value that is no usable number leaves its limit as the read found it, the last file's; a missing
// key takes the default.
TEST_F(DiaFile, AnUnusableAlarmValueKeepsTheLimitItHadBefore) {
    // 1e308 is a finite double but far past the range of a float, about 3.4e38, so it has to be
    // turned away like the infinities.
    for (const char* value : {"nan", "inf", "-inf", "1e308", "abc", ""}) {
        SCOPED_TRACE(value);
        load("[Alarms]\r\nLow RSSI=-120\r\nHigh Battery=17\r\nLow Battery=7\r\n");
        ASSERT_EQ(limits.lowRssi, -120);
        load(std::string("[Alarms]\r\nLow RSSI=") + value + "\r\nHigh Battery=" + value + "\r\n");
        // Low Battery was 7 after the first load and has no key in the second, so it goes back to
        // its default, while the two limits with unusable values stay at -120 and 17.
        DiagAlarmLimits expected = kDefaultAlarmLimits;
        expected.lowRssi = -120;
        expected.highBattery = 17;
        EXPECT_EQ(limits, expected);
    }
}

// The limits before any file was read are the defaults, as the program starts with them: the first
// file read, with one unusable limit among good ones, leaves that limit at its default (0 V for High
// Battery would raise that alarm on every unit), and reading it again changes nothing.
TEST_F(DiaFile, AnUnusableLimitInTheFirstFileReadKeepsItsDefault) {
    DiagAlarmLimits expected = kDefaultAlarmLimits;
    expected.lowRssi = -120;
    expected.lowBattery = 7;
    // The second pass starts from the limits the first one left, not from fresh ones.
    for (const char* read : {"first read", "read again"}) {
        SCOPED_TRACE(read);
        load("[Alarms]\r\nLow RSSI=-120\r\nHigh Battery=abc\r\nLow Battery=7\r\n");
        EXPECT_EQ(limits, expected);
    }
}

TEST_F(DiaFile, WritesThirtyTwoIdsALineAndReplacesTheLists) {
    writeFile(file,
              "[Alarms]\r\nNote=kept\r\n[Filters]\r\nFilter IDs 05=99\r\n[IP Addrs]\r\nIP Addr 05=99\r\n"
              "[Other]\r\nKey=kept\r\n");
    for (int i = 0; i < 40; ++i) table.entries[i] = {static_cast<uint16_t>(i + 1), 100.0 + i};
    table.diagIdCount = 40;
    setDefaultEntry(table, 3);
    limits = kDefaultAlarmLimits;
    // The float nearest 0.1 is about 0.1000000015; the file must hold the short "0.1" and not
    // those digits.
    limits.lowFwdPower = 0.1f;
    ASSERT_TRUE(writeDiaFile(file, table, limits));

    ini::ClearProfileCache();
    const auto filters = ini::GetProfileSection(file, "Filters");
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_EQ(filters[0].first, "Filter IDs 00");
    EXPECT_EQ(filters[0].second,
              "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31,32");
    EXPECT_EQ(filters[1], (std::pair<std::string, std::string>{"Filter IDs 01", "33,34,35,36,37,38,39,40"}));
    const auto addrs = ini::GetProfileSection(file, "IP Addrs");
    ASSERT_EQ(addrs.size(), 2u);
    EXPECT_EQ(addrs[1],
              (std::pair<std::string, std::string>{"IP Addr 01", "132,133,134,135,136,137,138,139"}));
    EXPECT_EQ(ini::GetProfileString(file, "Defaults", "Index"), "3");
    EXPECT_EQ(ini::GetProfileString(file, "Alarms", "Low Battery"), "6.5");
    EXPECT_EQ(ini::GetProfileString(file, "Alarms", "Low Forward Power"), "0.1");
    EXPECT_EQ(ini::GetProfileString(file, "Alarms", "Note"), "kept");
    EXPECT_EQ(ini::GetProfileString(file, "Other", "Key"), "kept");
}

TEST_F(DiaFile, EmptyListLeavesBothListsWithoutKeys) {
    writeFile(file, "[Filters]\r\nFilter IDs 00=5\r\n[IP Addrs]\r\nIP Addr 00=1\r\n");
    // The table is empty, as the fixture makes it. The old lines must still go, or ID 5 would come
    // back at the next read.
    ASSERT_TRUE(writeDiaFile(file, table, kDefaultAlarmLimits));
    ini::ClearProfileCache();
    EXPECT_TRUE(ini::GetProfileSection(file, "Filters").empty());
    EXPECT_TRUE(ini::GetProfileSection(file, "IP Addrs").empty());
    EXPECT_EQ(ini::GetProfileString(file, "Defaults", "Index"), "0");
}

TEST_F(DiaFile, EveryIdKeepsItsAddressThroughSaveAndLoad) {
    table.entries[0] = {5, 1};
    table.entries[1] = {7, -1};
    table.entries[2] = {9, 3};
    table.diagIdCount = 3;
    ASSERT_TRUE(writeDiaFile(file, table, kDefaultAlarmLimits));
    ini::ClearProfileCache();
    // The -1 holds the place of an ID without an address. Left out, the 3 would move up to ID 7
    // and ID 9 would have none.
    EXPECT_EQ(ini::GetProfileString(file, "IP Addrs", "IP Addr 00"), "1,-1,3");
    DiagIdList back;
    readDiaFile(file, back, limits);
    EXPECT_EQ(usedEntries(back), (Pairs{{5, 1}, {7, -1}, {9, 3}}));
}

// Takes WithParamInterface and not TestWithParam, because DiaFile already derives from
// ::testing::Test. The parameter is the decimal separator of the user's locale.
class DiaRoundTrip : public DiaFile, public ::testing::WithParamInterface<const char*> {};

INSTANTIATE_TEST_SUITE_P(Locales, DiaRoundTrip, ::testing::Values(".", ","));

TEST_P(DiaRoundTrip, LoadSaveLoadChangesNothing) {
    const test::UserLocale user(GetParam());
    // As an older installation wrote it: CRLF, keys in any case, a point for the decimals.
    load(
        "[ALARMS]\r\nlow rssi=-120\r\nHIGH BATTERY=18.5\r\nLow Forward Power=0.7\r\n"
        "[filters]\r\nFILTER IDS 00=300,12,5,44\r\nfilter ids 01=7\r\n"
        "[ip addrs]\r\nIP ADDR 00=2130706433,2130706434,2130706435\r\nip addr 01=-1,9\r\nIp Addr 02=10\r\n"
        "[DEFAULTS]\r\nindex=2\r\n");
    // Joined, the lists are 300, 12, 5, 44, 7 and kLocal1, kLocal2, kLocal3, -1, 9, 10. So 44 has
    // no address, 7 gets 9, and the sixth address stays in free entry 5. Index 2 named ID 5, which
    // sorts to place 0.
    EXPECT_EQ(usedEntries(table), (Pairs{{5, kLocal3}, {7, 9}, {12, kLocal2}, {44, -1}, {300, kLocal1}}));
    EXPECT_EQ(table.entries[5].ipAddress, 10);
    EXPECT_EQ(table.diagDefaultIndex, 0);
    EXPECT_EQ(FindIpAddressForId(table, 0), kLocal3);
    EXPECT_EQ(limits.lowRssi, -120);
    EXPECT_EQ(limits.highBattery, 18.5f);
    EXPECT_EQ(limits.lowFwdPower, 0.7f);

    const std::string saved = dir.path("saved.dia");
    ASSERT_TRUE(writeDiaFile(saved, table, limits));
    ini::ClearProfileCache();
    DiagIdList again;
    DiagAlarmLimits againLimits;
    readDiaFile(saved, again, againLimits);
    // This covers free entry 5 too: its address 10 must have been written although no ID goes with
    // it.
    expectSameTables(again, table);
    EXPECT_EQ(againLimits, limits);

    const std::string savedTwice = dir.path("twice.dia");
    ASSERT_TRUE(writeDiaFile(savedTwice, again, againLimits));
    // The first save already has the IDs sorted and the default moved with them, so a second save
    // must give the same bytes.
    EXPECT_EQ(readFile(savedTwice), readFile(saved));
    // The file is written with the user's own separator, though the text loaded above had a point;
    // reading takes either.
    EXPECT_NE(readFile(saved).find(std::string("High Battery=18") + GetParam() + "5\r\n"), std::string::npos);
}

TEST(DiagIdTable, DefaultEntryIsACopyTakenWhenSet) {
    DiagIdList t;
    t.entries[0] = {5, 10};
    t.diagIdCount = 1;
    setDefaultEntry(t, 0);
    // Changing the entry does not reach the default: ID 0 answers 10 until setDefaultEntry is
    // called again. Code that edits the default's address has to call it afterwards.
    t.entries[0].ipAddress = 20;
    EXPECT_EQ(FindIpAddressForId(t, 0), 10);
    setDefaultEntry(t, 0);
    EXPECT_EQ(FindIpAddressForId(t, 0), 20);
    // 0 is handed back as an address like any other; only -1 stands for none.
    t.entries[0].ipAddress = 0;
    setDefaultEntry(t, 0);
    EXPECT_EQ(FindIpAddressForId(t, 0), 0);
    t.entries[0].ipAddress = -1;
    setDefaultEntry(t, 0);
    EXPECT_EQ(FindIpAddressForId(t, 0), -1);
}

TEST(DiagIdTable, SortKeepsEachIdWithItsAddressAndTheDefaultOnItsEntry) {
    DiagIdList t;
    const Pairs start{{5, 50}, {-2, 20}, {300, 3}, {5, 51}, {1, 10}};
    for (size_t i = 0; i < start.size(); ++i)
        t.entries[i] = {static_cast<uint16_t>(start[i].first), start[i].second};
    t.diagIdCount = static_cast<int16_t>(start.size());
    setDefaultEntry(t, 2);
    sortIdTable(t);
    // -2 comes first, so the order is by signed value, though the entry stores it as 65534. The
    // two entries with ID 5 keep their order, 50 before 51. The default was on 300 in place 2 and
    // follows it to place 4.
    EXPECT_EQ(usedEntries(t), (Pairs{{-2, 20}, {1, 10}, {5, 50}, {5, 51}, {300, 3}}));
    EXPECT_EQ(t.diagDefaultIndex, 4);
    EXPECT_EQ(FindIpAddressForId(t, 0), 3);

    DiagIdList single;
    single.entries[0] = {9, 1};
    single.diagIdCount = 1;
    sortIdTable(single);
    EXPECT_EQ(usedEntries(single), (Pairs{{9, 1}}));
}

}  // namespace
