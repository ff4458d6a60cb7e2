// The ZMODEM upload: sz's report, the failures that end an upload, the transfer dialog, and whole
// transfers to rz on the far side of a pseudo-terminal.
#include "platform/zmodem.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <cerrno>
#include <memory>

#include "ptylink.h"
#include "testsupport.h"

namespace tgx::platform {
namespace {

using test::runEventsUntil;

// ---- sz's report ----------------------------------------------------------------------------------

TEST(ZmodemReport, ReadsProgressWhateverTheSplit) {
    // As sz -vv writes it.
    const std::string report =
        "Sending: data.bin\n\rBytes Sent:   1024/ 200000   BPS:73758    ETA 00:02  \r"
        "Bytes Sent: 199680/ 200000   BPS:11935395 ETA 00:00  \r"
        "Bytes Sent: 200000   BPS:7225143                         \n\r\nTransfer complete\n";
    // Cuts the report at every position, both ends included, so that one piece may be empty. The
    // parser must carry an unfinished line over to the next feed and take a carriage return for a
    // line end as well as a newline.
    for (size_t cut = 0; cut <= report.size(); ++cut) {
        ZmodemReportParser parser;
        parser.feed(report.substr(0, cut));
        parser.feed(report.substr(cut));
        EXPECT_TRUE(parser.answered()) << cut;
        EXPECT_TRUE(parser.complete()) << cut;
        EXPECT_EQ(parser.bytesSent(), 200000) << cut;
        // The last count comes without a total, so the size has to be kept from the earlier lines.
        EXPECT_EQ(parser.fileSize(), 200000) << cut;
        EXPECT_EQ(parser.lastMessage(), "") << cut;
    }
    ZmodemReportParser parser;
    // feed() returns whether the report brought progress that was not known before.
    EXPECT_FALSE(parser.feed("Retry 0: Got TIMEOUT\n"));
    EXPECT_FALSE(parser.answered()) << "a retry is no answer";
    EXPECT_TRUE(parser.feed("Bytes Sent:   1024/  4096   BPS:1\r"));
    // Only the speed differs, and the speed is not progress.
    EXPECT_FALSE(parser.feed("Bytes Sent:   1024/  4096   BPS:2\r")) << "nothing new";
    // A count that cannot be read must leave the last good one, 1024, in place.
    EXPECT_FALSE(parser.feed("Bytes Sent: junk\r"));
    EXPECT_EQ(parser.bytesSent(), 1024);
    // The long line arrives without its end, so the limit of 4096 has to hold while the text is
    // gathered over several feeds. "Transfer incomplete" must not pass for the line that reports
    // success.
    parser.feed("Transfer incomplete\n" + std::string(100000, 'x'));
    parser.feed("\n");
    EXPECT_EQ(parser.lastMessage().size(), 4096u) << "an endless line is cut";
    EXPECT_FALSE(parser.complete());
}

// ---- failures without a receiver -------------------------------------------------------------------

bool haveLrzsz() {
    // Looks for both programs on the search path. Tests that need them are skipped, not failed,
    // where they are missing.
    return !QStandardPaths::findExecutable("sz").isEmpty() && !QStandardPaths::findExecutable("rz").isEmpty();
}

// An upload with its traces: the bytes meant for the line, write by write, and one entry for each
// finished signal, so that a test can check both the result and that it came only once.
struct Watched {
    ZmodemSender sender;
    std::vector<std::string> writes;
    std::vector<bool> finishes;
    Watched() {
        // The view only borrows the bytes, so they are copied into a string of their own.
        sender.onWrite = [this](std::string_view bytes) { writes.emplace_back(bytes); };
        QObject::connect(&sender, &ZmodemSender::finished, [this](bool ok) { finishes.push_back(ok); });
    }
};

TEST(ZmodemSender, AFileThatCannotBeReadIsRefusedAtOnce) {
    test::ScratchDir scratch;
    // A path that does not exist, a folder and an empty path: each is refused by start() itself,
    // without the event loop.
    for (const std::string& path : {scratch.path("missing.bin"), scratch.root(), std::string()}) {
        Watched w;
        EXPECT_FALSE(w.sender.start(path)) << path;
        EXPECT_EQ(w.sender.status(), ZmodemStatus::Failed);
        EXPECT_NE(w.sender.message().find(path), std::string::npos);
        EXPECT_FALSE(w.sender.running());
    }
    for (const test::FileNode& node : test::fileNodes(scratch)) {
        if (node.regular) continue;
        Watched w;
        EXPECT_FALSE(w.sender.start(node.path)) << node.what;
        EXPECT_EQ(w.sender.message(), "Cannot read the file " + node.path +
                                          ". It is not a file but a device, a pipe or a folder.")
            << node.what;
    }
}

TEST(ZmodemSender, AMissingSenderProgramEndsTheUploadWithAClearFailure) {
    test::ScratchDir scratch;
    test::writeFile(scratch.path("a.bin"), "data");
    Watched w;
    w.sender.setProgram("/nonexistent/sz");
    // start() succeeds because the file can be read. That the program cannot be launched comes out
    // later, through finished.
    EXPECT_TRUE(w.sender.start(scratch.path("a.bin")));
    EXPECT_TRUE(w.finishes.empty()) << "reported from the event loop";
    ASSERT_TRUE(runEventsUntil([&] { return !w.finishes.empty(); }));
    EXPECT_FALSE(w.finishes[0]);
    EXPECT_EQ(w.sender.status(), ZmodemStatus::Failed);
    // The message names the package to install.
    EXPECT_NE(w.sender.message().find("lrzsz"), std::string::npos);
    // No sender ever ran, so no receiver was called and there is none to cancel.
    EXPECT_TRUE(w.writes.empty()) << "nothing went to the line";
}

TEST(ZmodemSender, ASenderThatStopsReadingTheLineEndsTheUpload) {
    test::ScratchDir scratch;
    test::writeFile(scratch.path("a.bin"), "data");
    const std::string stuck = scratch.path("stuck-sz");
    // A sender that never reads its input. exec puts sleep in the place of the shell, so ending
    // the process leaves no child behind.
    test::writeFile(stuck, "#!/bin/sh\nexec sleep 30\n");
    ASSERT_EQ(chmod(stuck.c_str(), 0700), 0);
    Watched w;
    w.sender.setProgram(stuck);
    ASSERT_TRUE(w.sender.start(scratch.path("a.bin")));
    const std::string chunk(64 * 1024, 'x');
    // At most 40 times 64 KiB, or 2.5 MiB, is offered to a program that takes nothing. The event
    // loop does not run here, so feed() itself has to notice the backlog and end the upload.
    for (int i = 0; i < 40 && w.sender.running(); ++i) w.sender.feed(chunk);
    EXPECT_EQ(w.sender.status(), ZmodemStatus::Failed);
    EXPECT_EQ(w.sender.message(), "The ZMODEM sender stopped reading the line.");
    ASSERT_EQ(w.finishes.size(), 1u);
    // The cancel sequence is the last thing written, so that a receiver on the line does not go on
    // waiting.
    EXPECT_EQ(w.writes.back(), kZmodemCancel);
}

TEST(ZmodemSender, AReceiverThatNeverAnswersTimesOutAndIsToldToGiveUp) {
    if (!haveLrzsz()) GTEST_SKIP() << "sz and rz (package lrzsz) are not installed";
    test::ScratchDir scratch;
    test::writeFile(scratch.path("a.bin"), std::string(5000, 'a'));
    Watched w;
    // A short limit, so that the test need not sit through the usual wait.
    w.sender.setTimeoutMs(500);
    ASSERT_TRUE(w.sender.start(scratch.path("a.bin")));
    // 1 is the code while the upload is under way; a completed one has 3.
    EXPECT_EQ(w.sender.statusCode(), 1);
    // The refused second start must leave the first upload running, which then times out as
    // expected below.
    EXPECT_FALSE(w.sender.start(scratch.path("a.bin"))) << "one upload at a time";
    ASSERT_TRUE(runEventsUntil([&] { return !w.finishes.empty(); }, 5000));
    EXPECT_EQ(w.sender.status(), ZmodemStatus::TimedOut);
    EXPECT_EQ(w.sender.message(), "The receiver did not answer.");
    ASSERT_FALSE(w.writes.empty());
    // sz opens with the command that starts a receiver on a remote shell, so these are the first
    // bytes on the line.
    EXPECT_EQ(w.writes.front().substr(0, 2), "rz") << "sz asked for a receiver";
    EXPECT_EQ(w.writes.back(), kZmodemCancel);
    w.sender.feed("late bytes");  // ignored once ended
    EXPECT_EQ(w.finishes.size(), 1u);
}

TEST(ZmodemTransferDialog, FollowsTheUploadAndCancelsIt) {
    if (!haveLrzsz()) GTEST_SKIP() << "sz and rz (package lrzsz) are not installed";
    test::ScratchDir scratch;
    test::writeFile(scratch.path("a.bin"), std::string(5000, 'a'));
    Watched w;
    ZmodemTransferDialog dialog;
    ASSERT_TRUE(w.sender.start(scratch.path("a.bin")));
    // The dialog joins an upload that has already started, so it must show the state it finds and
    // not only later changes.
    dialog.follow(&w.sender);
    dialog.show();
    // The same button serves twice: it cancels while the upload runs and closes the dialog once it
    // has ended.
    auto* cancel = dialog.findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), "Cancel");
    // Searches all labels for a piece of text, so that the test does not depend on the layout or
    // on the full wording.
    auto labelsHold = [&](const QString& text) {
        for (QLabel* l : dialog.findChildren<QLabel*>())
            if (l->text().contains(text)) return true;
        return false;
    };
    EXPECT_TRUE(labelsHold("Waiting for the receiver"));
    // The size comes from the file itself, as sz has reported nothing yet.
    EXPECT_TRUE(labelsHold("of 5000"));

