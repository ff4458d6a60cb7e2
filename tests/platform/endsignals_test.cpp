// The ends asked from outside reach the program as calls from its event loop, never from inside a
// signal handler, and the signals' own handling comes back when the program lets them go.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <vector>

#include "platform/endsignals.h"
#include "testsupport.h"

namespace tgx::test {
namespace {

using platform::EndCause;
using platform::EndSignals;

void (*HandlerOf(int signal))(int) {
    struct sigaction now = {};
    ::sigaction(signal, nullptr, &now);
    return now.sa_handler;
}

TEST(EndSignals, EachEndComesFromTheEventLoopWithItsCause) {
    for (int s : {SIGTERM, SIGHUP, SIGINT}) ::signal(s, SIG_DFL);
    std::vector<EndCause> heard;
    {
        EndSignals ends([&](EndCause cause) { heard.push_back(cause); });
        ::raise(SIGTERM);
        ::raise(SIGHUP);
        ::raise(SIGINT);
        EXPECT_TRUE(heard.empty()) << "acted on inside the signal";
        ASSERT_TRUE(runEventsUntil([&] { return heard.size() == 3; }));
        EXPECT_EQ(heard, (std::vector<EndCause>{EndCause::Terminate, EndCause::HangUp, EndCause::Interrupt}));

        // The session manager's socket at its end reads as ready for ever; once told, it reads as
        // nothing, so that the toolkit's watch on it does not spin.
        int pair[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
        ::close(pair[1]);
        pollfd ready{pair[0], POLLIN, 0};
        ASSERT_EQ(::poll(&ready, 1, 0), 1);
        EndSignals::SessionManagerGoneForTests(pair[0]);
        ASSERT_TRUE(runEventsUntil([&] { return heard.size() == 4; }));
        EXPECT_EQ(heard.back(), EndCause::SessionManagerGone);
        ready.revents = 0;
        EXPECT_EQ(::poll(&ready, 1, 0), 0) << "the broken connection still reads as ready";
        ::close(pair[0]);
    }
    for (int s : {SIGTERM, SIGHUP, SIGINT}) EXPECT_EQ(HandlerOf(s), SIG_DFL) << s << " not given back";
}

// A program started under nohup, or as a background job of a script, was told to ignore SIGHUP or
// SIGINT by whoever started it: it goes on ignoring them.
TEST(EndSignals, ASignalIgnoredAtTheStartStaysIgnored) {
    ::signal(SIGHUP, SIG_IGN);
    ::signal(SIGTERM, SIG_DFL);
    {
        EndSignals ends([](EndCause) {});
        EXPECT_EQ(HandlerOf(SIGHUP), SIG_IGN);
        EXPECT_NE(HandlerOf(SIGTERM), SIG_DFL);
    }
    EXPECT_EQ(HandlerOf(SIGHUP), SIG_IGN);
    ::signal(SIGHUP, SIG_DFL);
}

}  // namespace
}  // namespace tgx::test
