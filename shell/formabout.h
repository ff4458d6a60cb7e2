// The About window, which also serves as the start-up splash.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

class QLabel;
class QPushButton;
class QTimer;

namespace tgx {

inline constexpr int kSplashMs = 2000;

// "Revision 2.05.07" for version 2.5.7, in every locale.
std::string RevisionText(int major, int minor, int revision);

// The part number the About window shows: the version comment and the mode character.
std::string ProgramPartNumber(bool engineering, bool production);
inline std::string programPartNumber;

class formAboutMorl : public QDialog {
  public:
    // Created for one showing, application-modal and non-blocking; it deletes itself when closed.
    // The opener learns of the close through finished().
    static formAboutMorl* Open(QWidget* parent, bool actAsSplash);

    bool loaded = false;
    bool actAsSplash = false;

    QLabel* labelTitle = nullptr;
    QLabel* labelRevision = nullptr;
    QLabel* labelPartNumber = nullptr;
    QLabel* labelCopyright = nullptr;
    QLabel* labelCompanyName = nullptr;
    QLabel* Image1 = nullptr;
    QPushButton* buttonOk = nullptr;
    QTimer* timerUnload = nullptr;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void done(int result) override;

  private:
    formAboutMorl(QWidget* parent, bool splash);
    void Form_Load();
    void closeByClick();
};

}  // namespace tgx
