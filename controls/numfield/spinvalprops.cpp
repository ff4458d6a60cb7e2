// Reading and writing a field's stored properties through the host's property bag.
#include <QApplication>
#include <QLineEdit>
#include <cmath>
#include <optional>

#include "controls/numfield/spinval.h"
#include "controls/propbag/propertybag.h"

namespace tgx {

using namespace numfield;

namespace {

// A stored value that does not convert to the property's type is passed over.
std::optional<double> asDouble(const QVariant& value) {
    bool ok = false;
    const double d = value.toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

// Rounds to the nearest whole number before the range test, so with limits of INT16_MIN and
// INT16_MAX a stored 32767.4 passes as 32767 while 32768 is refused. A value out of range yields
// nothing rather than being clamped, and the caller then keeps what it had. NaN has to be turned
// away first: both range comparisons are false for it, and it would reach the integer cast, whose
// result is then undefined.
std::optional<int64_t> asInteger(const QVariant& value, double lo, double hi) {
    auto d = asDouble(value);
    if (!d || !std::isfinite(*d)) return std::nullopt;
    const double r = std::nearbyint(*d);
    if (r < lo || r > hi) return std::nullopt;
    return static_cast<int64_t>(r);
}

std::optional<int16_t> asInt16(const QVariant& value) {
    auto n = asInteger(value, INT16_MIN, INT16_MAX);
    return n ? std::optional<int16_t>(static_cast<int16_t>(*n)) : std::nullopt;
}

std::optional<int32_t> asInt32(const QVariant& value) {
    auto n = asInteger(value, INT32_MIN, INT32_MAX);
    return n ? std::optional<int32_t>(static_cast<int32_t>(*n)) : std::nullopt;
}

// Colours may have been stored signed (0x80000005 is negative as a 32-bit integer).
std::optional<uint32_t> asColour(const QVariant& value) {
    // The range covers both the signed and the unsigned reading of 32 bits. A stored -2147483643
    // and a stored 2147483653 both end as 0x80000005, since the cast to uint32_t wraps modulo
    // 2^32.
    auto n = asInteger(value, INT32_MIN, UINT32_MAX);
    return n ? std::optional<uint32_t>(static_cast<uint32_t>(*n)) : std::nullopt;
}

// Tries the forms in order: a real bool, the words True and False in either case, then a number,
// where nonzero counts as true. A stored -1 or "1" therefore reads as true and "0" as false, while
// a word such as "yes" yields nothing.
std::optional<bool> asBool(const QVariant& value) {
    if (value.metaType().id() == QMetaType::Bool) return value.toBool();
    if (value.metaType().id() == QMetaType::QString) {
        const QString s = value.toString().trimmed();
        if (s.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0) return true;
        if (s.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0) return false;
    }
    if (auto d = asDouble(value)) return *d != 0;
    return std::nullopt;
}

std::optional<QString> asString(const QVariant& value) {
    if (!value.isValid() || !value.canConvert<QString>()) return std::nullopt;
    return value.toString();
}

// Takes a QFont or the text form that QFont::fromString understands. Text that it rejects falls
// through to the empty result, so the box keeps its present font.
std::optional<QFont> asFont(const QVariant& value) {
    if (value.metaType().id() == QMetaType::QFont) return value.value<QFont>();
    if (value.metaType().id() == QMetaType::QString) {
        QFont font;
        if (font.fromString(value.toString())) return font;
    }
    return std::nullopt;
}

// Gives a value and its default the same qint16 type, so the bag compares like with like.
QVariant int16Value(int16_t v) {
    return QVariant::fromValue<qint16>(v);
}

}  // namespace

// Sets the number settings to the same values that ReadProperties falls back on. The text,
// MaxLength and the look of the box are not touched here.
void Spinval::InitProperties() {
    RefreshNumLocale();
    settings_.NumType = UserDecimal;
    settings_.NumFormat = QStringLiteral("0");
    settings_.NumMin = 0;
    settings_.NumMax = 100;
    settings_.NumIncUpDn = 0;
    settings_.NumIncPageUpDn = 0;
    settings_.NumIncCtrlUpDn = 0;
    settings_.NumIncCtrlPageUpDn = 0;
}

// Two cases differ for each key: a missing entry brings the default passed to read, while an entry
// that does not convert leaves the member as it was. Most values go straight into the members, so
// each group must itself push its value on to the inner box.
void Spinval::ReadProperties(const PropertyBag& bag) {
    RefreshNumLocale();
    auto read = [&bag](const char* key, const QVariant& defaultValue) {
        return bag.readProperty(QString::fromLatin1(key), defaultValue);
    };

    // Has to come before NumFormat and Text, because the type decides which of the two localising
    // functions they go through.
    if (auto v = asInt16(read("NumType", int16Value(UserDecimal)))) settings_.NumType = *v;
    // Addresses keep "." whatever the separator of the locale they were saved under.
    const bool address = settings_.NumType == IpAddress;
    if (auto v = asString(read("NumFormat", QStringLiteral("0"))))
        settings_.NumFormat = address ? LocalizeIpText(*v) : LocalizeFormat(*v);
    if (auto v = asDouble(read("NumMin", 0.0))) settings_.NumMin = *v;
    if (auto v = asDouble(read("NumMax", 100.0))) settings_.NumMax = *v;
    if (auto v = asInt16(read("MaxLength", int16Value(0)))) settings_.MaxLength = *v;
    // The box's limit is renewed before the text is put in below, so that the text meets the new
    // limit and not the one from before the load.
    boxMaxLength_ = settings_.MaxLength;
    applyBoxMaxLength();
    if (auto v = asString(read("Text", QString())))
        settings_.NumText = address ? LocalizeIpText(*v) : LocalizeText(*v);
    // Runs even when the stored Text did not convert; the box then shows the NumText already held.
    setBoxText(settings_.NumText);
    if (auto v = asDouble(read("NumIncUpDn", 0.0))) settings_.NumIncUpDn = *v;
    if (auto v = asDouble(read("NumIncPageUpDn", 0.0))) settings_.NumIncPageUpDn = *v;
    if (auto v = asDouble(read("NumIncCtrlUpDn", 0.0))) settings_.NumIncCtrlUpDn = *v;
    if (auto v = asDouble(read("NumIncCtrlPageUpDn", 0.0))) settings_.NumIncCtrlPageUpDn = *v;

    if (auto v = asColour(read("BackColor", QVariant::fromValue<quint32>(kSystemWindowColour))))
        backColor_ = *v;
    if (auto v = asColour(read("ForeColor", QVariant::fromValue<quint32>(kSystemWindowTextColour))))
        foreColor_ = *v;
    applyColours();
    if (auto v = asBool(read("Enabled", true))) {
        boxEnabled_ = *v;
        textDigits_->setEnabled(boxEnabled_);
    }
    // The default font is the container's, or the application's when there is no parent.
    // WriteProperties works it out the same way, so a field that merely follows its surroundings
    // stores no font and takes up the font of wherever it is loaded.
    const QFont ambient = parentWidget() ? parentWidget()->font() : QApplication::font();
    if (auto v = asFont(read("Font", ambient))) textDigits_->setFont(*v);
    if (auto v = asInt16(read("BorderStyle", int16Value(FixedSingle)))) {
        borderStyle_ = *v;
        textDigits_->setFrame(borderStyle_ != None);
    }
    if (auto v = asInt16(read("Alignment", int16Value(0)))) {
        alignment_ = *v;
        // Numbers other than 1 and 2 show as left aligned, but alignment_ keeps the stored number,
        // and that is what gets written back.
        const Qt::Alignment horizontal = *v == 1   ? Qt::AlignRight
                                         : *v == 2 ? Qt::AlignHCenter
                                                   : Qt::AlignLeft;
        textDigits_->setAlignment(horizontal | Qt::AlignVCenter);
    }
    if (auto v = asInt16(read("Appearance", int16Value(ThreeDimensional)))) appearance_ = *v;
    if (auto v = asBool(read("CausesValidation", true))) causesValidation_ = *v;
    if (auto v = asBool(read("Locked", false))) textDigits_->setReadOnly(*v);

    // An invalid variant means that no icon was stored and clears the present one. A valid value
    // that is not convertible to a pixmap leaves the present icon alone.
    const QVariant icon = read("MouseIcon", QVariant());
    if (!icon.isValid())
        setMouseIcon(QPixmap());
    else if (icon.canConvert<QPixmap>())
        setMouseIcon(icon.value<QPixmap>());
    if (auto v = asInt16(read("MousePointer", int16Value(0)))) {
        mousePointer_ = *v;
        applyCursor();
    }

    // The selection comes back as it was saved. A stored selected text that the text already holds
    // there is the same selection, not more text: inserting it again would double it on every load.
    const int length = static_cast<int>(textDigits_->text().size());
    int selLength = 0;
    int selStart = 0;
    if (auto v = asInt32(read("SelLength", int16Value(0)))) selLength = std::clamp(*v, 0, length);
    if (auto v = asInt32(read("SelStart", int16Value(0)))) selStart = std::clamp(*v, 0, length);
    // Both numbers are already held within the text's length, but their sum may still pass its
    // end. With the text "12345", a start of 3 and a length of 4, the length is cut to 5 - 3 = 2
    // and "45" is selected. The text must be in the box by now, as the limits come from it.
    textDigits_->setSelection(selStart, std::min(selLength, length - selStart));
    if (auto v = asString(read("SelText", QString())); v && *v != textDigits_->selectedText())
        textDigits_->insert(*v);
}

// Keys and default values must stay in step with ReadProperties. A value equal to its default is
// not stored, so it comes back only if the reader supplies the same default.
void Spinval::WriteProperties(PropertyBag& bag) const {
    auto write = [&bag](const char* key, const QVariant& value, const QVariant& defaultValue) {
        bag.writeProperty(QString::fromLatin1(key), value, defaultValue);
    };
    write("NumType", int16Value(settings_.NumType), int16Value(UserDecimal));
    write("NumFormat", settings_.NumFormat, QStringLiteral("0"));
    write("NumMin", settings_.NumMin, 0.0);
    write("NumMax", settings_.NumMax, 100.0);
    write("MaxLength", int16Value(settings_.MaxLength), int16Value(0));
    // Goes to the same key as the put before it, so the box's limit is what the bag ends up
    // holding.
    write("MaxLength", QVariant::fromValue<qint32>(boxMaxLength_), QVariant::fromValue<qint32>(0));
    write("NumIncUpDn", settings_.NumIncUpDn, 0.0);
    write("NumIncPageUpDn", settings_.NumIncPageUpDn, 0.0);
    write("NumIncCtrlUpDn", settings_.NumIncCtrlUpDn, 0.0);
    write("NumIncCtrlPageUpDn", settings_.NumIncCtrlPageUpDn, 0.0);
    write("BackColor", QVariant::fromValue<quint32>(backColor_),
          QVariant::fromValue<quint32>(kSystemWindowColour));
    write("ForeColor", QVariant::fromValue<quint32>(foreColor_),
          QVariant::fromValue<quint32>(kSystemWindowTextColour));
    write("Enabled", boxEnabled_, true);
    const QFont ambient = parentWidget() ? parentWidget()->font() : QApplication::font();
    write("Font", textDigits_->font(), ambient);
    write("BorderStyle", int16Value(borderStyle_), int16Value(FixedSingle));
    write("Alignment", int16Value(alignment_), int16Value(0));
    write("Appearance", int16Value(appearance_), int16Value(ThreeDimensional));
    write("CausesValidation", causesValidation_, true);
    write("Locked", textDigits_->isReadOnly(), false);
    // Without an icon both value and default are invalid variants, so no entry is kept, and the
    // reader takes that as the sign to clear the icon.
    write("MouseIcon", mouseIcon_.isNull() ? QVariant() : QVariant(mouseIcon_), QVariant());
    write("MousePointer", int16Value(mousePointer_), int16Value(0));
    write("SelLength", QVariant::fromValue<qint32>(SelLength()), QVariant::fromValue<qint32>(0));
    write("SelStart", QVariant::fromValue<qint32>(SelStart()), QVariant::fromValue<qint32>(0));
    write("SelText", SelText(), QString());
    // Saves what the box shows at this moment rather than settings_.NumText. Being written after
    // the selection does no harm, since the reader fetches by key and restores the text first.
    write("Text", textDigits_->text(), QString());
}

}  // namespace tgx
