// The number engine behind the numeric field: the eighteen number types, reading and writing their
// text, and the key filter, change filter, normaliser and stepper that keep a field's text valid.
// Plain code on strings and a settings record; no widgets.
#pragma once

#include <QChar>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

namespace tgx::numfield {

enum NumTypeConstants : int16_t {
    DecimalByte = 0,
    SignedDecimalByte = 1,
    HexByte = 2,
    DecimalInteger = 3,
    SignedDecimalInteger = 4,
    HexInteger = 5,
    DecimalLong = 6,
    SignedDecimalLong = 7,
    HexLong = 8,
    RadioFrequency = 9,
    UserDecimal = 10,
    SignedUserDecimal = 11,
    UserFloat = 12,
    SignedUserFloat = 13,
    ASCII = 14,
    AlphaAddress = 15,
    IpAddress = 16,  // dotted IPv4 address
    HexBytes = 17,   // six hex bytes joined by ":"
};

inline constexpr int kNumTypeCount = 18;

// One field's settings. `NumType` may hold any 16-bit value: types outside 0 to 17 behave as plain
// unsigned decimals held to NumMin..NumMax.
struct NumSettings {
    int16_t NumType = DecimalByte;
    QString NumFormat;
    double NumMin = 0;
    double NumMax = 0;
    int16_t MaxLength = 0;
    QString NumText;
    double NumIncUpDn = 0;
    double NumIncPageUpDn = 0;
    double NumIncCtrlUpDn = 0;
    double NumIncCtrlPageUpDn = 0;
};

// ---- Locale -----------------------------------------------------------------------------------

// The decimal separator and negative sign every field of the process reads and writes. They come
// from the system locale (not the program's own locale layer, which this library cannot link);
// tests replace the source.
struct NumLocale {
    QChar decimalSeparator{u'.'};
    QChar negativeSign{u'-'};
};

NumLocale systemNumLocale();

// Replaces where RefreshNumLocale reads from; an empty function restores the system locale.
void setNumLocaleSource(std::function<NumLocale()> source);

// Reads the locale again from the source. Fields call it whenever one initialises or reads its
// stored properties.
void RefreshNumLocale();

// Sets the shared pair directly.
void setNumLocale(const NumLocale& locale);

QChar decimalSeparator();
QChar negativeSign();

// IPv4 addresses are always written with "." between octets: a comma locale keeps its comma for
// decimal numbers only.
inline constexpr QChar kIpSeparator{u'.'};

// ---- Per-type settings ------------------------------------------------------------------------

void SetTypeDefaults(NumSettings& settings);

// Groups that MaxLength holds for IpAddress (at most 4) and HexBytes (at most 6); 0 for others.
int16_t CountGroups(const NumSettings& settings);

int16_t FormatFieldType(const NumSettings& settings);
QString FormatFieldText(const NumSettings& settings);
int16_t LimitFieldType(const NumSettings& settings);
QString LimitFieldFormat(const NumSettings& settings);
int16_t LengthFieldType(const NumSettings& settings);
QString LengthFieldFormat(const NumSettings& settings);
int16_t StepFieldType(const NumSettings& settings);
QString StepFieldFormat(const NumSettings& settings);
bool LimitsSettable(const NumSettings& settings);
bool StepsSettable(const NumSettings& settings);

// ---- Text and value ---------------------------------------------------------------------------

double ParseNumber(const QString& text, const NumSettings& settings, bool inHertz);
QString FormatNumber(double value, const NumSettings& settings, bool inHertz);
QString FormatPicture(const NumSettings& settings);

// Bring a stored Text or NumFormat into the current separator and negative sign.
QString LocalizeText(const QString& text);
QString LocalizeFormat(const QString& text);

// A stored IpAddress text or format: digits stay, anything between them becomes ".", so a text
// saved under either separator reads back as an address.
QString LocalizeIpText(const QString& text);

QString ValueToHexBytes(double value, int n);
double HexBytesToValue(const QString& text, int n);

// The decimal reading: an optional negative sign, then digits with at most one separator among
// them. Anything else reads as 0.
double ReadDecimal(const QString& text);

// A value written with a picture of "0" runs and an optional "." ("0", "00", "0.000000").
QString FormatWithPicture(double value, const QString& picture);

// The small conversions the types are built on.
QString ByteToHex(int value);
QString WordToHex(int64_t value);
QString DWordToHex(double value);
int HexToByte(const QString& text);
int HexToWord(const QString& text);
double HexToDWord(const QString& text);
QString IdToAlpha(double value);
double AlphaToId(const QString& text);
QString FormatIpAddress(double value, int count);
double ParseIpAddress(const QString& text, int count);

// ---- Filtering, normalising, stepping ---------------------------------------------------------

struct SeparatorScan {
    int16_t decimalCount = 0;
    std::array<int16_t, 4> decimalPos{};
    int16_t colonCount = 0;
    std::array<int16_t, 6> colonPos{};
    int16_t negativeCount = 0;
    std::array<int16_t, 3> negativePos{};
};

// Counts every separator but records only as many positions (1-based) as the record holds.
// `decimal` is the character counted as the decimal separator (IpAddress passes ".").
void ScanSeparators(SeparatorScan& scan, const QString& text, QChar decimal);
void ScanSeparators(SeparatorScan& scan, const QString& text);

// What the key filter reads of the inner text box.
struct TextBoxState {
    QString text;
    int selStart = 0;  // 0-based
    int selLength = 0;
};

// The character code to insert for a typed `keyAscii`, or 0 to drop the key.
int FilterKey(const TextBoxState& box, int keyAscii, const NumSettings& settings);

QString FilterText(const QString& text, const NumSettings& settings);
QString NormalizeText(const QString& text, const NumSettings& settings);
double StepValue(double value, double step, const NumSettings& settings);
QString StepText(const QString& text, const NumSettings& settings, double step);

}  // namespace tgx::numfield
