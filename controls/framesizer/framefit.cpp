#include "controls/framesizer/framefit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <climits>
#include <cmath>

#include "controls/propbag/propertybag.h"

namespace tgx {

namespace {

constexpr double kTwipsPerInch = 1440.0;
constexpr double kFallbackTwipsPerPixel = 15.0;

double usableRatio(double twipsPerPixel) {
    return std::isfinite(twipsPerPixel) && twipsPerPixel > 0 ? twipsPerPixel : kFallbackTwipsPerPixel;
}

int toInt(double value) {
    if (!(value > INT_MIN)) return INT_MIN;  // also NaN
    if (value >= INT_MAX) return INT_MAX;
    return static_cast<int>(value);
}

// Widths and Left, heights and Top: a placement value is cut to the screen.
int placementRule(int requested, int screenSide) {
    if (requested <= 0) return 0;
    if (requested > screenSide) return screenSide;
    return requested;
}

// A minimum is raised to the smallest accepted one, cut to the screen and kept at or below the
// maximum. The screen cut does not end the checks: a minimum left above the maximum would make
// the two limits contradict each other.
int minTrackRule(int requested, int smallest, int screenSide, int maxTrack) {
    if (requested <= 0) return 0;
    if (requested < smallest) return smallest;
    int value = std::min(requested, screenSide);
    if (maxTrack > 0 && value > maxTrack) value = maxTrack;
    return value;
}

// A maximum is raised to the minimum and cut to the screen.
int maxTrackRule(int requested, int minTrack, int screenSide) {
    if (requested <= 0) return 0;
    if (requested < minTrack) return minTrack;
    if (requested > screenSide) return screenSide;
    return requested;
}

// Pixels of a twips limit, never negative and never past what a widget accepts.
int limitPixels(int twips, double twipsPerPixel, int less = 0) {
    return std::clamp(twipsToPixels(twips, twipsPerPixel) - less, 0, QWIDGETSIZE_MAX);
}

// The window the user drags: the MDI sub-window around the host, else the host's top level.
QWidget* windowToLimit(QWidget* host) {
    for (QWidget* w = host; w; w = w->parentWidget()) {
        if (qobject_cast<QMdiSubWindow*>(w) || w->isWindow()) return w;
    }
    return nullptr;
}

// The stored keys, in the order they are written and read.
struct Key {
    const char* name;
    int defaultValue;
};

constexpr Key kKeys[] = {
    {"MaximizedWidth", 0},
    {"MaximizedHeight", 0},
    {"MaximizedLeft", 0},
    {"MaximizedTop", 0},
    {"MinTrackWidth", controlFramefit::kSmallestMinTrackWidth},
    {"MinTrackHeight", controlFramefit::kSmallestMinTrackHeight},
    {"MaxTrackWidth", 0},
    {"MaxTrackHeight", 0},
};

}  // namespace

ScreenTwips screenTwips(const QScreen* screen) {
    if (!screen) screen = QGuiApplication::primaryScreen();
    ScreenTwips result;
    if (!screen) {
        result.width = INT_MAX;
        result.height = INT_MAX;
        return result;
    }
    const double dpiX = screen->logicalDotsPerInchX();
    const double dpiY = screen->logicalDotsPerInchY();
    result.twipsPerPixelX = usableRatio(dpiX > 0 ? kTwipsPerInch / dpiX : 0);
    result.twipsPerPixelY = usableRatio(dpiY > 0 ? kTwipsPerInch / dpiY : 0);
    result.width = pixelsToTwips(screen->geometry().width(), result.twipsPerPixelX);
    result.height = pixelsToTwips(screen->geometry().height(), result.twipsPerPixelY);
    return result;
}

int twipsToPixels(int twips, double twipsPerPixel) {
    return toInt(std::nearbyint(static_cast<double>(twips) / usableRatio(twipsPerPixel)));
}

int pixelsToTwips(int pixels, double twipsPerPixel) {
    return toInt(std::nearbyint(static_cast<double>(pixels) * usableRatio(twipsPerPixel)));
}

controlFramefit::controlFramefit(QWidget* host) : QObject(host), host_(host) {
    HookParent();
}

controlFramefit::~controlFramefit() {
    UnhookParent();
}

ScreenTwips controlFramefit::screen() const {
    const QWidget* w = target_ ? target_.data() : host_.data();
    return screenTwips(w ? w->screen() : nullptr);
}

// ---- properties -------------------------------------------------------------------------------

void controlFramefit::setMaximizedWidth(int newMaximizedWidth) {
    maximizedWidth_ = placementRule(newMaximizedWidth, screen().width);
    applyLimits();
    emit propertyChanged(QStringLiteral("MaximizedWidth"));
}

void controlFramefit::setMaximizedHeight(int newMaximizedHeight) {
    maximizedHeight_ = placementRule(newMaximizedHeight, screen().height);
    applyLimits();
    emit propertyChanged(QStringLiteral("MaximizedHeight"));
}

void controlFramefit::setMaximizedLeft(int newMaximizedLeft) {
    maximizedLeft_ = placementRule(newMaximizedLeft, screen().width);
    applyLimits();
    emit propertyChanged(QStringLiteral("MaximizedLeft"));
}

void controlFramefit::setMaximizedTop(int newMaximizedTop) {
    maximizedTop_ = placementRule(newMaximizedTop, screen().height);
    applyLimits();
    emit propertyChanged(QStringLiteral("MaximizedTop"));
}

void controlFramefit::setMinTrackWidth(int newMinTrackWidth) {
    minTrackWidth_ = minTrackRule(newMinTrackWidth, kSmallestMinTrackWidth, screen().width, maxTrackWidth_);
    applyLimits();
    emit propertyChanged(QStringLiteral("MinTrackWidth"));
}

void controlFramefit::setMinTrackHeight(int newMinTrackHeight) {
    minTrackHeight_ =
        minTrackRule(newMinTrackHeight, kSmallestMinTrackHeight, screen().height, maxTrackHeight_);
    applyLimits();
    emit propertyChanged(QStringLiteral("MinTrackHeight"));
}

void controlFramefit::setMaxTrackWidth(int newMaxTrackWidth) {
    maxTrackWidth_ = maxTrackRule(newMaxTrackWidth, minTrackWidth_, screen().width);
    applyLimits();
    emit propertyChanged(QStringLiteral("MaxTrackWidth"));
}

void controlFramefit::setMaxTrackHeight(int newMaxTrackHeight) {
    maxTrackHeight_ = maxTrackRule(newMaxTrackHeight, minTrackHeight_, screen().height);
    applyLimits();
    emit propertyChanged(QStringLiteral("MaxTrackHeight"));
}

// ---- persistence ------------------------------------------------------------------------------

void controlFramefit::readProperties(const PropertyBag& bag) {
    int* const fields[] = {&maximizedWidth_, &maximizedHeight_, &maximizedLeft_, &maximizedTop_,
                           &minTrackWidth_,  &minTrackHeight_,  &maxTrackWidth_, &maxTrackHeight_};
    for (size_t i = 0; i < std::size(kKeys); ++i) {
        const QVariant value = bag.readProperty(QString::fromLatin1(kKeys[i].name), kKeys[i].defaultValue);
        bool ok = false;
        const qlonglong number = value.toLongLong(&ok);
        // A damaged entry (no number, or past 32 bits) is skipped and the field keeps its value.
        if (ok && number >= INT_MIN && number <= INT_MAX) *fields[i] = static_cast<int>(number);
    }
    HookParent();
    applyLimits();
}

void controlFramefit::writeProperties(PropertyBag& bag) const {
    const int values[] = {maximizedWidth_, maximizedHeight_, maximizedLeft_, maximizedTop_,
                          minTrackWidth_,  minTrackHeight_,  maxTrackWidth_, maxTrackHeight_};
    for (size_t i = 0; i < std::size(kKeys); ++i)
        bag.writeProperty(QString::fromLatin1(kKeys[i].name), values[i], kKeys[i].defaultValue);
}

// ---- hooking ----------------------------------------------------------------------------------

void controlFramefit::HookParent() {
    if (hooked_ || !host_) return;
    hooked_ = true;
    host_->installEventFilter(this);
    // A window being destroyed says so before its children go, so the control (one of them) never
    // touches a half-destroyed window afterwards.
    connect(host_, &QObject::destroyed, this, [this] {
        if (target_ == host_) target_ = nullptr;
        host_ = nullptr;
    });
    attach();
}

void controlFramefit::UnhookParent() {
    if (!hooked_) return;
    detach();
    if (host_) {
        host_->removeEventFilter(this);
        disconnect(host_, &QObject::destroyed, this, nullptr);
    }
    hooked_ = false;
}

void controlFramefit::attach() {
    target_ = windowToLimit(host_);
    if (!target_) return;
    if (target_ != host_) {
        target_->installEventFilter(this);
        connect(target_, &QObject::destroyed, this, [this] { target_ = nullptr; });
    }
    ownMin_ = appliedMin_ = target_->minimumSize();
    ownMax_ = appliedMax_ = target_->maximumSize();
    applyLimits();
}

void controlFramefit::detach() {
    if (!target_) return;
    QWidget* w = target_;
    target_ = nullptr;
    if (w != host_) {
        w->removeEventFilter(this);
        disconnect(w, &QObject::destroyed, this, nullptr);
    }
    const QSize ownMin = ownMin_;
    const QSize ownMax = ownMax_;
    const QSize curMin = w->minimumSize();
    const QSize curMax = w->maximumSize();
    // Give back only what still carries our values; what others set since then stays theirs.
    w->setMinimumSize(curMin.width() == appliedMin_.width() ? ownMin.width() : curMin.width(),
                      curMin.height() == appliedMin_.height() ? ownMin.height() : curMin.height());
    w->setMaximumSize(curMax.width() == appliedMax_.width() ? ownMax.width() : curMax.width(),
                      curMax.height() == appliedMax_.height() ? ownMax.height() : curMax.height());
}

bool controlFramefit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == host_ && event->type() == QEvent::ParentChange) {
        // The host moved into (or out of) an MDI area: limit the window the user now drags.
        QWidget* next = windowToLimit(host_);
        if (next != target_) {
            detach();
            attach();
        }
        return false;
    }
    if (watched != target_ || placing_) return false;
    switch (event->type()) {
        case QEvent::WindowStateChange:
            // This filter runs before the sub-window's own handling of the new state; moving it
            // now would undo the maximizing, so place it once the sub-window is done.
            QMetaObject::invokeMethod(this, &controlFramefit::applyLimits, Qt::QueuedConnection);
            break;
        case QEvent::Show:
        case QEvent::Resize:
        case QEvent::Move:
        case QEvent::ScreenChangeInternal:
            // Pixels per twip follow the screen the window is on, and a top-level window's frame
            // is known only once shown; setting unchanged limits costs nothing.
            applyLimits();
            break;
        default:
            break;
    }
    return false;
}

