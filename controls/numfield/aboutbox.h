// The About box of the numeric field library and the version information it shows.
#pragma once

#include "controls/numfield/spinvalapi.h"

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

namespace tgx::numfield {

// What the library's version block carries.
struct TGX_SPINVAL_API LibraryVersion {
    QString productName;
    QString fileDescription;
    QString comments;
    QString legalCopyright;
    QString companyName;
    int major = 0;
    int minor = 0;
    int revision = 0;
};

TGX_SPINVAL_API const LibraryVersion& libraryVersion();

// The line shown under the title; ShowAboutBox and the property page set it before showing the box.
TGX_SPINVAL_API QString aboutTitle();
TGX_SPINVAL_API void setAboutTitle(const QString& title);

// "Revision 2.05.07": the version with the locale's decimal separator between its parts.
TGX_SPINVAL_API QString revisionText(const LibraryVersion& version, QChar separator);

class TGX_SPINVAL_API FormAbout : public QDialog {
    Q_OBJECT

  public:
    explicit FormAbout(QWidget* parent = nullptr);

    // Every window of the system has them; this one keeps no settings.
    void RestoreFormParameters(const QString&, const QString&) {}
    void SaveFormParameters(const QString&, const QString&) {}

    QLabel* imageVL = nullptr;
    QLabel* labelTitle = nullptr;
    QLabel* labelRevision = nullptr;
    QLabel* labelPartNumber = nullptr;
    QLabel* labelCopyright = nullptr;
    QLabel* labelCompanyName = nullptr;
    QPushButton* buttonOk = nullptr;
};

// Sets the About title from the version block and shows the box modally; returns when it closes.
TGX_SPINVAL_API void showAboutBox(QWidget* parent);

}  // namespace tgx::numfield
