/*
 * Builds the window that shows a modem's serial number and lets the person program its short ID or
 * its comment. The logic object's idParms is the record behind the fields: ShowFields copies it
 * out to them, and ReadFields hands the typed values back to the logic before either program
 * button starts. UpdateChanges replaces that record with the working parameters and redraws.
 */
#include "programming/formprogcommentid.h"

#include <QGridLayout>
#include <QVBoxLayout>
#include <cstdio>

#include "core/shortid.h"
#include "util/cp1252.h"
#include "util/radioid.h"

namespace tgx {

// Despite the name, the bytes are taken as code page 1252, so 0x80 becomes the euro sign rather
// than a Latin-1 control character.
QString Latin1ToQString(const std::string& text) {
    return QString::fromStdU16String(Cp1252ToUtf16(text));
}

std::string QStringToLatin1(const QString& text) {
    return Utf16ToCp1252(text.toStdU16String());
}

formProgCommentID::formProgCommentID(ShellHost& shell, IdentityMemory& memory) : IdentityForm(shell, memory) {
    setWindowTitle(kCaption);
    auto* layout = new QVBoxLayout(this);
    labelProgress = new QLabel("Change Short ID and/or Comment\r\nPress Program Button When Ready", this);
    labelProgress->setAlignment(Qt::AlignCenter);
    layout->addWidget(labelProgress);

    auto* grid = new QGridLayout;
    // Empty until the modem's read gives the number: the design's placeholder would read as a
    // modem's serial number while the read runs.
    textSerNum = new QLineEdit(this);
    SelectAllOnFocus(textSerNum);
    grid->addWidget(new QLabel("Serial No:", this), 0, 0);
    grid->addWidget(textSerNum, 0, 1);

    textShortID = new Spinval(this);
    textShortID->setNumType(numfield::UserDecimal);
    textShortID->setNumMin(1);
    textShortID->setNumMax(254);
    textShortID->setMaxLength(3);
    textShortID->setNumIncUpDn(1);
    textShortID->setNumIncPageUpDn(10);
    textShortID->setText("1");
    // The base constructor has already created drag_, so it can be used here.
    drag_->add(textShortID);
    auto* idLabel = new QLabel("Short I&D:", this);
    // A label's mnemonic works only through a buddy: Alt+D moves the focus to the short ID.
    idLabel->setBuddy(textShortID);
    grid->addWidget(idLabel, 1, 0);
    grid->addWidget(textShortID, 1, 1);
    buttonProgShortId = new QPushButton("Program Short &ID", this);
    grid->addWidget(buttonProgShortId, 2, 1);

    textComment = new QLineEdit(this);
    SelectAllOnFocus(textComment);
    auto* commentLabel = new QLabel("Commen&t:", this);
    commentLabel->setBuddy(textComment);
    grid->addWidget(commentLabel, 3, 0);
    grid->addWidget(textComment, 3, 1);
    buttonProgCommentStr = new QPushButton("Program Co&mment", this);
    grid->addWidget(buttonProgCommentStr, 4, 1);
    layout->addLayout(grid);

    buttonClose = new QPushButton("&Close", this);
    layout->addWidget(buttonClose);
    // Must follow the label's creation: showProgress puts this text back when it is given an empty
    // one.
    idleCaption_ = labelProgress->text();

    connect(buttonProgShortId, &QPushButton::clicked, this, [this] { buttonProgShortId_Click(); });
    connect(buttonProgCommentStr, &QPushButton::clicked, this, [this] { buttonProgCommentStr_Click(); });
    connect(buttonClose, &QPushButton::clicked, this, [this] { Unload(); });
}

// Passes both fields whichever button was pressed; a false result stops the programming before the
// port is checked.
bool formProgCommentID::ReadFields() {
    return logic.ReadFields(textShortID->NumVal(), QStringToLatin1(textComment->text()));
}

void formProgCommentID::buttonProgShortId_Click() {
    asPersonAsked([this] {
        if (ReadFields() && onPort()) logic.ProgramShortId();
    });
}

void formProgCommentID::buttonProgCommentStr_Click() {
    asPersonAsked([this] {
        if (ReadFields() && onPort()) logic.ProgramComment();
    });
}

// Whatever was typed but not programmed is overwritten by the working parameters.
void formProgCommentID::UpdateChanges() {
    if (!loaded()) return;
    logic.idParms = workingParms;
    ShowFields();
}

void formProgCommentID::showProgress(const std::string& text) {
    labelProgress->setText(text.empty() ? idleCaption_ : Latin1ToQString(text));
}

void formProgCommentID::ShowFields() {
    const RadioParms& p = logic.idParms;
    SetupIdField(*textShortID, p.VersionInfo);
    textShortID->setNumVal(p.Device0Parms.originAddress);
    char serial[16];
    // Prints the floating-point serial number without decimals, 1234567.0 as "1234567"; snprintf
    // cuts off anything past 15 characters.
    std::snprintf(serial, sizeof serial, "%.0f", p.VersionInfo.serialNumber);
    textSerNum->setText(QString::fromLatin1(serial) + " - " +
                        QString::fromStdString(IdToAlpha(p.VersionInfo.serialNumber)));
    textComment->setText(Latin1ToQString(p.VersionInfo.comment));
}

}  // namespace tgx
