#include "platform/endsignals.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <iterator>

#ifdef TGX_HAVE_ICE
#include <X11/ICE/ICElib.h>
#endif

namespace tgx::platform {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};
constexpr size_t kSignalCount = std::size(kSignals);
// What the session manager's going away writes down the pipe: no signal has the number 0.
constexpr unsigned char kSessionManagerGone = 0;

// The signal handler sees only this: the pipe's end it writes to, or -1.
std::atomic<int> writeEnd{-1};
static_assert(std::atomic<int>::is_always_lock_free);
int readEnd = -1;
struct sigaction before[kSignalCount];
bool taken[kSignalCount] = {};

// Safe inside a signal handler: one write, errno kept.
void Tell(unsigned char what) {
    const int fd = writeEnd.load();
    if (fd < 0) return;
    const int saved = errno;
    // A full pipe holds an end still to be asked already: this one adds nothing to it.
    [[maybe_unused]] const ssize_t written = ::write(fd, &what, 1);
    errno = saved;
}

void OnSignal(int signal) {
    Tell(static_cast<unsigned char>(signal));
}

// The toolkit goes on watching the session manager's socket, which at its end reads as ready for
// ever: the socket is replaced by one that never is, so that the watch sleeps rather than spins.
void SessionConnectionBroke(int fd) {
    if (fd >= 0) {
        if (const int quiet = ::eventfd(0, EFD_CLOEXEC); quiet >= 0) {
            ::dup2(quiet, fd);
            ::close(quiet);
        }
    }
    Tell(kSessionManagerGone);
}

#ifdef TGX_HAVE_ICE
// libICE belongs to the toolkit's X11 platform, which loads it when it talks to a session manager.
// Where nothing loaded it there is no session connection to watch, so the program neither links
// it nor loads it itself: it only takes the library's calls where the library is already there.
void* iceLibrary = nullptr;
IceIOErrorHandler (*iceSetIoErrorHandler)(IceIOErrorHandler) = nullptr;
int (*iceConnectionNumber)(IceConn) = nullptr;
IceIOErrorHandler iceBefore = nullptr;

// libICE's own handler ends the process with exit(), a road that keeps nothing.
void OnIceIoError(IceConn connection) {
    SessionConnectionBroke(iceConnectionNumber(connection));
}

void WatchIceConnection() {
    iceLibrary = ::dlopen("libICE.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!iceLibrary) return;
    iceSetIoErrorHandler =
        reinterpret_cast<decltype(iceSetIoErrorHandler)>(::dlsym(iceLibrary, "IceSetIOErrorHandler"));
    iceConnectionNumber =
        reinterpret_cast<decltype(iceConnectionNumber)>(::dlsym(iceLibrary, "IceConnectionNumber"));
    if (iceSetIoErrorHandler && iceConnectionNumber) {
        iceBefore = iceSetIoErrorHandler(OnIceIoError);
        return;
    }
    iceSetIoErrorHandler = nullptr;
    ::dlclose(iceLibrary);
    iceLibrary = nullptr;
}

void UnwatchIceConnection() {
    if (!iceLibrary) return;
    iceSetIoErrorHandler(iceBefore);
    iceSetIoErrorHandler = nullptr;
    ::dlclose(iceLibrary);
    iceLibrary = nullptr;
}
#endif

EndCause CauseOf(unsigned char what) {
    switch (what) {
        case SIGHUP:
            return EndCause::HangUp;
        case SIGINT:
            return EndCause::Interrupt;
        case kSessionManagerGone:
            return EndCause::SessionManagerGone;
        default:
            return EndCause::Terminate;
    }
}

}  // namespace

EndSignals::EndSignals(std::function<void(EndCause)> onEnd, QObject* parent)
    : QObject(parent), onEnd_(std::move(onEnd)) {
    int fds[2];
    // Without the pipe the signals keep the handling they had.
    if (readEnd >= 0 || ::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    readEnd = fds[0];
    writeEnd = fds[1];
    notifier_ = new QSocketNotifier(readEnd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { readPending(); });
    for (size_t i = 0; i < kSignalCount; ++i) {
        taken[i] = ::sigaction(kSignals[i], nullptr, &before[i]) == 0 && before[i].sa_handler != SIG_IGN;
        if (!taken[i]) continue;
        struct sigaction now = {};
        now.sa_handler = OnSignal;
        sigemptyset(&now.sa_mask);
        now.sa_flags = SA_RESTART;
        ::sigaction(kSignals[i], &now, nullptr);
    }
#ifdef TGX_HAVE_ICE
    WatchIceConnection();
#endif
}

EndSignals::~EndSignals() {
    if (!notifier_) return;
#ifdef TGX_HAVE_ICE
    UnwatchIceConnection();
#endif
    for (size_t i = 0; i < kSignalCount; ++i)
        if (taken[i]) ::sigaction(kSignals[i], &before[i], nullptr);
    const int write = writeEnd.exchange(-1);
    ::close(write);
    delete notifier_;
    ::close(readEnd);
    readEnd = -1;
}

void EndSignals::SessionManagerGoneForTests(int connectionFd) {
    SessionConnectionBroke(connectionFd);
}

void EndSignals::readPending() {
    unsigned char what[16];
    ssize_t n;
    // Each end is asked from the event loop, not from inside the watch of the pipe: its questions run
    // loops of their own.
    while ((n = ::read(readEnd, what, sizeof what)) > 0)
        for (ssize_t i = 0; i < n; ++i)
            QMetaObject::invokeMethod(
                this,
                [this, cause = CauseOf(what[i])] {
                    if (onEnd_) onEnd_(cause);
                },
                Qt::QueuedConnection);
}

}  // namespace tgx::platform
