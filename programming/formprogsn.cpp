#include "programming/formprogsn.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/shortid.h"
#include "platform/latin1.h"
#include "util/radioid.h"
#include "windowbase/editops.h"
#include "windowbase/textfit.h"

namespace tgx {

namespace {

void setSerialSteps(Spinval* field) {
    field->setNumMax(4294967295.0);
    field->setNumIncUpDn(1);
    field->setNumIncPageUpDn(16);
    field->setNumIncCtrlUpDn(256);
    field->setNumIncCtrlPageUpDn(4096);
}

}  // namespace

formProgSN::formProgSN(ShellHost& shell, IdentityMemory& memory) : IdentityForm(shell, memory) {
    setWindowTitle(kCaption);
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;

    textDmpAlphaID = new Spinval(this);
    textDmpAlphaID->setNumType(numfield::AlphaAddress);
    textDmpAlphaID->setNumFormat("P");
    setSerialSteps(textDmpAlphaID);
    textDmpAlphaID->setMaxLength(8);
    textDmpAlphaID->setText("P");
    textDecimalID = new Spinval(this);
    textDecimalID->setNumType(numfield::DecimalLong);
    setSerialSteps(textDecimalID);
    textDecimalID->setMaxLength(10);
    textDecimalID->setText("0");
    textShortID = new Spinval(this);
    textShortID->setNumType(numfield::UserDecimal);
    textShortID->setNumMin(1);
    textShortID->setNumMax(254);
    textShortID->setMaxLength(3);
    textShortID->setNumIncUpDn(1);
    textShortID->setNumIncPageUpDn(10);
    textShortID->setText("1");
    const std::pair<const char*, Spinval*> rows[] = {
        {"&DMP Alpha S/N:", textDmpAlphaID}, {"Deci&mal S/N:", textDecimalID}, {"&Short ID:", textShortID}};
    int row = 0;
    for (const auto& [caption, field] : rows) {
        auto* label = new QLabel(caption, this);
        label->setBuddy(field);
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row++, 1);
        drag_->add(field);
    }
    layout->addLayout(grid);

    textInitStr = new QLineEdit(this);
    textInitStr->setReadOnly(true);
    textInitStr->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    SelectAllOnFocus(textInitStr);
    layout->addWidget(textInitStr);
    // Every command is as long as this one, and the box shows all of it.
    GrowToText(textInitStr, QString::fromLatin1(SerialInitCommand(SerialInitRecord{}).c_str()));

    auto* initRow = new QHBoxLayout;
    buttonInitTalvora = new QPushButton("&Init Talvora", this);
    buttonInitTalvora->setDefault(true);
    buttonInitTalvora->setAutoDefault(true);
    labelProgram = new QLabel(this);
    initRow->addWidget(buttonInitTalvora);
    initRow->addWidget(labelProgram, 1);
    layout->addLayout(initRow);

    checkTest = new QCheckBox("DTR Test:", this);
    checkTest->setLayoutDirection(Qt::RightToLeft);
    checkTest->setTristate(true);
    checkTest->setCheckState(Qt::PartiallyChecked);
    layout->addWidget(checkTest);
    labelHelp = new QLabel("F9: Get Current Parms", this);
    layout->addWidget(labelHelp);
    buttonClose = new QPushButton("&Close", this);
    // Escape is the identity windows' shared shortcut.
    AddDefaultButtons(this, buttonInitTalvora, nullptr);
    layout->addWidget(buttonClose);

    textDmpAlphaID->Change = [this] { BuildInitCommand(); };
    textShortID->Change = [this] { BuildInitCommand(); };
    textDecimalID->Change = [this] { textDecimalID_Change(); };
    connect(buttonInitTalvora, &QPushButton::clicked, this, [this] { buttonInitTalvora_Click(); });
    connect(checkTest, &QCheckBox::clicked, this, [this] { checkTest_Click(); });
    connect(buttonClose, &QPushButton::clicked, this, [this] { Unload(); });
}

// The decimal field follows the alpha field; the command follows both and the short ID.
bool formProgSN::BuildInitCommand() {
    if (!logic.BuildInitCommand(textDmpAlphaID->NumVal(), textShortID->NumVal())) return false;
    const double serial = textDmpAlphaID->NumVal();
    if (textDecimalID->NumVal() != serial) textDecimalID->setNumVal(serial);
    textInitStr->setText(Latin1Text(logic.initCommand));
    return true;
}

void formProgSN::textDecimalID_Change() {
    const QString alpha = QString::fromStdString(IdToAlpha(textDecimalID->NumVal()));
    if (textDmpAlphaID->Text() != alpha) textDmpAlphaID->setText(alpha);
}

void formProgSN::buttonInitTalvora_Click() {
    asPersonAsked([this] {
        if (BuildInitCommand() && onPort()) logic.SendInit();
    });
}

void formProgSN::checkTest_Click() {
    // A click from the grayed start ticks the box; after that it only toggles.
    if (checkTest->checkState() == Qt::PartiallyChecked) checkTest->setCheckState(Qt::Checked);
    checkTest->setTristate(false);
    port().SetDtrSignal(checkTest->checkState() == Qt::Checked);
}

void formProgSN::showProgress(const std::string& text) {
    labelProgram->setText(Latin1Text(text));
}

void formProgSN::ShowFields() {
    const RadioParms& p = logic.snParms;
    textDmpAlphaID->setNumVal(p.VersionInfo.serialNumber);
    SetupIdField(*textShortID, p.VersionInfo);
    textShortID->setNumVal(p.VersionInfo.shortId);
}

}  // namespace tgx