    cancel->click();
    // The event loop has not run since the click, so the cancel takes effect within the call.
    EXPECT_EQ(w.sender.status(), ZmodemStatus::Cancelled);
    EXPECT_EQ(w.writes.back(), kZmodemCancel);
    EXPECT_TRUE(labelsHold("cancelled"));
    EXPECT_EQ(cancel->text(), "Close");
    EXPECT_TRUE(dialog.isVisible()) << "the outcome stays on screen";
    cancel->click();
    EXPECT_FALSE(dialog.isVisible());
}

// ---- whole transfers ---------------------------------------------------------------------------------

// rz on the slave of a pseudo-terminal pair in a folder of its own; the test relays between the
// sender and the master with non-blocking I/O on the event loop, as a port does with its line.
class RzOverPty {
  public:
    // Sets up the line first and starts rz last, so that the terminal is raw and its bytes are
    // watched before rz writes any. If the pair cannot be opened, slave_ stays -1 and ready()
    // tells the test. It takes over the sender's onWrite, so a test must not set its own.
    RzOverPty(ZmodemSender& sender, const std::string& folder) : sender_(sender) {
        if (!pty_.isOpen()) return;
        const std::string slaveName = pty_.slave();
        master_ = pty_.master();
        // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test program.
        slave_ = open(slaveName.c_str(), O_RDWR | O_NOCTTY);  // keeps the line up between openings
        termios tio{};
        tcgetattr(slave_, &tio);
        // Without raw mode the terminal would echo, change line ends and act on control bytes,
        // which would spoil binary data.
        cfmakeraw(&tio);
        tcsetattr(slave_, TCSANOW, &tio);

        reader_ = std::make_unique<QSocketNotifier>(master_, QSocketNotifier::Read);
        QObject::connect(reader_.get(), &QSocketNotifier::activated, [this] { readLine(); });
        writer_ = std::make_unique<QSocketNotifier>(master_, QSocketNotifier::Write);
        // A terminal is nearly always ready for writing, so this notifier would fire without
        // pause. It is on only while bytes are waiting.
        writer_->setEnabled(false);
        QObject::connect(writer_.get(), &QSocketNotifier::activated, [this] { flush(); });
        sender_.onWrite = [this](std::string_view bytes) {
            // New bytes go behind those still waiting, which keeps their order when the terminal
            // takes only a part.
            pending_.append(bytes);
            flush();
        };

        rz_.setWorkingDirectory(QString::fromStdString(folder));
        rz_.setStandardInputFile(QString::fromStdString(slaveName));
        rz_.setStandardOutputFile(QString::fromStdString(slaveName));
        // Standard output carries the protocol, so rz's messages are kept apart from it.
        rz_.setStandardErrorFile(QProcess::nullDevice());
        rz_.start("rz", {});
    }
    ~RzOverPty() {
        // The callback holds this object, so it is taken off the sender, which outlives the line
        // in these tests.
        sender_.onWrite = nullptr;
        if (rz_.state() != QProcess::NotRunning) rz_.kill();  // reaped by its destructor
        // The notifiers go while the descriptor they watch is still open; pty_ is destroyed after
        // this body.
        reader_.reset();
        writer_.reset();
        if (slave_ >= 0) close(slave_);
    }

