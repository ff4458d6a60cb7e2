// The number engine behind the numeric field: the eighteen number types, reading and writing their
// text, and the key filter, change filter, normaliser and stepper that keep a field's text valid.
// Plain code on strings and a settings record; no widgets.
#pragma once

#include "controls/numfield/spinvalapi.h"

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
struct TGX_SPINVAL_API NumSettings {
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
struct TGX_SPINVAL_API NumLocale {
    QChar decimalSeparator{u'.'};
    QChar negativeSign{u'-'};
};

TGX_SPINVAL_API NumLocale systemNumLocale();

// Replaces where RefreshNumLocale reads from; an empty function restores the system locale.
TGX_SPINVAL_API void setNumLocaleSource(std::function<NumLocale()> source);

// Reads the locale again from the source. Fields call it whenever one initialises or reads its
// stored properties.
TGX_SPINVAL_API void RefreshNumLocale();

// Sets the shared pair directly.
TGX_SPINVAL_API void setNumLocale(const NumLocale& locale);

TGX_SPINVAL_API QChar decimalSeparator();
TGX_SPINVAL_API QChar negativeSign();

// IPv4 addresses are always written with "." between octets: a comma locale keeps its comma for
// decimal numbers only.
inline constexpr QChar kIpSeparator{u'.'};

// ---- Per-type settings ------------------------------------------------------------------------

TGX_SPINVAL_API void SetTypeDefaults(NumSettings& settings);

// Groups that MaxLength holds for IpAddress (at most 4) and HexBytes (at most 6); 0 for others.
TGX_SPINVAL_API int16_t CountGroups(const NumSettings& settings);

TGX_SPINVAL_API int16_t FormatFieldType(const NumSettings& settings);
TGX_SPINVAL_API QString FormatFieldText(const NumSettings& settings);
TGX_SPINVAL_API int16_t LimitFieldType(const NumSettings& settings);
TGX_SPINVAL_API QString LimitFieldFormat(const NumSettings& settings);
TGX_SPINVAL_API int16_t LengthFieldType(const NumSettings& settings);
TGX_SPINVAL_API QString LengthFieldFormat(const NumSettings& settings);
TGX_SPINVAL_API int16_t StepFieldType(const NumSettings& settings);
TGX_SPINVAL_API QString StepFieldFormat(const NumSettings& settings);
TGX_SPINVAL_API bool LimitsSettable(const NumSettings& settings);
TGX_SPINVAL_API bool StepsSettable(const NumSettings& settings);

// ---- Text and value ---------------------------------------------------------------------------

TGX_SPINVAL_API double ParseNumber(const QString& text, const NumSettings& settings, bool inHertz);
TGX_SPINVAL_API QString FormatNumber(double value, const NumSettings& settings, bool inHertz);
TGX_SPINVAL_API QString FormatPicture(const NumSettings& settings);

// Bring a stored Text or NumFormat into the current separator and negative sign.
TGX_SPINVAL_API QString LocalizeText(const QString& text);
TGX_SPINVAL_API QString LocalizeFormat(const QString& text);

// A stored IpAddress text or format: digits stay, anything between them becomes ".", so a text
// saved under either separator reads back as an address.
TGX_SPINVAL_API QString LocalizeIpText(const QString& text);

TGX_SPINVAL_API QString ValueToHexBytes(double value, int n);
TGX_SPINVAL_API double HexBytesToValue(const QString& text, int n);

// The decimal reading: an optional negative sign, then digits with at most one separator among
// them. Anything else reads as 0.
TGX_SPINVAL_API double ReadDecimal(const QString& text);

// A value written with a picture of "0" runs and an optional "." ("0", "00", "0.000000").
TGX_SPINVAL_API QString FormatWithPicture(double value, const QString& picture);

// The small conversions the types are built on.
TGX_SPINVAL_API QString ByteToHex(int value);
TGX_SPINVAL_API QString WordToHex(int64_t value);
TGX_SPINVAL_API QString DWordToHex(double value);
TGX_SPINVAL_API int HexToByte(const QString& text);
TGX_SPINVAL_API int HexToWord(const QString& text);
TGX_SPINVAL_API double HexToDWord(const QString& text);
TGX_SPINVAL_API QString IdToAlpha(double value);
TGX_SPINVAL_API double AlphaToId(const QString& text);
TGX_SPINVAL_API QString FormatIpAddress(double value, int count);
TGX_SPINVAL_API double ParseIpAddress(const QString& text, int count);

// ---- Filtering, normalising, stepping ---------------------------------------------------------

struct TGX_SPINVAL_API SeparatorScan {
    int16_t decimalCount = 0;
    std::array<int16_t, 4> decimalPos{};
    int16_t colonCount = 0;
    std::array<int16_t, 6> colonPos{};
    int16_t negativeCount = 0;
    std::array<int16_t, 3> negativePos{};
};

// Counts every separator but records only as many positions (1-based) as the record holds.
// `decimal` is the character counted as the decimal separator (IpAddress passes ".").
TGX_SPINVAL_API void ScanSeparators(SeparatorScan& scan, const QString& text, QChar decimal);
TGX_SPINVAL_API void ScanSeparators(SeparatorScan& scan, const QString& text);

// What the key filter reads of the inner text box.
struct TGX_SPINVAL_API TextBoxState {
    QString text;
    int selStart = 0;  // 0-based
    int selLength = 0;
};

// The character code to insert for a typed `keyAscii`, or 0 to drop the key.
TGX_SPINVAL_API int FilterKey(const TextBoxState& box, int keyAscii, const NumSettings& settings);

TGX_SPINVAL_API QString FilterText(const QString& text, const NumSettings& settings);
TGX_SPINVAL_API QString NormalizeText(const QString& text, const NumSettings& settings);
TGX_SPINVAL_API double StepValue(double value, double step, const NumSettings& settings);
TGX_SPINVAL_API QString StepText(const QString& text, const NumSettings& settings, double step);

}  // namespace tgx::numfield
