// The terminal's remote control: the local service through which another program sends the
// terminal lines for its port, and the link back to a peer program that takes this terminal's lines.
#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <iterator>
#include <string_view>
#include <utility>

#include "link/classcomm.h"
#include "platform/dde.h"
#include "terminals/formhextext.h"

namespace tgx {

namespace {

const char* const kDdeSourceItem = "labelDdeSrc";
const char* const kPeerProgram = "Portlark";
const char* const kPeerTopic = "VorErididev";

}  // namespace

std::string TerminalTopic(const TerminalKind& kind) {
    return std::string(kPeerTopic) + kind.topicSuffix;
}

bool TakeDdeLinkValues(const std::string& command, DdePeerLink& link) {
    static constexpr std::pair<std::string_view, std::string DdePeerLink::*> kKeys[] = {
        {"App=", &DdePeerLink::app}, {"Topic=", &DdePeerLink::topic}, {"Item=", &DdePeerLink::item}};
    // A value runs from its key to the next blank; the blank added at the end gives a key at the
    // end of the command its value too.
    const std::string words = command + ' ';
    bool any = false;
    for (const auto& [key, value] : kKeys) {
        const size_t at = words.find(key);
        if (at == std::string::npos) continue;
        const size_t from = at + key.size();
        link.*value = words.substr(from, words.find(' ', from) - from);
        any = true;
    }
    return any;
}

void formHexText::checkRemoteControl_Click() {
    if (!checkRemoteControl->isChecked()) {
        closeDestination();
        lastRemoteText_.clear();
        ddeLink_ = {};
        ddeSource_.reset();
        return;
    }
    if (ddeSource_) return;
    ddeSource_ = std::make_unique<platform::DdeSource>(TerminalTopic(kind_));
    ddeSource_->setItem(kDdeSourceItem, lastDdeText_);
    ddeSource_->onExecute = [this](const std::string& command) { return LinkExecute(command); };
    ddeSource_->onConversationClosed = [this] { LinkClose(); };
    if (!ddeSource_->offer()) {
        ddeSource_.reset();
        checkRemoteControl->setChecked(false);
    }
}

bool formHexText::remoteTextChanges(const std::string& text) {
    if (text == lastRemoteText_) return false;
    lastRemoteText_ = text;
    return true;
}

// The peer is answered that its command was taken only where its line went out: a line the port
// refused (a run holding the line, the line lost) is told as not sent.
bool formHexText::LinkExecute(const std::string& command) {
    if (!ddeSource_) return false;
    return remoteText(command);
}

bool formHexText::remoteText(const std::string& text) {
    // A peer's command or update stands until the next one: the same again is no new line.
    if (!remoteTextChanges(text)) return true;
    // While this window sends its own lines to the peer, what a peer sends here does nothing: as a
    // line it would only go straight back to the peer.
    if (checkDdeEnable->isChecked()) return true;
    // The names a peer gives stand until it names them again. The command that completes them,
    // while nothing is linked, makes the link back and is no line for the port; every other one,
    // names or not, is a line.
    if (TakeDdeLinkValues(text, ddeLink_) && ddeLink_.complete() && !destinationLinked()) {
        linkDestination(ddeLink_.app, ddeLink_.topic, ddeLink_.item);
        return true;
    }
    return sendRemoteLine(text);
}

bool formHexText::sendRemoteLine(const std::string& line) {
    // Each command is one line for the port, sent as it comes; an empty one sends nothing. The
    // entry line shows it, but the limit of what a person types there is no limit of a peer's
    // line: the line goes out whole.
    if (line.empty()) return true;
    if (!commPort_) return false;
    textTxData->setText(lineText(line));
    QPointer<formHexText> self(this);
    if (sendLine(line)) return true;
    // Not sent: the same line again is a new try, not a repeat to pass over.
    if (self) lastRemoteText_.clear();
    return false;
}

bool formHexText::destinationLinked() const {
    return ddeDst_ && ddeDst_->state() != platform::DdeClient::State::Closed;
}

void formHexText::closeDestination() {
    if (ddeDst_) ddeDst_->close();
    ddeDst_.reset();
}

void formHexText::linkDestination(const std::string& app, const std::string& topic, const std::string& item) {
    closeDestination();
    ddeDst_ = std::make_unique<platform::DdeClient>();
    QPointer<formHexText> self(this);
    ddeDst_->onData = [this, self](const std::string&, const std::string& value) {
        // The peer's updates go the way its commands go.
        if (self) (void)remoteText(value);
    };
    ddeDst_->onClosed = [this, self] {
        if (self) QTimer::singleShot(0, this, [this] { closeDestination(); });
    };
    ddeDst_->onError = [this, self](platform::DdeError, const std::string&) {
        if (self) QTimer::singleShot(0, this, [this] { closeDestination(); });
    };
    if (!ddeDst_->linkAutomatic(app, topic, item)) ddeDst_.reset();
}

void formHexText::checkDdeEnable_Click() {
    if (!checkDdeEnable->isChecked()) {
        closeDestination();
        lastRemoteText_.clear();
        return;
    }
    // The peer links back to this window's source item, which the service offers.
    if (!ddeSource_) {
        checkRemoteControl->setChecked(true);
        checkRemoteControl_Click();
    }
    if (!ddeSource_) return;
    linkDestination(kPeerProgram, kPeerTopic, kDdeSourceItem);
    if (ddeDst_)
        ddeDst_->execute(std::string("App=") + platform::kDdeApplicationName +
                         " Topic=" + TerminalTopic(kind_) + " Item=" + kDdeSourceItem);
}

void formHexText::LinkClose() {
    closeDestination();
    lastRemoteText_.clear();
    ddeLink_ = {};
    checkDdeEnable->setChecked(false);
}

void formHexText::DdeSendText(const std::string& text) {
    if (!ddeSource_) return;
    // The same text twice is still two lines for a linked client: the item empties in between.
    if (text == lastDdeText_) ddeSource_->setItem(kDdeSourceItem, "");
    lastDdeText_ = text;
    ddeSource_->setItem(kDdeSourceItem, text);
}

}  // namespace tgx
