// The remote-control link of a test window over the local conversation service: the window offers
// its topic of "TalvoraGX" with the one item "labelDdeSrc" (its answers), and its destination is
// hot-linked to a partner's item (the texts it reads). Checking "DDE En" links the destination to
// the same topic of "TalvoraGX" (another running copy, or this window itself) and sends the
// handshake; an unchecked window reads what reaches it, links back on a handshake and hands the
// commands on, but only once its link back exists. Only peers of the same user get in (the
// service checks).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/dde.h"

namespace tgx {

class RemoteLink {
  public:
    explicit RemoteLink(std::string topic);
    ~RemoteLink();
    RemoteLink(const RemoteLink&) = delete;
    RemoteLink& operator=(const RemoteLink&) = delete;

    // Starts serving the topic; false when the service cannot be offered.
    bool offer();
    const std::string& topic() const { return topic_; }

    // The captions the window shows.
    std::string sourceText = "Source";
    std::string destinationText = "Destination";
    std::string statusText;
    // The handshake's partner address.
    std::string ddeApp, ddeTopic, ddeItem;

    // checkDdeEnable: the window drives a partner (and reads nothing) while checked.
    bool enabled() const { return enabled_; }
    void setEnabled(bool checked);
    // The destination is linked (or being linked): answers go out, commands are read.
    bool linked() const;
    // Checked and linked: keys and polls go to the partner.
    bool driving() const { return enabled_ && linked(); }

    // SendDdeAnswer: a text repeated is preceded by an empty one, so the partner sees each.
    void answer(const std::string& text);
    // A text reached the destination (hot link or execute); what the window must act on comes
    // through onCommands.
    void received(const std::string& text);

    // The commands of a received text, once the link back exists and the box is unchecked.
    std::function<void(const std::string& text)> onCommands;
    // The captions changed; the box was unchecked by the link (a failure or the partner's end).
    std::function<void()> onChanged;
    std::function<void()> onUnchecked;

  private:
    void connectLink();
    void connectFailed(const std::string& application, const std::string& error);
    void dropLink();

    std::string topic_;
    bool enabled_ = false;
    std::string lastAnswer_;
    std::string linkApplication_;
    std::unique_ptr<platform::DdeSource> source_;
    std::unique_ptr<platform::DdeClient> destination_;
};

}  // namespace tgx
