/*
 * Runs one dialog in two roles: an About box that stays until it is closed, and a splash that a
 * timer closes as well. Open creates the window, has Form_Load fill the texts and set the role's
 * button and timer, and only then shows it. OK, a mouse press and the timer all lead to close(),
 * which passes through done() before the window deletes itself. The part number is read from a
 * shared variable, which has to be set before Open is called.
 */
#include "shell/formabout.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>

#include "editors/registerwindows.h"
#include "platform/modal.h"
#include "shell/toolwindows.h"
#include "shell/version.h"

namespace tgx {

std::string RevisionText(int major, int minor, int revision) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "Revision %d.%02d.%02d", major, minor, revision);
    return buf;
}

std::string ProgramPartNumber(bool engineering, bool production) {
    // Engineering wins over production: with both flags set the character is "#".
    return std::string(kPartNumberComment) + (engineering ? "#" : production ? "1" : "0");
}

namespace {

constexpr int kLogoSize = 72;

QPixmap Logo() {
    QPixmap pix(kLogoSize, kLogoSize);
    // A new pixmap has undefined content, which would show in the corners outside the rounded
    // square.
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x1f, 0x4e, 0x8c));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(2, 2, 68, 68), 10, 10);
    p.setPen(QPen(QColor(0xf0, 0xc0, 0x30), 3));
    // Three arcs with radii 12, 21 and 30 around the point (36, 40). Qt counts angles in
    // sixteenths of a degree, anticlockwise from three o'clock, so each arc starts at 45 degrees
    // and spans the upper quarter.
    for (int r = 12; r <= 30; r += 9) p.drawArc(QRectF(36 - r, 40 - r, 2 * r, 2 * r), 45 * 16, 90 * 16);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setBold(true);
    f.setPointSize(12);
    p.setFont(f);
    p.drawText(QRectF(0, 40, 72, 28), Qt::AlignCenter, "TGX");
    return pix;
}

// The logo's lettering needs a font of its own, which takes longer to load than the rest of the
// splash: the picture is drawn when the label is first painted, at the size it always has.
class LogoLabel : public QLabel {
  public:
    using QLabel::QLabel;
    // A label without a picture asks for no room of its own; the fixed size keeps the layout from
    // shifting when the first paint sets the picture.
    QSize sizeHint() const override { return {kLogoSize, kLogoSize}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override {
        // Only the first paint draws the logo; later ones find the pixmap already set.
        if (pixmap().isNull()) setPixmap(Logo());
        QLabel::paintEvent(event);
    }
};

}  // namespace

formAboutMorl* formAboutMorl::Open(QWidget* parent, bool actAsSplash) {
    auto* w = new formAboutMorl(parent, actAsSplash);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowModality(Qt::ApplicationModal);
    if (actAsSplash) AsksNothing(w);
    // The window it came from takes the activation back once it goes, as a box's owner does: the
    // window in front runs its time again.
    if (QWidget* before = QApplication::activeWindow(); before && !actAsSplash)
        connect(w, &QObject::destroyed, before, [before] { before->activateWindow(); });
    // Comes before show(), so the window never appears with empty labels or with the other role's
    // button.
    w->Form_Load();
    w->show();
    return w;
}

formAboutMorl::formAboutMorl(QWidget* parent, bool splash) : QDialog(parent), actAsSplash(splash) {
    auto* frameBox = new QFrame(this);
    frameBox->setFrameShape(QFrame::StyledPanel);
    Image1 = new LogoLabel(frameBox);
    labelTitle = new QLabel(frameBox);
    QFont big = labelTitle->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    labelTitle->setFont(big);
    labelRevision = new QLabel(frameBox);
    labelPartNumber = new QLabel(frameBox);
    labelCopyright = new QLabel(frameBox);
    labelCompanyName = new QLabel(frameBox);
    buttonOk = new QPushButton("&OK", this);
    buttonOk->setToolTip("Close the About Box");
    timerUnload = new QTimer(this);
    timerUnload->setSingleShot(true);
    timerUnload->setInterval(3000);

    auto* texts = new QVBoxLayout;
    for (QLabel* l : {labelTitle, labelRevision, labelPartNumber, labelCopyright, labelCompanyName}) {
        texts->addWidget(l);
        // A press on a label goes to that label first, so the filter is what lets a click on the
        // texts, the logo or the frame close the window. The OK button has no filter and works as
        // a normal button.
        l->installEventFilter(this);
    }
    Image1->installEventFilter(this);
    frameBox->installEventFilter(this);
    auto* inner = new QHBoxLayout(frameBox);
    inner->addWidget(Image1, 0, Qt::AlignTop);
    inner->addSpacing(12);
    inner->addLayout(texts);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(frameBox);
    outer->addWidget(buttonOk, 0, Qt::AlignRight);

    connect(buttonOk, &QPushButton::clicked, this, [this] { close(); });
    connect(timerUnload, &QTimer::timeout, this, [this] { closeByClick(); });
    auto* chord = new QShortcut(QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_F11), this);
    chord->setContext(Qt::WindowShortcut);
    connect(chord, &QShortcut::activated, this, [this] {
        // A window without a parent, or with one that is no ShellHost, gives null here, and the
        // shortcut then does nothing; the same holds while no command is registered under that
        // key.
        auto* shell = dynamic_cast<ShellHost*>(parentWidget());
        if (const MenuCommand* open = RegisteredMenuCommand(kRadioSpecsCommand); open && shell)
            (*open)(*shell);
    });
}

void formAboutMorl::Form_Load() {
    setWindowTitle(kProductName);
    labelTitle->setText(kFileDescription);
    labelRevision->setText(QString::fromLatin1(RevisionText(kVersionMajor, kVersionMinor, kVersionRevision)));
    labelPartNumber->setText(QString::fromLatin1(programPartNumber));
    labelCopyright->setText(kLegalCopyright);
    labelCompanyName->setText(kCompanyName);
    loaded = true;
    if (actAsSplash) {
        buttonOk->setEnabled(false);
        buttonOk->hide();
        // Replaces the 3000 ms from the constructor, so a splash stands for 2000 ms.
        timerUnload->setInterval(kSplashMs);
        timerUnload->start();
    } else {
        buttonOk->setEnabled(true);
        buttonOk->show();
        timerUnload->stop();
    }
}

void formAboutMorl::closeByClick() {
    // Deletion after a close is deferred to the event loop, so a timer left running could still
    // fire on a window already closed.
    timerUnload->stop();
    close();
}

bool formAboutMorl::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        closeByClick();
        // Swallows the press, so it does not travel on to the dialog and close it a second time.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Takes the presses on the dialog's own margins, which belong to no filtered child.
void formAboutMorl::mousePressEvent(QMouseEvent*) {
    closeByClick();
}

void formAboutMorl::done(int result) {
    // Cleared before the base class emits finished(), so a listener already sees the window as not
    // loaded.
    loaded = false;
    QDialog::done(result);
}

}  // namespace tgx