    bool ready() const { return slave_ >= 0; }
    QProcess& rz() { return rz_; }

  private:
    void readLine() {
        char buffer[4096];
        for (;;) {
            // Reads until the terminal has nothing more. The master does not block, so that shows
            // as an error and ends the loop.
            const ssize_t n = read(master_, buffer, sizeof buffer);
            if (n > 0) {
                sender_.feed(std::string_view(buffer, static_cast<size_t>(n)));
                continue;
            }
            // On Linux a master reports EIO when no slave is open any more. The notifier would
            // then keep firing, so it is switched off.
            if (n < 0 && errno == EIO) reader_->setEnabled(false);
            return;
        }
    }
    void flush() {
        while (!pending_.empty()) {
            const ssize_t n = write(master_, pending_.data(), pending_.size());
            // The terminal is full or failed. What is left stays in pending_ for the writer
            // notifier, which is switched on below.
            if (n <= 0) break;
            // A write may take only a part, so just that part is removed.
            pending_.erase(0, static_cast<size_t>(n));
        }
        writer_->setEnabled(!pending_.empty());
    }

    ZmodemSender& sender_;
    test::PtyPair pty_;
    int master_ = -1, slave_ = -1;
    std::string pending_;
    std::unique_ptr<QSocketNotifier> reader_, writer_;
    QProcess rz_;
};

