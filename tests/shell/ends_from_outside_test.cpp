// The ends asked of the program from outside (SIGTERM, SIGHUP, SIGINT, the session manager going
// away) take File > Exit's road: its questions are asked, what they save is saved, and nothing ends
// under a box.
#include <csignal>
#include <cstdio>

#include <QMessageBox>
#include <QPushButton>
#include <map>
#include <optional>

#include "core/inifile.h"
#include "platform/endsignals.h"
#include "platform/ini.h"
#include "shell_fixture.h"

namespace tgx::test {
namespace {

using platform::EndCause;
using platform::EndSignals;

struct Outside {
    const char* name;
    int signal;  // 0: the session manager goes away
};
const Outside kEnds[] = {
    {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"SIGINT", SIGINT}, {"session manager", 0}};

// Where the end stands when it comes.
enum class Scene {
    Idle,           // nothing changed: the program ends, its settings kept, asking nothing
    ChangedYes,     // the document changed: "Save Data before closing?", Yes saves it and ends
    ChangedCancel,  // the same, the program minimised, Cancel: it goes on with its changes
    UnderQuestion,  // Exit has asked already: the end passes nothing, the answer decides
    UnderOtherBox,  // a box of a run stands over the program: asked once it is answered
};

class EndsFromOutside : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        // As a program started from a desktop has them, whatever the test runner was started with.
        for (const Outside& e : kEnds)
            if (e.signal) ::signal(e.signal, SIG_DFL);
    }
    // The program's own road, counted as each end reaches it.
    void takeEnds() {
        ends = std::make_unique<EndSignals>([this](EndCause) {
            ++heard;
            if (main) main->EndAsExit();
        });
    }
    void deliver(const Outside& e) {
        if (e.signal)
            ::raise(e.signal);
        else
            EndSignals::SessionManagerGoneForTests(-1);
    }
    // Delivered, and handled, from inside whatever loop runs.
    void deliverAndWait(const Outside& e) {
        const int before = heard;
        deliver(e);
        ASSERT_TRUE(runEventsUntil([&] { return heard > before; })) << e.name << " never came";
    }
    void TearDown() override {
        ends.reset();
        ShellTest::TearDown();
    }

    std::unique_ptr<EndSignals> ends;
    int heard = 0;
};

// A real box in the program's own loop, answered by a click once `ready` holds.
class BoxClicker : public QObject {
  public:
    BoxClicker() { qApp->installEventFilter(this); }
    ~BoxClicker() override { qApp->removeEventFilter(this); }
    std::function<void(QMessageBox*)> shown;
    std::vector<std::string> texts;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (auto* box = qobject_cast<QMessageBox*>(watched); box && event->type() == QEvent::Show) {
            texts.push_back(box->text().toStdString());
            QTimer::singleShot(0, box, [this, box] { shown(box); });
        }
        return false;
    }
};

TEST_F(EndsFromOutside, EachEndAsksExitsQuestionsAndKeepsWhatTheySave) {
    const Scene scenes[] = {Scene::Idle, Scene::ChangedYes, Scene::ChangedCancel, Scene::UnderQuestion,
                            Scene::UnderOtherBox};
    for (const Outside& e : kEnds)
        for (Scene scene : scenes) {
            SCOPED_TRACE(testing::Message() << e.name << ", scene " << static_cast<int>(scene));
            main.reset();
            start();
            showPastSplash();
            takeEnds();
            const std::string target = dir.path("kept.dat");
            std::remove(target.c_str());
            std::remove(ini().c_str());
            // Scripted boxes, or real ones in the program's own loop where the end comes under a box.
            std::optional<ScriptedMessageBoxes> scripted;
            if (scene != Scene::UnderQuestion && scene != Scene::UnderOtherBox)
                scripted.emplace();
            else
                SetMessageBoxHandler({});
            main->dataChanged = scene != Scene::Idle;
            switch (scene) {
                case Scene::Idle:
                    deliverAndWait(e);
                    EXPECT_TRUE(scripted->shown().empty()) << BoxTexts(*scripted);
                    break;
                case Scene::ChangedYes:
                    scripted->queueAnswer(MsgResult::Yes);
                    dialogs.queueAnswer(target);
                    deliverAndWait(e);
                    EXPECT_EQ(BoxTexts(*scripted), "Save Data before closing?|");
                    break;
                case Scene::ChangedCancel: {
                    // The program was minimised: its question is asked where it is seen.
                    main->showMinimized();
                    bool minimisedWhenAsked = true;
                    scripted->onShow = [&](const MsgBoxRequest&) {
                        minimisedWhenAsked = main->isMinimized();
                    };
                    scripted->queueAnswer(MsgResult::Cancel);
                    deliverAndWait(e);
                    EXPECT_EQ(BoxTexts(*scripted), "Save Data before closing?|");
                    EXPECT_FALSE(minimisedWhenAsked);
                    break;
                }
                case Scene::UnderQuestion: {
                    // The end comes while the person looks at Exit's question, then they cancel.
                    BoxClicker clicker;
                    clicker.shown = [&](QMessageBox* box) {
                        if (clicker.texts.size() == 1) deliverAndWait(e);
                        box->button(QMessageBox::Cancel)->click();
                    };
                    main->action("menuFileExit")->trigger();
                    // Whatever the end left to come after the answer has come: these turns follow it.
                    bool turned = false;
                    QTimer::singleShot(0, [&] { QTimer::singleShot(0, [&] { turned = true; }); });
                    EXPECT_TRUE(runEventsUntil([&] { return turned; }));
                    EXPECT_EQ(clicker.texts, std::vector<std::string>{"Save Data before closing?"})
                        << "the end asked again once the person had answered";
                    break;
                }
                case Scene::UnderOtherBox: {
                    BoxClicker clicker;
                    bool asked = false;
                    clicker.shown = [&](QMessageBox* box) {
                        if (box->text() == "Lost Com Port 1") {
                            // The end comes under the run's box: nothing is asked over it.
                            deliverAndWait(e);
                            EXPECT_EQ(clicker.texts.size(), 1u);
                            EXPECT_FALSE(main->unloaded());
                            box->button(QMessageBox::Ok)->click();
                            return;
                        }
                        asked = true;
                        dialogs.queueAnswer(target);
                        box->button(QMessageBox::Yes)->click();
                    };
                    MsgBox("Lost Com Port 1");
                    EXPECT_TRUE(runEventsUntil([&] { return main->unloaded(); }));
                    EXPECT_TRUE(asked) << "the end was never asked once the box was answered";
                    EXPECT_EQ(clicker.texts,
                              (std::vector<std::string>{"Lost Com Port 1", "Save Data before closing?"}));
                    break;
                }
            }
            const bool ended =
                scene == Scene::Idle || scene == Scene::ChangedYes || scene == Scene::UnderOtherBox;
            EXPECT_EQ(main->unloaded(), ended);
            EXPECT_EQ(main->isVisible(), !ended);
            if (ended) {
                EXPECT_FALSE(ReadIniValue(ini(), "Filenames", "Code", "").empty())
                    << "the settings were not kept";
            } else {
                EXPECT_TRUE(main->dataChanged) << "the changes went";
            }
            EXPECT_EQ(!readFile(target).empty(), scene == Scene::ChangedYes || scene == Scene::UnderOtherBox)
                << "what was saved";
            ends.reset();
        }
}

}  // namespace
}  // namespace tgx::test
