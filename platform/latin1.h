// Bytes and the text a widget shows: each byte stands for the character of the same value
// (Latin-1), so every byte value reaches a widget and comes back unchanged. A character no byte
// holds comes back as '?'.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace tgx {

inline QString Latin1Text(std::string_view bytes) {
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

inline std::string Latin1Bytes(const QString& text) {
    return text.toLatin1().toStdString();
}

}  // namespace tgx
