// The numeric field control library (Spinval): a one-line entry field for a number of one of
// eighteen types, with key filtering, stepping keys, normalising on focus loss, persisted properties,
// its property page and About box. The number engine it runs on is numengine.h.
#pragma once

#include "controls/numfield/spinvalapi.h"

#include <QFont>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "controls/numfield/numengine.h"

class QLineEdit;

namespace tgx {

class PropertyBag;

// Windows virtual-key codes, which the key events carry so that hosts compare against the codes
// the design names (13 Enter, 38 Up, ...). Keys without such a code arrive as 0.
TGX_SPINVAL_API int virtualKeyFromQt(int qtKey);

// Shift state of the key events: 1 Shift, 2 Ctrl, 4 Alt.
TGX_SPINVAL_API int shiftStateFromQt(Qt::KeyboardModifiers modifiers);

class TGX_SPINVAL_API Spinval : public QWidget {
    Q_OBJECT

  public:
    using NumSettings = numfield::NumSettings;

    enum BorderStyleConstants : int16_t { None = 0, FixedSingle = 1 };
    enum AppearaceConstants : int16_t { Flat = 0, ThreeDimensional = 1 };

    static constexpr uint32_t kSystemWindowColour = 0x80000005;
    static constexpr uint32_t kSystemWindowTextColour = 0x80000008;

    explicit Spinval(QWidget* parent = nullptr);
    ~Spinval() override;

    // ---- Number properties ----
    QString Text() const;
    void setText(const QString& text);
    double NumVal() const;  // a RadioFrequency field shows MHz and reads in Hz
    void setNumVal(double value);
    int16_t NumType() const { return settings_.NumType; }
    void setNumType(int value);
    QString NumFormat() const { return settings_.NumFormat; }
    void setNumFormat(const QString& format);
    double NumMin() const { return settings_.NumMin; }
    void setNumMin(double value);
    double NumMax() const { return settings_.NumMax; }
    void setNumMax(double value);
    int16_t MaxLength() const { return settings_.MaxLength; }
    void setMaxLength(double value);
    double NumIncUpDn() const { return settings_.NumIncUpDn; }
    void setNumIncUpDn(double value);
    double NumIncPageUpDn() const { return settings_.NumIncPageUpDn; }
    void setNumIncPageUpDn(double value);
    double NumIncCtrlUpDn() const { return settings_.NumIncCtrlUpDn; }
    void setNumIncCtrlUpDn(double value);
    double NumIncCtrlPageUpDn() const { return settings_.NumIncCtrlPageUpDn; }
    void setNumIncCtrlPageUpDn(double value);

    // ---- Properties of the inner text box ----
    int SelStart() const;
    void setSelStart(int start);
    int SelLength() const;
    void setSelLength(int length);
    QString SelText() const;
    void setSelText(const QString& text);
    bool Locked() const;
    void setLocked(bool locked);
    uint32_t BackColor() const { return backColor_; }  // OLE colour: 0x00BBGGRR or a system colour
    void setBackColor(uint32_t colour);
    uint32_t ForeColor() const { return foreColor_; }
    void setForeColor(uint32_t colour);
    // The inner box's own enabled state and font; named apart from QWidget's, which the host keeps
    // for the whole control.
    bool Enabled() const { return boxEnabled_; }
    void putEnabled(bool enabled);
    QFont Font() const;
    void putFont(const QFont& font);
    int16_t BorderStyle() const { return borderStyle_; }
    void setBorderStyle(int16_t style);
    int16_t Alignment() const { return alignment_; }  // 0 left, 1 right, 2 centre
    void setAlignment(int16_t alignment);
    int16_t Appearance() const { return appearance_; }
    void setAppearance(int16_t appearance);
    bool CausesValidation() const { return causesValidation_; }
    void setCausesValidation(bool causes);
    bool HideSelection() const { return true; }
    QPixmap MouseIcon() const { return mouseIcon_; }
    void setMouseIcon(const QPixmap& icon);
    int16_t MousePointer() const { return mousePointer_; }
    void setMousePointer(int16_t pointer);

    // Shows the library's About box modally and returns when it closes.
    void ShowAboutBox();

    // ---- Persistence: first placement, reading and writing the stored properties ----
    void InitProperties();
    void ReadProperties(const PropertyBag& bag);
    void WriteProperties(PropertyBag& bag) const;

    const NumSettings& settings() const { return settings_; }
    QLineEdit* textDigits() const { return textDigits_; }

    // ---- Events. Arguments by reference: what a handler leaves in them reaches the field. ----
    std::function<void(int& keyCode, int& shift)> KeyDown;
    std::function<void(int& keyAscii)> KeyPress;
    std::function<void(int& keyCode, int& shift)> KeyUp;
    std::function<void()> Click;
    std::function<void()> DblClick;
    std::function<void()> Change;

    // ---- The container's side of a property put: may it change, and that it changed. ----
    std::function<bool(const QString& property)> CanPropertyChange;
    std::function<void(const QString& property)> PropertyChanged;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    bool askChange(const char* property) const;
    void tellChanged(const char* property) const;
    void setBoxText(const QString& text);
    void normalizeBoxText();
    void selectAllText();
    void applyBoxMaxLength();
    void applyColours();
    void applyCursor();
    void onBoxTextChanged();
    bool handleKeyPress(QKeyEvent* event);
    void handleKeyDown(int& keyCode, int shift);
    void setStep(double NumSettings::*field, const char* property, double value);
    void raise(const char* event, const std::function<void()>& handler) const;
    bool hostKeyPreview() const;

    NumSettings settings_;
    QLineEdit* textDigits_ = nullptr;
    uint32_t backColor_ = kSystemWindowColour;
    uint32_t foreColor_ = kSystemWindowTextColour;
    bool boxEnabled_ = true;
    int16_t borderStyle_ = FixedSingle;
    int16_t alignment_ = 0;
    int16_t appearance_ = ThreeDimensional;
    bool causesValidation_ = true;
    QPixmap mouseIcon_;
    int16_t mousePointer_ = 0;
    int boxMaxLength_ = 0;  // the inner box's limit; 0 = none
    int changeDepth_ = 0;
};

}  // namespace tgx
