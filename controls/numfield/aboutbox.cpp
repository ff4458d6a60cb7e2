/*
 * Holds the library's version block and shows it in a modal box. The version block is a constant,
 * while the line under the title is shared, changeable text kept in one function-local string.
 * FormAbout copies both into its labels while it is being constructed, so the title has to be set
 * first, as showAboutBox does.
 */
#include "controls/numfield/aboutbox.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "controls/numfield/numengine.h"

namespace tgx::numfield {

// The initialisers fill LibraryVersion by position, so their order must follow the order of its
// fields: five texts, then major, minor and revision.
const LibraryVersion& libraryVersion() {
    static const LibraryVersion version{
        QStringLiteral("SpinvalControl"),
        QStringLiteral("Spinval Control"),
        QStringLiteral("Spinval Custom Control"),
        QStringLiteral("Copyright (C) Talvora"),
        QStringLiteral("Talvora"),
        1,
        2,
        0,
    };
    return version;
}

namespace {
// Empty until setAboutTitle is called.
QString& aboutTitleText() {
    static QString title;
    return title;
}
}  // namespace

QString aboutTitle() {
    return aboutTitleText();
}
void setAboutTitle(const QString& title) {
    aboutTitleText() = title;
}

// arg() replaces both %2 markers in one call, so the separator is passed once. Minor and revision
// are padded to at least two digits: 1, 2, 0 with a full stop gives "Revision 1.02.00".
QString revisionText(const LibraryVersion& version, QChar separator) {
    return QStringLiteral("Revision %1%2%3%2%4")
        .arg(version.major)
        .arg(separator)
        .arg(version.minor, 2, 10, QChar(u'0'))
        .arg(version.revision, 2, 10, QChar(u'0'));
}

FormAbout::FormAbout(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("formAbout"));
    const LibraryVersion& version = libraryVersion();
    setWindowTitle(version.productName);

    auto* frameVL = new QFrame(this);
    frameVL->setObjectName(QStringLiteral("frameVL"));
    frameVL->setFrameShape(QFrame::StyledPanel);
    imageVL = new QLabel(frameVL);
    imageVL->setObjectName(QStringLiteral("imageVL"));
    imageVL->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    auto label = [frameVL](const char* name, const QString& text) {
        auto* l = new QLabel(text, frameVL);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    labelTitle = label("labelTitle", version.fileDescription);
    // Uses the number engine's current decimal separator, so the text follows the locale in force
    // when the box is built.
    labelRevision = label("labelRevision", revisionText(version, decimalSeparator()));
    labelPartNumber = label("labelPartNumber", aboutTitle());
    labelCopyright = label("labelCopyright", version.legalCopyright);
    labelCompanyName = label("labelCompanyName", version.companyName);
    buttonOk = new QPushButton(tr("&OK"), this);
    buttonOk->setObjectName(QStringLiteral("buttonOk"));
    buttonOk->setDefault(true);
    connect(buttonOk, &QPushButton::clicked, this, &QDialog::accept);

    auto* texts = new QVBoxLayout;
    for (QLabel* l : {labelTitle, labelRevision, labelPartNumber, labelCopyright, labelCompanyName})
        texts->addWidget(l);
    auto* frameLayout = new QHBoxLayout(frameVL);
    frameLayout->addWidget(imageVL, 0, Qt::AlignTop);
    frameLayout->addLayout(texts, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frameVL);
    layout->addWidget(buttonOk, 0, Qt::AlignRight);
}

void showAboutBox(QWidget* parent) {
    setAboutTitle(libraryVersion().comments);
    FormAbout about(parent);
    about.exec();
}

}  // namespace tgx::numfield
