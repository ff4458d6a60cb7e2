// Bytes and the text a widget shows: each byte stands for the character of the same value
// (Latin-1), so every byte value reaches a widget and comes back unchanged. A character no byte
// holds comes back as '?'. Text a person types and reads as words (an ASCII terminal's lines) is
// Windows-1252 instead, as the modem's comment is: the euro sign and the typographic quotes have
// bytes there. File names are neither: they are the system's own text.
#pragma once

#include <QList>
#include <QString>
#include <string>
#include <string_view>

#include "util/cp1252.h"

namespace tgx {

inline QString Latin1Text(std::string_view bytes) {
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

inline std::string Latin1Bytes(const QString& text) {
    return text.toLatin1().toStdString();
}

// Every byte still comes back unchanged; a character the code page lacks comes back as '?'.
inline QString Cp1252Text(std::string_view bytes) {
    return QString::fromStdU16String(Cp1252ToUtf16(bytes));
}

inline std::string Cp1252Bytes(const QString& text) {
    return Utf16ToCp1252(text.toStdU16String());
}

// A file's name is no wire text: its bytes are the system's encoding of the name (UTF-8 here), so a
// name with letters outside ASCII shows as the user wrote it, and comes back as the same file.
inline QString PathText(std::string_view path) {
    return QString::fromLocal8Bit(path.data(), static_cast<qsizetype>(path.size()));
}

inline std::string PathBytes(const QString& text) {
    return text.toLocal8Bit().toStdString();
}

// A file's name in capitals, for a text that shows it so: each letter of the name takes its own
// capital whatever the locale (a letter without a capital of its own, as ß, stays as it is), and the
// result is the system's text again. Taken byte by byte, a name's letters outside ASCII would stay
// small, or under a single-byte locale come apart.
inline std::string PathInCapitals(std::string_view path) {
    QList<uint> letters = PathText(path).toUcs4();
    for (uint& c : letters) c = QChar::toUpper(static_cast<char32_t>(c));
    return PathBytes(
        QString::fromUcs4(reinterpret_cast<const char32_t*>(letters.constData()), letters.size()));
}

}  // namespace tgx
