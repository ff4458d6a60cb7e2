/*
 * Checks how the field saves its properties to a bag and reads them back. A test either writes a
 * field out and loads another from the same bag, or fills a bag by hand and looks at what the
 * field makes of it. Loaded fields live under one host widget, whose font stands in when the bag
 * has none. Locale scopes are opened inside the tests and not in the fixture, because stored text
 * must also be read under a separator other than the one it was written with.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <memory>

#include "controls/numfield/spinval.h"
#include "controls/propbag/propertybag.h"
#include "numfield_testlocale.h"

namespace tgx {
namespace {

using namespace numfield;

class SpinvalPersistTest : public ::testing::Test {
  protected:
    // The returned pointer owns the field even though host_ is its parent. Deleting a child first
    // takes it off the parent's list, so it is not deleted twice, but the result must not outlive
    // host_.
    std::unique_ptr<Spinval> readFrom(const PropertyBag& bag) {
        auto field = std::make_unique<Spinval>(host_.get());
        field->ReadProperties(bag);
        return field;
    }

    std::unique_ptr<QWidget> host_ = std::make_unique<QWidget>();
};

TEST_F(SpinvalPersistTest, SaveLoadSaveChangesNothing) {
    test::NumLocaleScope dot(u'.');
    Spinval field(host_.get());
    // The type comes first, since setting it loads the type's defaults and would discard limits
    // and steps set earlier.
    field.setNumType(RadioFrequency);
    field.setNumMin(400);
    field.setNumMax(470);
    field.setNumIncUpDn(0.0125);
    field.setNumIncCtrlPageUpDn(-5);
    field.setText("450.125");
    field.setLocked(true);
    field.setAlignment(1);
    field.setBackColor(0x00FF0000);
    field.setMousePointer(11);
    field.putFont(QFont(QStringLiteral("Monospace"), 12));
    // Set after the text, as the positions refer to the formatted 450.125000: start 1 and length 2
    // cover the characters 50.
    field.setSelStart(1);
    field.setSelLength(2);

    MemoryPropertyBag first;
    field.WriteProperties(first);
    auto loaded = readFrom(first);
    EXPECT_EQ(loaded->NumType(), RadioFrequency);
    EXPECT_EQ(loaded->NumFormat(), "0.000000");
    EXPECT_DOUBLE_EQ(loaded->NumMin(), 400);
    EXPECT_DOUBLE_EQ(loaded->NumMax(), 470);
    EXPECT_EQ(loaded->MaxLength(), 10);
    EXPECT_EQ(loaded->textDigits()->maxLength(), 10);
    EXPECT_DOUBLE_EQ(loaded->NumIncUpDn(), 0.0125);
    EXPECT_DOUBLE_EQ(loaded->NumIncCtrlPageUpDn(), -5);
    EXPECT_TRUE(loaded->Locked());
    EXPECT_EQ(loaded->Alignment(), 1);
    EXPECT_EQ(loaded->BackColor(), 0x00FF0000u);
    EXPECT_EQ(loaded->MousePointer(), 11);
    EXPECT_EQ(loaded->Font().pointSize(), 12);
    // The saved selection comes back as a selection, not as more text.
    EXPECT_EQ(loaded->Text(), "450.125000");
    EXPECT_EQ(loaded->SelStart(), 1);
    EXPECT_EQ(loaded->SelText(), "50");

    MemoryPropertyBag second;
    loaded->WriteProperties(second);
    // Equal sizes together with the key by key comparison below reveal a key that was lost as well
    // as one that was added.
    EXPECT_EQ(second.size(), first.size());
    for (const char* key :
         {"NumType", "NumFormat", "NumMin", "NumMax", "MaxLength", "Text", "NumIncUpDn", "NumIncCtrlPageUpDn",
          "BackColor", "Locked", "Alignment", "MousePointer", "Font", "SelStart", "SelLength", "SelText"})
        EXPECT_EQ(second.readProperty(key, QVariant()), first.readProperty(key, QVariant())) << key;
}

TEST_F(SpinvalPersistTest, NewFieldStoresOnlyItsDesignFont) {
    Spinval field(host_.get());
    MemoryPropertyBag bag;
    field.WriteProperties(bag);
    // Properties that equal their default are not stored, which keeps the bag of an untouched
    // field down to one entry.
    EXPECT_EQ(bag.size(), 1);
    EXPECT_TRUE(bag.contains("Font"));  // bold, unlike the host's font
}

TEST_F(SpinvalPersistTest, AbsentKeysGiveTheBagDefaultsNotTheTypeDefaults) {
    MemoryPropertyBag bag;
    // The key is written in lower case and still found, so the spelling of a stored name does not
    // depend on case.
    bag.writeProperty("numtype", QVariant::fromValue<qint16>(DecimalLong), QVariant());
    auto field = readFrom(bag);
    EXPECT_EQ(field->NumType(), DecimalLong);
    EXPECT_EQ(field->NumFormat(), "0");
    EXPECT_DOUBLE_EQ(field->NumMin(), 0);
    // Reading the type does not load that type's own limits as setNumType() would; a missing key
    // gives 100 whatever the type is.
    EXPECT_DOUBLE_EQ(field->NumMax(), 100);
    EXPECT_EQ(field->MaxLength(), 0);
    EXPECT_EQ(field->Font(), host_->font());
    EXPECT_FALSE(field->Locked());
}

TEST_F(SpinvalPersistTest, StoredTextIsFilteredNotNormalised) {
    MemoryPropertyBag bag;
    bag.writeProperty("NumType", QVariant::fromValue<qint16>(DecimalByte), QVariant());
    // The x and what follows it are gone, but 300 stays, although it exceeds the maximum of 100
    // that applies when NumMax is absent.
    bag.writeProperty("Text", QStringLiteral("300x1"), QVariant());
    EXPECT_EQ(readFrom(bag)->Text(), "300");
}

TEST_F(SpinvalPersistTest, UnreadableValueIsPassedOver) {
    MemoryPropertyBag bag;
    // An entry that cannot be converted leaves its property at the default and does not stop the
    // reading: NumMax, stored after two bad entries, still arrives.
    bag.writeProperty("NumType", QStringLiteral("twelve"), QVariant());
    bag.writeProperty("NumMin", QStringLiteral("low"), QVariant());
    bag.writeProperty("NumMax", 40.0, QVariant());
    // Lengths are stored as 16-bit numbers, whose top is 32767, so 70000 counts as unreadable and
    // is not cut down to fit.
    bag.writeProperty("MaxLength", 70000, QVariant());
    auto field = readFrom(bag);
    EXPECT_EQ(field->NumType(), UserDecimal);
    EXPECT_DOUBLE_EQ(field->NumMin(), 0);
    EXPECT_DOUBLE_EQ(field->NumMax(), 40);
    EXPECT_EQ(field->MaxLength(), 0);
}

TEST_F(SpinvalPersistTest, StoredTextFollowsTheCurrentLocale) {
    MemoryPropertyBag decimal;
    decimal.writeProperty("NumType", QVariant::fromValue<qint16>(UserFloat), QVariant());
    decimal.writeProperty("NumFormat", QStringLiteral("0.0"), QVariant());
    decimal.writeProperty("Text", QStringLiteral("12.5"), QVariant());
    MemoryPropertyBag address;
    address.writeProperty("NumType", QVariant::fromValue<qint16>(IpAddress), QVariant());
    address.writeProperty("NumFormat", QStringLiteral("0.0.0.0"), QVariant());
    address.writeProperty("MaxLength", QVariant::fromValue<qint16>(15), QVariant());
    address.writeProperty("Text", QStringLiteral("10.0.0.1"), QVariant());
    MemoryPropertyBag signedText;
    signedText.writeProperty("NumType", QVariant::fromValue<qint16>(SignedUserDecimal), QVariant());
    signedText.writeProperty("Text", QStringLiteral("+5"), QVariant());

    // Opened after the bags were filled with points, so the change to a comma has to happen while
    // reading.
    test::NumLocaleScope comma(u',');
    auto field = readFrom(decimal);
    EXPECT_EQ(field->NumFormat(), "0,0");
    EXPECT_EQ(field->Text(), "12,5");
    EXPECT_DOUBLE_EQ(field->NumVal(), 12.5);

    auto ip = readFrom(address);
    // The points of an address separate its parts and are no decimal sign, so they stay under a
    // comma locale.
    EXPECT_EQ(ip->NumFormat(), "0.0.0.0");
    EXPECT_EQ(ip->Text(), "10.0.0.1");
    // Each part is one byte of the value: 10 * 16777216 + 0 + 0 + 1 = 167772161.
    EXPECT_DOUBLE_EQ(ip->NumVal(), 167772161);

    EXPECT_EQ(readFrom(signedText)->Text(), "5");
}

TEST_F(SpinvalPersistTest, ReadingRefreshesTheSharedLocale) {
    MemoryPropertyBag bag;
    test::NumLocaleScope dot(u'.');
    // Replaces the source alone and leaves the current pair at the point, so a comma seen below
    // can come only from the reading. The scope clears this source again when it ends.
    numfield::setNumLocaleSource([] { return NumLocale{u',', u'-'}; });
    readFrom(bag);
    EXPECT_EQ(decimalSeparator(), u',');
}

}  // namespace
}  // namespace tgx
