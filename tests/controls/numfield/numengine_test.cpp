/*
 * Checks the functions behind a number field: text to value and back, filtering of keys and of
 * whole texts, holding a text to its range, and stepping. Most tests walk a table whose rows pair
 * settings and input with the expected result. Settings come from the type's defaults, which
 * contain localized text, so where separators matter the locale scope is set up before the rows
 * are built. Parsing alone does not enforce the limits; normalizing and stepping do that, and both
 * hand back formatted text.
 */
#include "controls/numfield/numengine.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "numfield_testlocale.h"

namespace tgx::numfield {
namespace {

using test::NumLocaleScope;

// The settings a field of `type` has after choosing that type, with optional changes on top.
NumSettings typed(int type, int maxLength = INT_MIN) {
    NumSettings s;
    // The type has to be set first, because SetTypeDefaults chooses the defaults by it.
    s.NumType = static_cast<int16_t>(type);
    SetTypeDefaults(s);
    // Applied after the defaults, which would otherwise overwrite it. INT_MIN marks "not given",
    // since 0 and -5 are lengths that the tests really pass.
    if (maxLength != INT_MIN) s.MaxLength = static_cast<int16_t>(maxLength);
    return s;
}

// Replaces the limits and picture after the type defaults are in. Nothing is checked or localized
// here, so a caller can pass a minimum above the maximum.
NumSettings ranged(int type, double lo, double hi, const QString& format) {
    NumSettings s = typed(type);
    s.NumMin = lo;
    s.NumMax = hi;
    s.NumFormat = format;
    return s;
}

struct ParseCase {
    NumSettings settings;
    QString text;
    // For a radio frequency, true asks for hertz while the text stays in megahertz: "450.125"
    // gives 450125000 instead of 450.125.
    bool inHertz;
    double value;
};

TEST(NumEngineConversion, ParsesEveryTypeUnderDotLocale) {
    NumLocaleScope dot(u'.');
    const std::vector<ParseCase> cases = {
        {typed(DecimalByte), "", false, 0},
        {typed(DecimalByte), "42", false, 42},
        {typed(SignedDecimalByte), "-", false, 0},
        {typed(SignedDecimalByte), "-17", false, -17},
        {typed(SignedUserDecimal), "1-2", false, 0},
        {typed(UserFloat), "12..", false, 0},
        {typed(UserFloat), "12.5", false, 12.5},
        {typed(UserFloat), ".5", false, 0.5},
        {typed(UserFloat), "5.", false, 5},
        {typed(UserFloat), "1a", false, 0},
        {typed(SignedUserFloat), "-3.25", false, -3.25},
        {typed(RadioFrequency), "450.125", false, 450.125},
        {typed(RadioFrequency), "450.125", true, 450125000},
        {typed(HexByte), "ff", false, 255},
        {typed(HexByte), "1FF", false, 511},
        {typed(HexByte), "zz", false, 0},
        {typed(HexLong), "123456789", false, 0x12345678},
        {typed(AlphaAddress), "P", false, 0},
        {typed(AlphaAddress), "AP", false, 16},
        {typed(AlphaAddress), "OOOOOOOO", false, 4294967295.0},
        {typed(IpAddress), "192.168.1.300", false, (192.0 * 16777216) + (168 * 65536) + (1 * 256) + 44},
        {typed(IpAddress), "1.2", false, 16777216.0 + 2 * 65536},
        {typed(IpAddress, 7), "1.2", false, 258},
        {typed(IpAddress), "999999999999999999999.1.1.1", false, 4278255873.0},  // octet taken modulo 256
        {typed(HexBytes), "12:34", false, 0x123400000000},
        {typed(HexBytes), "1:2:3:4:5:6", false, 0x010203040506},
        {typed(HexBytes), "123:456", false, 0x124500000000},
        {typed(99), "42", false, 42},
    };
    // The largest values here need 48 bits, which a double holds exactly.
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(ParseNumber(c.text, c.settings, c.inHertz), c.value)
            << "type " << c.settings.NumType << " text \"" << c.text.toStdString() << "\"";
}

struct FormatCase {
    NumSettings settings;
    double value;
    // True means that the value is in hertz and is divided by a million for the text.
    bool inHertz;
    QString text;
};

TEST(NumEngineConversion, FormatsEveryTypeUnderDotLocale) {
    NumLocaleScope dot(u'.');
    // Hex fields keep the low digits: 300 is 0x12C and shows "2C", 65541 is 0x10005 and shows
    // "0005". Values too large for the conversion come out as plain decimal text instead. With
    // length 8 a hex byte field has three groups and shows the lowest three bytes, "0D:0E:0F". A
    // negative alpha address gives empty text.
    const std::vector<FormatCase> cases = {
        {typed(HexByte), 255, false, "FF"},
        {typed(HexByte), -1, false, "FF"},
        {typed(HexByte), 300, false, "2C"},
        {typed(HexByte), 40000, false, "40000"},  // beyond a 16-bit integer: plain text
        {typed(HexInteger), 65541, false, "0005"},
        {typed(HexInteger), 1e10, false, "10000000000"},
        {typed(HexLong), 4294967295.0, false, "FFFFFFFF"},
        {typed(RadioFrequency), 450125000, true, "450.125000"},
        {typed(RadioFrequency), 450.125, false, "450.125000"},
        {typed(AlphaAddress), 16, false, "AP"},
        {typed(AlphaAddress), 0, false, "P"},
        {typed(AlphaAddress), -1, false, ""},
        {typed(IpAddress, 7), 258, false, "1.2"},
        {typed(IpAddress), 3232235777.0, false, "192.168.1.1"},
        {typed(HexBytes), 0x0A0B0C0D0E0F, false, "0A:0B:0C:0D:0E:0F"},
        {typed(HexBytes, 8), 0x0A0B0C0D0E0F, false, "0D:0E:0F"},
        {typed(HexBytes), 281474976710655.0, false, "FF:FF:FF:FF:FF:FF"},
        {typed(UserFloat), 2.5, false, "2.50"},
        {typed(UserFloat), -1.5, false, "-1.50"},
        {typed(UserFloat), -0.001, false, "0.00"},  // no "-0.00"
        {typed(DecimalByte), 2.5, false, "2"},      // halves to even
        {typed(DecimalByte), 3.5, false, "4"},
        {ranged(UserDecimal, 0, 999, "000"), 7, false, "007"},
        {ranged(UserDecimal, 0, 999, ""), 12.5, false, "12.5"},  // no picture: plain text
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatNumber(c.value, c.settings, c.inHertz), c.text)
            << "type " << c.settings.NumType << " value " << c.value;
}

TEST(NumEngineConversion, CommaLocaleReadsAndWritesWithComma) {
    NumLocaleScope comma(u',');
    EXPECT_DOUBLE_EQ(ParseNumber("450,125", typed(RadioFrequency), true), 450125000);
    // The dot is not the separator in this locale, so the whole text is malformed and gives 0, not
    // 450.
    EXPECT_DOUBLE_EQ(ParseNumber("450.125", typed(RadioFrequency), false), 0);
    EXPECT_EQ(FormatNumber(450125000, typed(RadioFrequency), true), "450,125000");
    EXPECT_EQ(FormatNumber(-2.5, typed(SignedUserFloat), false), "-2,50");
    // Addresses keep their dots.
    EXPECT_EQ(FormatNumber(3232235777.0, typed(IpAddress), false), "192.168.1.1");
    EXPECT_DOUBLE_EQ(ParseNumber("192.168.1.1", typed(IpAddress), false), 3232235777.0);
}

TEST(NumEngineConversion, OtherNegativeSignIsHonoured) {
    NumLocaleScope minus(u'.', QChar(0x2212));
    const QString negative = QString(QChar(0x2212)) + "5";
    EXPECT_DOUBLE_EQ(ParseNumber(negative, typed(SignedUserDecimal), false), -5);
    // The plain hyphen stops being a sign once the locale uses another one.
    EXPECT_DOUBLE_EQ(ParseNumber("-5", typed(SignedUserDecimal), false), 0);
    EXPECT_EQ(FormatNumber(-5, typed(SignedUserDecimal), false), negative);
}

TEST(NumEngineConversion, HexBytesRoundTripAtEveryGroupCount) {
    const double value = 0x0A0B0C0D0E0F;
    // Each group takes two digits and a colon, except that the last has no colon, hence 3n - 1
    // characters. Only the low n bytes survive: for n = 2 the text is "0E:0F" and the value 14 *
    // 256 + 15 = 3599.
    for (int n = 1; n <= 6; ++n) {
        const QString text = ValueToHexBytes(value, n);
        EXPECT_EQ(text.size(), 3 * n - 1);
        EXPECT_DOUBLE_EQ(HexBytesToValue(text, n), std::fmod(value, std::pow(256.0, n))) << "n " << n;
    }
}

TEST(NumEngineConversion, LocalizeBringsStoredTextIntoCurrentLocale) {
    NumLocaleScope comma(u',');
    // A blank stands for the decimal separator and a tilde for the negative sign, while a plus is
    // dropped wherever it stands. Colons pass through untouched.
    const std::vector<std::pair<QString, QString>> texts = {
        {"100.000000", "100,000000"},
        {"-30", "-30"},
        {"5 0", "5,0"},
        {"12:34", "12:34"},
        {"+5", "5"},  // a plus sign never comes back as a minus
        {"5+", "5"},
        {"~5", "-5"},
    };
    for (const auto& [stored, expected] : texts)
        EXPECT_EQ(LocalizeText(stored), expected) << stored.toStdString();
    EXPECT_EQ(LocalizeFormat("0.00"), "0,00");
    // In a format a minus is read as the separator, unlike in a stored text, where "-30" keeps its
    // sign.
    EXPECT_EQ(LocalizeFormat("-0"), ",0");
    EXPECT_EQ(LocalizeIpText("192,168,1,1"), "192.168.1.1");
}

TEST(NumEngineTypes, TypeDefaultsFollowTheLocaleExceptForAddresses) {
    NumLocaleScope comma(u',');
    NumSettings frequency = typed(RadioFrequency);
    EXPECT_EQ(frequency.NumFormat, "0,000000");
    EXPECT_EQ(frequency.NumText, "100,000000");
    // Just long enough for the default text: three digits, the separator and six decimals.
    EXPECT_EQ(frequency.MaxLength, 10);
    EXPECT_DOUBLE_EQ(frequency.NumIncUpDn, 0.01);
    EXPECT_EQ(typed(UserFloat).NumFormat, "0,00");
    EXPECT_EQ(typed(IpAddress).NumFormat, "0.0.0.0");
    EXPECT_EQ(typed(IpAddress).NumText, "0.0.0.0");
    EXPECT_EQ(typed(HexBytes).NumFormat, "00:00:00:00:00:00");

    const NumSettings ascii = typed(ASCII);
    EXPECT_EQ(ascii.MaxLength, 256);
    EXPECT_DOUBLE_EQ(ascii.NumMin, 32);
    EXPECT_DOUBLE_EQ(ascii.NumMax, 126);
    // ASCII fields have no stepping, so all four increments are covered by one sum.
    EXPECT_DOUBLE_EQ(
        ascii.NumIncUpDn + ascii.NumIncPageUpDn + ascii.NumIncCtrlUpDn + ascii.NumIncCtrlPageUpDn, 0);
    const NumSettings byte = typed(DecimalByte);
    EXPECT_DOUBLE_EQ(byte.NumIncCtrlUpDn, 0);
    EXPECT_DOUBLE_EQ(byte.NumIncCtrlPageUpDn, 0);
}

TEST(NumEngineTypes, UnknownTypeLeavesSettingsAlone) {
    // One number above the known types and one below.
    for (int type : {18, -1}) {
        NumSettings s = ranged(UserFloat, 3, 7, "0.0");
        // Changed only after the limits and format are filled in, so a call that wrote anything
        // would show up below.
        s.NumType = static_cast<int16_t>(type);
        SetTypeDefaults(s);
        EXPECT_EQ(s.NumFormat, "0.0");
        EXPECT_DOUBLE_EQ(s.NumMin, 3);
        EXPECT_DOUBLE_EQ(s.NumMax, 7);
        EXPECT_EQ(s.MaxLength, 32);
    }
}

TEST(NumEngineTypes, GroupCountsAreBoundedByTheValue) {
    struct Case {
        int type;
        int maxLength;
        int groups;
    };
    // The counts follow length / 4 + 1 for IP addresses and length / 3 + 1 for hex bytes, a group
    // plus its separator taking four or three characters. The result is then held between 1 and
    // the four or six groups that the value has: length 11 gives 2 + 1 = 3, while 16 would give 5
    // and is cut to 4. Types without groups give 0.
    const std::vector<Case> cases = {
        {IpAddress, 0, 1},  {IpAddress, 3, 1},   {IpAddress, 4, 2},  {IpAddress, 11, 3},
        {IpAddress, 12, 4}, {IpAddress, 15, 4},  {IpAddress, 16, 4}, {IpAddress, 32767, 4},
        {IpAddress, -5, 1}, {HexBytes, 2, 1},    {HexBytes, 3, 2},   {HexBytes, 14, 5},
        {HexBytes, 15, 6},  {HexBytes, 17, 6},   {HexBytes, 18, 6},  {HexBytes, 32767, 6},
        {UserFloat, 15, 0}, {DecimalByte, 3, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CountGroups(typed(c.type, c.maxLength)), c.groups) << c.type << " / " << c.maxLength;
}

TEST(NumEngineTypes, FieldDescriptors) {
    struct Row {
        int type;
        int limitType;
        QString limitFormat;
        int stepType;
        bool limitsSettable;
        bool stepsSettable;
    };
    NumLocaleScope dot(u'.');
    // These describe the fields in which a number field's own limits, steps and length are edited.
    // The plain byte, integer and long types have fixed limits, and ASCII has limits but no steps.
    // The last row is an unknown type, which falls back to field type 0 and format "0" and leaves
    // both settable.
    const std::vector<Row> rows = {
        {DecimalByte, 0, "0", 3, false, true},
        {SignedDecimalByte, 1, "0", 3, false, true},
        {HexByte, 2, "00", 2, false, true},
        {SignedDecimalInteger, 4, "0", 3, false, true},
        {HexInteger, 5, "0000", 5, false, true},
        {SignedDecimalLong, 7, "0", 6, false, true},
        {HexLong, 8, "00000000", 8, false, true},
        {RadioFrequency, 9, "0.000000", 9, true, true},
        {SignedUserDecimal, 11, "0", 3, true, true},
        {SignedUserFloat, 13, "0.00", 12, true, true},
        {ASCII, 0, "0", 3, true, false},
        {AlphaAddress, 8, "00000000", 8, true, true},
        {IpAddress, 16, "0.0.0.0", 16, true, true},
        {HexBytes, 17, "00:00:00:00:00:00", 17, true, true},
        {40, 0, "0", 0, true, true},
    };
    for (const auto& r : rows) {
        NumSettings s = typed(r.type);
        if (r.type == 40) s.NumType = 40;
        EXPECT_EQ(LimitFieldType(s), r.limitType) << r.type;
        EXPECT_EQ(LimitFieldFormat(s), r.limitFormat) << r.type;
        EXPECT_EQ(StepFieldType(s), r.stepType) << r.type;
        EXPECT_EQ(LimitsSettable(s), r.limitsSettable) << r.type;
        EXPECT_EQ(StepsSettable(s), r.stepsSettable) << r.type;
        EXPECT_EQ(LengthFieldType(s), r.type == 40 ? 0 : 3) << r.type;
    }
    // The format has as many groups as the length allows: 8 / 3 + 1 = 3 here, and 7 / 4 + 1 = 2
    // for the IP address below.
    EXPECT_EQ(FormatFieldText(typed(HexBytes, 8)), "00:00:00");
    EXPECT_EQ(FormatFieldText(typed(IpAddress, 7)), "0.0");
    NumSettings unknown = typed(UserDecimal);
    unknown.NumType = 99;
    EXPECT_EQ(FormatFieldText(unknown), "0");
    EXPECT_EQ(FormatFieldType(unknown), 0);
}

TEST(NumEngineFilter, ScanRecordsOnlyWhatItHoldsButCountsAll) {
    NumLocaleScope dot(u'.');
    SeparatorScan scan;
    // Recorded positions count from 1 while the arrays are indexed from 0: the sixth colon is at
    // offset 11 and is recorded as 12 in colonPos[5]. Counting continues for colons that come
    // after it.
    ScanSeparators(scan, "1:2:3:4:5:6:7:8:9:10.1.2.3.4.5--x-");
    EXPECT_EQ(scan.colonCount, 9);
    EXPECT_EQ(scan.colonPos[5], 12);
    EXPECT_EQ(scan.decimalCount, 5);
    EXPECT_EQ(scan.decimalPos[3], 27);
    EXPECT_EQ(scan.negativeCount, 3);
    EXPECT_EQ(scan.negativePos[2], 34);
}

struct KeyCase {
    NumSettings settings;
    QString text;
    // Offset from 0, where the key would land. The selected characters are the ones it would
    // replace.
    int selStart;
    int selLength;
    QChar key;
    // Otherwise the character to insert, which may differ from the key: 'f' becomes 'F', and a
    // blank in an IP address becomes a dot.
    int result;  // 0 drops the key
};

TEST(NumEngineFilter, KeysPerType) {
    NumLocaleScope dot(u'.');
    // Case is changed before the range check: 'q' is 113, above the limit of 90, yet it passes as
    // 'Q', which is 81.
    NumSettings upperAscii = ranged(ASCII, 48, 90, "A");
    NumSettings bareAscii = typed(ASCII);
    // With no format the case of a key is left alone.
    bareAscii.NumFormat.clear();
    const NumSettings ip = typed(IpAddress);
    const NumSettings mac = typed(HexBytes);
    // A separator or sign inside the selection does not count as present, since the key replaces
    // it: a dot over the dot of "12.5" passes, a dot over its 5 does not. A sign is accepted only
    // at offset 0. Address groups add two rules: a separator may not touch another one, and a
    // selection that begins on a separator is refused, though one that merely contains it is fine.
    // Four octets allow three dots and six bytes allow five colons.
    const std::vector<KeyCase> cases = {
        {typed(DecimalByte), "1", 1, 0, u'5', '5'},
        {typed(DecimalByte), "1", 1, 0, u'a', 0},
        {typed(DecimalByte), "1", 1, 0, u'-', 0},
        {typed(HexByte), "", 0, 0, u'f', 'F'},
        {typed(HexByte), "", 0, 0, u'g', 0},
        {typed(AlphaAddress), "", 0, 0, u'p', 'P'},
        {typed(AlphaAddress), "", 0, 0, u'q', 0},
        {typed(SignedDecimalByte), "12", 0, 0, u'-', '-'},
        {typed(SignedDecimalByte), "12", 1, 0, u'-', 0},
        {typed(SignedDecimalByte), "-12", 0, 0, u'-', 0},
        {typed(SignedDecimalByte), "-12", 0, 2, u'-', '-'},
        {typed(UserFloat), "12", 2, 0, u'.', '.'},
        {typed(UserFloat), "12.5", 4, 0, u'.', 0},
        {typed(UserFloat), "12.5", 2, 1, u'.', '.'},
        {typed(RadioFrequency), "12.5", 3, 1, u'.', 0},
        {typed(UserFloat), "12", 0, 0, u'-', 0},
        {typed(SignedUserFloat), "12.5", 0, 0, u'-', '-'},
        {typed(SignedUserFloat), "12.5", 2, 1, u'.', '.'},
        {ip, "192", 3, 0, u'.', '.'},
        {ip, "192", 3, 0, u' ', '.'},
        {ip, "1.2.3.4", 7, 0, u'.', 0},
        {ip, "1.2", 2, 0, u'.', 0},            // right after a dot
        {ip, "1.2", 1, 0, u'.', 0},            // right before a dot
        {ip, "12", 0, 0, u'.', 0},             // never first
        {ip, "11.22.33.44", 1, 3, u'.', '.'},  // in place of a selected dot
        {ip, "1.2.3.4", 1, 2, u'.', 0},        // a selection starting at a dot
        {ip, "1", 1, 0, u'a', 0},
        {mac, "0011", 2, 0, u':', ':'},
        {mac, "0011", 2, 0, u'b', 'B'},
        {mac, "00:11:22:33:44:55", 17, 0, u':', 0},
        {mac, "00:11:22:33:44:55", 1, 2, u':', ':'},
        {mac, "00:11:22:33:44:55", 2, 1, u':', 0},  // the selection starts at a colon
        {typed(ASCII), "", 0, 0, u'Q', 'q'},
        {typed(ASCII), "", 0, 0, QChar(31), 0},
        {bareAscii, "", 0, 0, u'Q', 'Q'},
        {upperAscii, "", 0, 0, u'q', 'Q'},
        {upperAscii, "", 0, 0, u'5', '5'},
        {upperAscii, "", 0, 0, u'~', 0},
        {typed(77), "", 0, 0, u'7', '7'},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FilterKey({c.text, c.selStart, c.selLength}, c.key.unicode(), c.settings), c.result)
            << "type " << c.settings.NumType << " text \"" << c.text.toStdString() << "\" at " << c.selStart
            << "+" << c.selLength << " key " << int(c.key.unicode());
}

TEST(NumEngineFilter, EditingKeysPassAndControlCodesDrop) {
    for (int type = 0; type < kNumTypeCount; ++type) {
        const NumSettings s = typed(type);
        // Carriage return, backspace and tab must come through for every type, even where the type
        // would refuse them as text.
        for (int code : {13, 8, 9}) EXPECT_EQ(FilterKey({"1", 1, 0}, code, s), code) << type;
        for (int code : {22, 3, 24, 27}) EXPECT_EQ(FilterKey({"1", 1, 0}, code, s), 0) << type;
    }
}

TEST(NumEngineFilter, CommaLocaleKeys) {
    NumLocaleScope comma(u',');
    EXPECT_EQ(FilterKey({"12", 2, 0}, ',', typed(UserFloat)), ',');
    EXPECT_EQ(FilterKey({"12", 2, 0}, '.', typed(UserFloat)), 0);
    EXPECT_EQ(FilterKey({"192", 3, 0}, '.', typed(IpAddress)), '.');
    // The address rule looks for the dot whatever the locale, so the locale's own separator is
    // refused.
    EXPECT_EQ(FilterKey({"192", 3, 0}, ',', typed(IpAddress)), 0);
    EXPECT_EQ(FilterKey({"1.2.3", 5, 0}, '.', typed(IpAddress)), '.');
}

TEST(NumEngineFilter, GroupRuleStaysInsideWhatTheScanRecorded) {
    // A length beyond what the value holds: more separators than positions recorded.
    const NumSettings ip = typed(IpAddress, 32767);
    const QString text = "11.22.33.44.55.66.77";
    // The selection covers offsets 1 and 2, and the dot at offset 2 is among the recorded ones.
    // The next call covers the dot at offset 17, which is not recorded and so cannot be recognized
    // as replaced.
    EXPECT_EQ(FilterKey({text, 1, 2}, '.', ip), '.');  // first dot, recorded
    EXPECT_EQ(FilterKey({text, 16, 2}, '.', ip), 0);   // sixth dot, beyond the record
    const NumSettings mac = typed(HexBytes, 32767);
    EXPECT_EQ(FilterKey({"1:2:3:4:5:6:7:8", 15, 0}, ':', mac), 0);
}

struct TextCase {
    NumSettings settings;
    QString text;
    QString result;
};

TEST(NumEngineFilter, ChangeFilterKeepsLongestValidBeginning) {
    NumLocaleScope dot(u'.');
    // Text is cut at the first character that does not fit, not cleaned of it: "12a5" gives "12",
    // not "125". If nothing is left, a valid value takes its place, such as "100.000000" for a
    // frequency, but empty input stays empty. Too many signs or separators discard the whole text,
    // so "--1" becomes the minimum, "-128". A sign in the wrong place is let through here, as in
    // "1-2". Hex digits are raised to capitals, whereas a small letter ends an alpha address.
    const std::vector<TextCase> cases = {
        {typed(DecimalByte), "", ""},
        {typed(DecimalByte), "12a5", "12"},
        {typed(DecimalByte), "a5", "0"},
        {typed(SignedDecimalByte), "1-2", "1-2"},
        {typed(SignedDecimalByte), "--1", "-128"},
        {typed(UserFloat), "1.2.3", "0.00"},
        {typed(UserFloat), "3.5x", "3.5"},
        {typed(SignedUserFloat), "-1.5-", "-4294967295.00"},
        {typed(SignedUserFloat), "-1.5", "-1.5"},
        {typed(RadioFrequency), "abc", "100.000000"},
        {typed(HexByte), "1fz", "1F"},
        {typed(AlphaAddress), "xA", "P"},
        {typed(AlphaAddress), "Aa", "A"},
        {typed(IpAddress), "1.2 3", "1.2"},
        {typed(HexBytes), "0a:1b:zz", "0A:1B:"},
        {typed(ASCII), QString(QChar(1)) + "abc", "a"},
        {typed(ASCII), "ab" + QString(QChar(1)) + "c", "ab"},
        {typed(55), "7x", "7"},
    };
    for (const auto& c : cases) {
        const QString filtered = FilterText(c.text, c.settings);
        EXPECT_EQ(filtered, c.result)
            << "type " << c.settings.NumType << " \"" << c.text.toStdString() << "\"";
        // A replacement such as "-128" has to be acceptable text for its own type, or filtering
        // after each change would never settle.
        EXPECT_EQ(FilterText(filtered, c.settings), filtered) << "a second pass must change nothing";
    }
}

TEST(NumEngineNormalize, HoldsTextToTypeAndRange) {
    NumLocaleScope dot(u'.');
    NumSettings ipFloor = typed(IpAddress);
    ipFloor.NumMin = 16777216;
    NumSettings alphaCapped = typed(AlphaAddress);
    // "AAA" is 0x111 = 273, above the cap, and comes back as 255, written "OO".
    alphaCapped.NumMax = 255;
    // The value is read, held to the limits and written in the field's format, so "1FF" goes 511,
    // 255, "FF". Unreadable or empty text counts as 0 and may then be raised: with limits 5 to 10,
    // "" gives "5". Leading blanks are ignored. ASCII text is kept as it is, capitals included,
    // although the key filter may change case.
    const std::vector<TextCase> cases = {
        {typed(DecimalByte), "300", "255"},
        {typed(DecimalByte), "-5", "0"},
        {typed(DecimalByte), "  42", "42"},
        {typed(DecimalByte), "", "0"},
        {typed(SignedDecimalByte), "1-2", "0"},
        {typed(SignedDecimalByte), "-200", "-128"},
        {typed(DecimalLong), "99999999999", "4294967295"},
        {ranged(UserFloat, 0, 100, "0.00"), "3", "3.00"},
        {ranged(UserFloat, 0, 100, "0.00"), "250", "100.00"},
        {ranged(SignedUserFloat, -10, 10, "0.0"), "-11", "-10.0"},
        {ranged(UserDecimal, 5, 10, "0"), "", "5"},
        {typed(RadioFrequency), "50", "100.000000"},
        {typed(RadioFrequency), "450.1", "450.100000"},
        {typed(HexByte), "1FF", "FF"},
        {typed(HexByte), "f", "0F"},
        {typed(HexLong), "", "00000000"},
        {typed(AlphaAddress), "PPA", "A"},
        {alphaCapped, "AAA", "OO"},
        {ipFloor, "0.5", "1.0.0.0"},
        {typed(IpAddress), "192.168.001.001", "192.168.1.1"},
        {typed(HexBytes), "0a:1b:zz", "0A:1B:00:00:00:00"},
        {typed(ASCII), "Hello ~", "Hello ~"},
        {typed(ASCII), "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormalizeText(c.text, c.settings), c.result)
            << "type " << c.settings.NumType << " \"" << c.text.toStdString() << "\"";
}

TEST(NumEngineNormalize, CommaLocale) {
    NumLocaleScope comma(u',');
    EXPECT_EQ(NormalizeText("3,5", typed(UserFloat)), "3,50");
    // The text is cut at the dot before it is read, leaving "3". Parsing "3.5" directly would give
    // 0 in this locale.
    EXPECT_EQ(NormalizeText("3.5", typed(UserFloat)), "3,00");
    EXPECT_EQ(NormalizeText("50", typed(RadioFrequency)), "100,000000");
    EXPECT_EQ(NormalizeText("10.1.1.1", typed(IpAddress)), "10.1.1.1");
}

struct StepCase {
    NumSettings settings;
    QString text;
    double step;
    QString result;
};

TEST(NumEngineStep, WrapsWholeStepsAndClampsFractions) {
    NumLocaleScope dot(u'.');
    NumSettings alphaCapped = typed(AlphaAddress);
    alphaCapped.NumMax = 100;
    // A whole step past a limit lands on the opposite limit itself, not on the remainder: 65530 +
    // 10 gives 0, not 4, and 5 - 10 gives 65535. Reaching a limit exactly does not wrap, so 1000 -
    // 1000 stays 0. A fractional step stops at the limit: 999 + 0.1 stays 999. Steps on addresses
    // carry between groups, so adding 256 raises the third octet by one. Unreadable text steps
    // from 0.
    const std::vector<StepCase> cases = {
        {typed(RadioFrequency), "998.5", 1, "100.000000"},
        {typed(RadioFrequency), "998.8", 0.1, "998.900000"},
        {typed(RadioFrequency), "999.000000", 0.1, "999.000000"},
        {typed(RadioFrequency), "100.000000", -0.01, "100.000000"},
        {typed(RadioFrequency), "100.000000", -1, "999.000000"},
        {typed(HexByte), "FF", 1, "00"},
        {typed(HexByte), "00", -1, "FF"},
        {typed(HexByte), "F0", 16, "00"},
        {typed(DecimalInteger), "65530", 10, "0"},
        {typed(DecimalInteger), "5", -10, "65535"},
        {typed(DecimalInteger), "1000", -1000, "0"},
        {typed(DecimalByte), "255", 1, "0"},
        {typed(AlphaAddress), "P", -1, "OOOOOOOO"},
        {alphaCapped, "P", -1, "OOOOOOOO"},  // stepping ignores an address field's own limits
        {typed(IpAddress), "1.2.3.255", 1, "1.2.4.0"},
        {typed(IpAddress), "1.2.3.4", 256, "1.2.4.4"},
        {typed(HexBytes), "00:00:00:00:00:FF", 1, "00:00:00:00:01:00"},
        {typed(UserDecimal), "abc", 1, "1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StepText(c.text, c.settings, c.step), c.result)
            << "type " << c.settings.NumType << " \"" << c.text.toStdString() << "\" by " << c.step;
}

TEST(NumEngineStep, FractionalStepsDoNotDrift) {
    NumLocaleScope dot(u'.');
    const NumSettings s = typed(RadioFrequency);
    QString text = "998.8";
    // Neither 0.1 nor 0.01 is exact in binary, but each pass goes through text with six decimals,
    // so the error cannot build up. The second step reaches 999 and the third is held there.
    for (int i = 0; i < 3; ++i) text = StepText(text, s, 0.1);
    EXPECT_EQ(text, "999.000000");
    for (int i = 0; i < 5; ++i) text = StepText(text, s, -0.01);
    EXPECT_EQ(text, "998.950000");
}

TEST(NumEngineStep, InvertedLimitsEndOnTheMaximum) {
    // With a minimum of 50 above a maximum of 10, raising 30 to the minimum and then lowering it
    // to the maximum gives 10; the other order would give 50. std::clamp cannot stand in here, as
    // it is undefined for crossed limits.
    NumSettings s = ranged(UserDecimal, 50, 10, "0");
    EXPECT_DOUBLE_EQ(StepValue(30, 1, s), 10);
    EXPECT_EQ(NormalizeText("30", s), "10");
}

}  // namespace
}  // namespace tgx::numfield