void controlFramefit::adoptOwnLimits() {
    const QSize curMin = target_->minimumSize();
    const QSize curMax = target_->maximumSize();
    if (curMin.width() != appliedMin_.width()) ownMin_.setWidth(curMin.width());
    if (curMin.height() != appliedMin_.height()) ownMin_.setHeight(curMin.height());
    if (curMax.width() != appliedMax_.width()) ownMax_.setWidth(curMax.width());
    if (curMax.height() != appliedMax_.height()) ownMax_.setHeight(curMax.height());
}

void controlFramefit::applyLimits() {
    // A minimised window is an icon: the sub-window holds the limits aside while it is one and sets
    // them back as it is restored, and limits set meanwhile would keep the icon at full size.
    if (!hooked_ || !target_ || placing_ || target_->isMinimized()) return;
    QWidget* w = target_;
    const ScreenTwips s = screenTwips(w->screen());
    adoptOwnLimits();

    // The limits are for the whole window; Qt sizes a top-level window without its frame.
    QSize frame(0, 0);
    if (w->isWindow()) frame = w->frameGeometry().size() - w->geometry().size();

    QSize minSize = ownMin_;
    QSize maxSize = ownMax_;
    if (minTrackWidth_ > 0) minSize.setWidth(limitPixels(minTrackWidth_, s.twipsPerPixelX, frame.width()));
    if (minTrackHeight_ > 0)
        minSize.setHeight(limitPixels(minTrackHeight_, s.twipsPerPixelY, frame.height()));
    if (maxTrackWidth_ > 0) maxSize.setWidth(limitPixels(maxTrackWidth_, s.twipsPerPixelX, frame.width()));
    if (maxTrackHeight_ > 0)
        maxSize.setHeight(limitPixels(maxTrackHeight_, s.twipsPerPixelY, frame.height()));
    // Stored values skip the setter rules, so the limits can cross; then the minimum wins.
    maxSize = maxSize.expandedTo(minSize);

    appliedMin_ = minSize;
    appliedMax_ = maxSize;
    placing_ = true;
    const QPointer<controlFramefit> self(this);
    w->setMinimumSize(minSize);
    w->setMaximumSize(maxSize);
    if (!self) return;
    placing_ = false;
    applyMaximizedPlacement();
}

