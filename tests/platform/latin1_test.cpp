// Wire bytes shown in a widget and read back from it.
#include <gtest/gtest.h>

#include "platform/latin1.h"
#include "util/text.h"

namespace tgx::test {

TEST(Latin1Test, EveryByteComesBackFromTheWidgetText) {
    std::string bytes;
    for (int b = 255; b >= 0; --b) bytes += static_cast<char>(b);  // NUL inside, not at the end
    bytes += "tail";
    const QString text = Latin1Text(bytes);
    ASSERT_EQ(text.size(), static_cast<qsizetype>(bytes.size()));
    EXPECT_EQ(text[0], QChar(0xFF));
    EXPECT_EQ(Latin1Bytes(text), bytes);
    // What a user types beyond one byte reaches the wire as '?', one byte per character.
    EXPECT_EQ(Latin1Bytes(QString("a") + QChar(0x20AC) + "b"), "a?b");
}

// Bytes put into a text of the system's (one that names a file) read as the characters a widget
// shows for them.
TEST(Latin1Test, EveryByteGoesIntoASystemTextAsTheCharacterAWidgetShows) {
    std::string bytes;
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
    EXPECT_EQ(QString::fromUtf8(Latin1AsUtf8(bytes)), Latin1Text(bytes));
}

}  // namespace tgx::test