std::string everyByteValue(size_t size) {
    std::string data(size, '\0');
    uint32_t x = 12345;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        // The first 256 bytes run through every value once, and the rest are pseudo-random but the
        // same on each run. They come from bits 16 to 23, as the low bits of such a generator
        // repeat after a short while.
        data[i] = static_cast<char>(i < 256 ? i : (x >> 16) & 0xFF);  // XON, XOFF, CAN and ZDLE among them
    }
    return data;
}

TEST(ZmodemTransfer, TheReceivedFileEqualsTheSentOneByteForByte) {
    if (!haveLrzsz()) GTEST_SKIP() << "sz and rz (package lrzsz) are not installed";
    test::ScratchDir scratch;
    // A name that would read as options on a command line.
    const std::string name = "-vv --command x.bin";
    const std::string data = everyByteValue(300000);
    test::writeFile(scratch.path(name), data);
    // rz saves under the name it is sent, so it gets a folder of its own to keep it off the source
    // file.
    ASSERT_EQ(mkdir(scratch.path("rx").c_str(), 0700), 0);

    ZmodemSender sender;
    RzOverPty line(sender, scratch.path("rx"));
    ASSERT_TRUE(line.ready());
    std::vector<int64_t> progress;
    std::vector<bool> finishes;
    QObject::connect(&sender, &ZmodemSender::progressed, [&] { progress.push_back(sender.bytesSent()); });
    QObject::connect(&sender, &ZmodemSender::finished, [&](bool ok) { finishes.push_back(ok); });
    // Given as it stands, relative to the working folder.
    bool started = false;
    {
        // The working folder is changed only for start(). The transfer runs after it is restored,
        // so the relative name must still lead to the right file then.
        test::InFolder here(scratch.root());
        ASSERT_TRUE(here.entered());
        started = sender.start(name);
    }
    ASSERT_TRUE(started) << sender.message();
    ASSERT_TRUE(runEventsUntil([&] { return !finishes.empty(); }, 60000)) << "status " << sender.statusCode();
    EXPECT_TRUE(finishes[0]) << sender.message();
    EXPECT_EQ(sender.status(), ZmodemStatus::Complete);
    EXPECT_EQ(sender.statusCode(), 3);
    EXPECT_EQ(sender.bytesSent(), static_cast<int64_t>(data.size()));
    // Equal neighbours are allowed; only a count that falls back would fail.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    // Progress has to come in steps, not just once at the end.
    EXPECT_GT(progress.size(), 3u);
    // finished speaks for the sending side. rz may still be writing, so the file is compared only
    // after it has exited.
    ASSERT_TRUE(runEventsUntil([&] { return line.rz().state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(line.rz().exitCode(), 0);
    // Compared inside EXPECT_TRUE so that a mismatch does not print 300000 bytes of binary data.
    EXPECT_TRUE(test::readFile(scratch.path("rx/" + name)) == data) << "received file differs";
}

TEST(ZmodemTransfer, CancellingStopsTheReceiverToo) {
    if (!haveLrzsz()) GTEST_SKIP() << "sz and rz (package lrzsz) are not installed";
    test::ScratchDir scratch;
    // Large enough for the transfer to be still under way when the first progress cancels it.
    test::writeFile(scratch.path("big.bin"), everyByteValue(20000000));
    ASSERT_EQ(mkdir(scratch.path("rx").c_str(), 0700), 0);
    ZmodemSender sender;
    RzOverPty line(sender, scratch.path("rx"));
    ASSERT_TRUE(line.ready());
    QObject::connect(&sender, &ZmodemSender::progressed, [&] {
        // Cancels from within the sender's own signal, so the sender must stand being ended while
        // it reports.
        if (sender.bytesSent() > 0) sender.cancel();
    });
    ASSERT_TRUE(sender.start(scratch.path("big.bin")));
    ASSERT_TRUE(runEventsUntil([&] { return !sender.running(); }, 30000));
    EXPECT_EQ(sender.status(), ZmodemStatus::Cancelled);
    // The cancel sequence still has to pass through the pseudo-terminal, so line and the event
    // loop must go on after the sender has stopped.
    ASSERT_TRUE(runEventsUntil([&] { return line.rz().state() == QProcess::NotRunning; }, 20000))
        << "rz is still waiting";
    // A code other than 0 shows that rz gave up and did not take the partial file for a whole one.
    EXPECT_NE(line.rz().exitCode(), 0);
}

}  // namespace
}  // namespace tgx::platform