bool controlFramefit::anyMaximizedProperty() const {
    return maximizedWidth_ > 0 || maximizedHeight_ > 0 || maximizedLeft_ > 0 || maximizedTop_ > 0;
}

void controlFramefit::applyMaximizedPlacement() {
    QWidget* w = target_;
    // A top-level window is placed by the window manager when maximized, and Qt gives no way to
    // move it while keeping it maximized; there the track limits are what holds.
    if (!w || w->isWindow() || !w->isMaximized() || !anyMaximizedProperty()) return;
    const ScreenTwips s = screenTwips(w->screen());

    // Start from where the MDI area put the maximized window and replace what the properties set.
    const QRect current = w->geometry();
    QRect wanted = current;
    if (maximizedLeft_ > 0) wanted.moveLeft(twipsToPixels(maximizedLeft_, s.twipsPerPixelX));
    if (maximizedTop_ > 0) wanted.moveTop(twipsToPixels(maximizedTop_, s.twipsPerPixelY));
    if (maximizedWidth_ > 0) wanted.setWidth(limitPixels(maximizedWidth_, s.twipsPerPixelX));
    if (maximizedHeight_ > 0) wanted.setHeight(limitPixels(maximizedHeight_, s.twipsPerPixelY));
    wanted.setSize(wanted.size().boundedTo(w->maximumSize()).expandedTo(w->minimumSize()));
    if (wanted == current) return;

    // The sub-window, still in its maximized mode, marks itself maximized again on the resize.
    placing_ = true;
    const QPointer<controlFramefit> self(this);
    w->setGeometry(wanted);
    if (self) placing_ = false;
}

}  // namespace tgx
