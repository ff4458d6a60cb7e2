// The lists of windows that registered with another window to be called back (for the modem's
// parameters, for the end of a programming run): each window once, in registration order. A window
// that is a QObject is held weakly, so that one destroyed meanwhile is skipped rather than called;
// a callback that throws is logged and skipped, and the next window is called.
#pragma once

#include <QObject>
#include <QPointer>
#include <QtGlobal>
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "util/caught.h"
#include "windowbase/toolwindow.h"

namespace tgx {

// A registered window that can say whether it is loaded and be brought to the front.
class LoadedWindow {
  public:
    virtual ~LoadedWindow() = default;
    virtual bool loaded() const = 0;
    virtual void activate() = 0;
};

// Whether a registered window is loaded; nothing when it cannot tell (the main window).
template <typename T>
std::optional<bool> LoadedState(T* item) {
    if (auto* w = dynamic_cast<LoadedWindow*>(item)) return w->loaded();
    if (auto* t = dynamic_cast<ToolWindow*>(item)) return t->loaded();
    return std::nullopt;
}

// While a closing window hands the front back to the window it worked for: that window's activation
// is nobody's asking, so what it does only where a person asks (a read that failed, asked again)
// waits for the person.
class HandingFrontBack {
  public:
    HandingFrontBack() { ++depth_; }
    ~HandingFrontBack() { --depth_; }
    HandingFrontBack(const HandingFrontBack&) = delete;
    HandingFrontBack& operator=(const HandingFrontBack&) = delete;
    static bool now() { return depth_ > 0; }

  private:
    static inline int depth_ = 0;
};

// Brings a registered window to the front when it says it is loaded, where the window that closes
// and calls it (`closingInFront`) was in front: one that closes behind the window the person works
// in takes nothing from it.
template <typename T>
void ActivateIfLoaded(T* item, bool closingInFront) {
    if (!closingInFront) return;
    const HandingFrontBack handing;
    if (auto* w = dynamic_cast<LoadedWindow*>(item)) {
        if (w->loaded()) w->activate();
    } else if (auto* t = dynamic_cast<ToolWindow*>(item)) {
        if (t->loaded()) t->focus();
    }
}

template <typename T>
class Registrations {
    struct Entry {
        T* item = nullptr;
        QPointer<QObject> guard;
        bool guarded = false;
        bool alive() const { return item && (!guarded || !guard.isNull()); }
    };

  public:
    // One registered window, able to tell later whether it still exists.
    class Handle {
      public:
        Handle() = default;
        // The window, or nullptr when there was none or it has been destroyed since.
        T* get() const { return entry_.alive() ? entry_.item : nullptr; }

      private:
        friend class Registrations;
        explicit Handle(Entry entry) : entry_(std::move(entry)) {}
        Entry entry_;
    };

    // Adds the window unless it is there already; true, as the list then holds a window.
    bool add(T* item) {
        prune();
        if (!item) return !entries_.empty();
        if (std::none_of(entries_.begin(), entries_.end(), [item](const Entry& e) { return e.item == item; }))
            entries_.push_back(
                Entry{item, dynamic_cast<QObject*>(item), dynamic_cast<QObject*>(item) != nullptr});
        return true;
    }
    // Removes the window's entry; false when it was not registered.
    bool remove(T* item) {
        prune();
        const auto it =
            std::find_if(entries_.begin(), entries_.end(), [item](const Entry& e) { return e.item == item; });
        if (it == entries_.end()) return false;
        entries_.erase(it);
        return true;
    }
    // The windows that still exist, in registration order.
    std::vector<T*> live() const {
        std::vector<T*> out;
        for (const Entry& e : entries_)
            if (e.alive()) out.push_back(e.item);
        return out;
    }
    // Calls each window that still exists, in order, checking again before each call (a callback may
    // close another registered window); a callback that throws is logged and does not keep the rest
    // from hearing.
    template <typename Call>
    void forEach(Call&& call) const {
        const std::vector<Entry> snapshot = entries_;
        for (const Entry& e : snapshot) {
            if (!e.alive()) continue;
            try {
                call(e.item);
            } catch (...) {
                qWarning(
                    "A window registered with another for a callback threw (%s); the next window "
                    "is called",
                    CaughtExceptionText().c_str());
            }
        }
    }
    bool empty() const { return live().empty(); }
    // The last window that still exists.
    Handle last() const {
        for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
            if (it->alive()) return Handle(*it);
        return Handle();
    }
    void clear() { entries_.clear(); }

  private:
    void prune() {
        entries_.erase(
            std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.alive(); }),
            entries_.end());
    }

    std::vector<Entry> entries_;
};

}  // namespace tgx
