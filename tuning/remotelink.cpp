/*
 * Keeps the two ends of the link: the source serves this window's answers and takes executed
 * commands, the destination follows a partner's item. Texts from either end meet in received,
 * which shows them and, while the box is unchecked, assembles the partner's address, links back
 * and passes commands on. A failure or the partner's end drops the destination and unchecks the
 * box.
 */
#include "tuning/remotelink.h"

#include "platform/msgbox.h"
#include "tuning/remotetexts.h"

namespace tgx {

RemoteLink::RemoteLink(std::string topic) : topic_(std::move(topic)) {
    source_ = std::make_unique<platform::DdeSource>(topic_);
    source_->setItem(kRemoteSourceItem, sourceText);
    source_->onExecute = [this](const std::string& command) {
        received(command);
        return true;
    };
    source_->onConversationClosed = [this] {
        // The partner's conversation with this topic ended.
        ddeApp.clear();
        // The address is forgotten with the link, so only a new complete handshake can link back
        // again.
        ddeTopic.clear();
        ddeItem.clear();
        dropLink();
        statusText = "Link Closed!!!";
        if (enabled_) {
            enabled_ = false;
            if (onUnchecked) onUnchecked();
        }
        if (onChanged) onChanged();
    };
    source_->onLinkError = [this](platform::DdeError, const std::string& text) {
        connectFailed(destination_ ? destination_->application() : std::string(platform::kDdeApplicationName),
                      text);
    };
}

RemoteLink::~RemoteLink() {
    if (destination_) {
        destination_->onClosed = nullptr;
        destination_->onError = nullptr;
    }
    // The handler uses this object's members, so it is detached before they are destroyed.
    source_->onConversationClosed = nullptr;
}

bool RemoteLink::offer() {
    return source_->offer();
}

bool RemoteLink::linked() const {
    return destination_ && destination_->state() != platform::DdeClient::State::Closed;
}

void RemoteLink::dropLink() {
    if (!destination_) return;
    destination_->onClosed = nullptr;
    destination_->onError = nullptr;
    destination_->onData = nullptr;
    destination_->close();
    // It may be the client whose callback is running: it goes once the callback returned.
    destination_.release()->deleteLater();
}

void RemoteLink::setEnabled(bool checked) {
    enabled_ = checked;
    if (!checked) {
        dropLink();
        return;
    }
    // A link back made while unchecked is replaced, since one destination serves both roles.
    dropLink();
    linkApplication_ = platform::kDdeApplicationName;
    destination_ = std::make_unique<platform::DdeClient>();
    destination_->onData = [this](const std::string&, const std::string& value) { received(value); };
    destination_->onError = [this](platform::DdeError, const std::string& text) {
        connectFailed(linkApplication_, text);
    };
    if (!destination_->linkAutomatic(linkApplication_, topic_, kRemoteSourceItem)) {
        connectFailed(linkApplication_, destination_->error());
        return;
    }
    // With topic "Tune" this gives "App=TalvoraGX Topic=Tune Item=labelDdeSrc", which the
    // receiving window splits into the address it links back to.
    const std::string handshake = std::string("App=") + platform::kDdeApplicationName + " Topic=" + topic_ +
                                  " Item=" + kRemoteSourceItem;
    destination_->execute(handshake);
    statusText = handshake;
    if (onChanged) onChanged();
}

void RemoteLink::connectLink() {
    // received calls this after each part, so the link is made once the third part is known; with
    // a link in place further calls do nothing.
    if (linked() || ddeApp.empty() || ddeTopic.empty() || ddeItem.empty()) return;
    linkApplication_ = ddeApp;
    destination_ = std::make_unique<platform::DdeClient>();
    destination_->onData = [this](const std::string&, const std::string& value) { received(value); };
    destination_->onError = [this](platform::DdeError, const std::string& text) {
        connectFailed(linkApplication_, text);
    };
    if (!destination_->linkAutomatic(ddeApp, ddeTopic, ddeItem)) {
        connectFailed(ddeApp, destination_->error());
        return;
    }
    statusText = "App=" + ddeApp + " Topic=" + ddeTopic + " Item=" + ddeItem;
    if (onChanged) onChanged();
}

void RemoteLink::connectFailed(const std::string& application, const std::string& error) {
    dropLink();
    // The old state is kept so that onUnchecked runs only if the box was checked; the message box
    // comes last, when the state is settled.
    const bool wasEnabled = enabled_;
    enabled_ = false;
    if (wasEnabled && onUnchecked) onUnchecked();
    if (onChanged) onChanged();
    MsgBox("Unable to Connect to " + application + "!\r\n" + error);
}

void RemoteLink::answer(const std::string& text) {
    // Without a link the answer is dropped and not remembered as the last one.
    if (!linked()) return;
    if (text == lastAnswer_) source_->setItem(kRemoteSourceItem, "");
    lastAnswer_ = text;
    sourceText = text;
    source_->setItem(kRemoteSourceItem, text);
    if (onChanged) onChanged();
}

void RemoteLink::received(const std::string& text) {
    destinationText = text;
    if (onChanged) onChanged();
    // A checked window only shows the text. This also stops a window linked to its own topic from
    // acting on its own handshake.
    if (enabled_) return;
    const std::string padded = text + " ";
    const RemoteHandshake h = ParseRemoteHandshake(padded);
    if (h.app) {
        ddeApp = *h.app;
        connectLink();
    }
    if (h.topic) {
        ddeTopic = *h.topic;
        connectLink();
    }
    if (h.item) {
        ddeItem = *h.item;
        connectLink();
    }
    // Commands count only from a partner the window answers.
    if (linked() && onCommands) onCommands(padded);
}

}  // namespace tgx
