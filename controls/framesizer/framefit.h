// The form-sizer control library: a control placed on a window keeps that window between a
// minimum and a maximum size and decides where and how large it is when maximized. Limits are
// kept in twips and turned into pixels by the screen's logical DPI; the property page edits them.
#pragma once

#include "controls/framesizer/framefitapi.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

class QScreen;
class QWidget;

namespace tgx {

class PropertyBag;

// The twips per pixel of a screen in each direction and the screen's size in whole twips.
struct TGX_FRAMEFIT_API ScreenTwips {
    double twipsPerPixelX = 15.0;
    double twipsPerPixelY = 15.0;
    int width = 0;
    int height = 0;
};

// Reads `screen` (the primary screen when null). Without any screen the size is unlimited and
// the 96 DPI ratio of 15 twips per pixel stands in.
TGX_FRAMEFIT_API ScreenTwips screenTwips(const QScreen* screen);

// Nearest whole pixel (halves to even) and nearest whole twip; a ratio that is not a positive
// number counts as 15 twips per pixel.
TGX_FRAMEFIT_API int twipsToPixels(int twips, double twipsPerPixel);
TGX_FRAMEFIT_API int pixelsToTwips(int pixels, double twipsPerPixel);

// The form-sizer control. Created on the window it limits (`host`) and destroyed with it; it
// watches the window through an event filter, so the window itself needs no code. When the host
// sits in an MDI sub-window, the sub-window is what gets limited, since that is what the user
// drags. A property at 0 leaves the window's own value in place.
class TGX_FRAMEFIT_API controlFramefit : public QObject {
    Q_OBJECT
    Q_PROPERTY(int MaximizedWidth READ MaximizedWidth WRITE setMaximizedWidth)
    Q_PROPERTY(int MaximizedHeight READ MaximizedHeight WRITE setMaximizedHeight)
    Q_PROPERTY(int MaximizedLeft READ MaximizedLeft WRITE setMaximizedLeft)
    Q_PROPERTY(int MaximizedTop READ MaximizedTop WRITE setMaximizedTop)
    Q_PROPERTY(int MinTrackWidth READ MinTrackWidth WRITE setMinTrackWidth)
    Q_PROPERTY(int MinTrackHeight READ MinTrackHeight WRITE setMinTrackHeight)
    Q_PROPERTY(int MaxTrackWidth READ MaxTrackWidth WRITE setMaxTrackWidth)
    Q_PROPERTY(int MaxTrackHeight READ MaxTrackHeight WRITE setMaxTrackHeight)

  public:
    // Smallest non-zero minimum track size, and the defaults of a new control, in twips.
    static constexpr int kSmallestMinTrackWidth = 1600;
    static constexpr int kSmallestMinTrackHeight = 600;

    // A new control: the defaults, then the host is hooked. A null host leaves the control
    // without effect.
    explicit controlFramefit(QWidget* host);
    ~controlFramefit() override;

    controlFramefit(const controlFramefit&) = delete;
    controlFramefit& operator=(const controlFramefit&) = delete;

    // Takes the stored values as they are (a window description is trusted, so the setter rules
    // do not apply), then hooks the host if it is not hooked yet. Missing keys give the defaults.
    void readProperties(const PropertyBag& bag);
    // Writes the eight values; a value equal to its default is not stored.
    void writeProperties(PropertyBag& bag) const;

    int MaximizedWidth() const { return maximizedWidth_; }
    int MaximizedHeight() const { return maximizedHeight_; }
    int MaximizedLeft() const { return maximizedLeft_; }
    int MaximizedTop() const { return maximizedTop_; }
    int MinTrackWidth() const { return minTrackWidth_; }
    int MinTrackHeight() const { return minTrackHeight_; }
    int MaxTrackWidth() const { return maxTrackWidth_; }
    int MaxTrackHeight() const { return maxTrackHeight_; }

    // Each setter may store a value other than the one passed: see the rules in the source.
    void setMaximizedWidth(int newMaximizedWidth);
    void setMaximizedHeight(int newMaximizedHeight);
    void setMaximizedLeft(int newMaximizedLeft);
    void setMaximizedTop(int newMaximizedTop);
    void setMinTrackWidth(int newMinTrackWidth);
    void setMinTrackHeight(int newMinTrackHeight);
    void setMaxTrackWidth(int newMaxTrackWidth);
    void setMaxTrackHeight(int newMaxTrackHeight);

    // Hooking is done once; a second call while hooked does nothing. Unhooking gives the window
    // its own size limits back.
    void HookParent();
    void UnhookParent();

    bool isHooked() const { return hooked_; }
    QWidget* host() const { return host_; }
    // The window being limited: the host's MDI sub-window, else the host's top-level window.
    QWidget* limitedWindow() const { return target_; }
    // The screen the setters measure against, in twips.
    ScreenTwips screen() const;

  signals:
    // Raised by every setter with the property's name, so an editor can mark its form changed.
    void propertyChanged(const QString& name);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void attach();
    void detach();
    void applyLimits();
    void applyMaximizedPlacement();
    bool anyMaximizedProperty() const;
    void adoptOwnLimits();

    QPointer<QWidget> host_;
    QPointer<QWidget> target_;
    bool hooked_ = false;
    bool placing_ = false;  // true while we move the window ourselves, so its events are ours

    // What the window would have without us, and what we last gave it: a value that differs from
    // what we gave was set by someone else and becomes the window's own.
    QSize ownMin_, ownMax_, appliedMin_, appliedMax_;

    int maximizedWidth_ = 0;
    int maximizedHeight_ = 0;
    int maximizedLeft_ = 0;
    int maximizedTop_ = 0;
    int minTrackWidth_ = kSmallestMinTrackWidth;
    int minTrackHeight_ = kSmallestMinTrackHeight;
    int maxTrackWidth_ = 0;
    int maxTrackHeight_ = 0;
};

}  // namespace tgx
