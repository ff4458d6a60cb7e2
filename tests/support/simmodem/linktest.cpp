// The link test's "LISTX " block to a remote unit reached over the radio: the local modem
// acknowledges it, then the remote sends its online-diagnostics packet and a reply laid out as the
// list reply, both framed from the remote's own address.
#include "linktest.h"

#include <cstdio>

#include "group.h"

namespace tgx::test {

namespace {

const SimModemGroupRegistration registration{
    "linktest", [](SimModem& m) { return std::make_unique<SimLinkTestCommands>(m); }};

}  // namespace

void SimLinkTestCommands::install(SimCommandTable& table) {
    table.prefix("LISTX ", [this](const SimRequest& r) {
        SimModem& m = modem();
        blocks.push_back(r.args);
        m.acknowledge();
        if (unanswered || r.unit == 0 || r.unit == m.unitId) return;
        const int16_t own = m.unitId;
        m.unitId = static_cast<int16_t>(sender >= 0 ? sender : r.unit);
        std::string packet(8, '\0');
        packet[0] = static_cast<char>((m.unitId >> 8) & 0x03);
        packet[1] = static_cast<char>(m.unitId & 0xFF);
        packet[2] = 25;
        packet[3] = 120;
        packet[4] = 80;
        packet[5] = 80;
        packet[6] = 10;
        packet[7] = static_cast<char>((goodCount & 0x0F) << 4 | (totalCount & 0x0F));
        m.sendFrame('g', packet);
        char head[32];
        std::snprintf(head, sizeof head, " V%d.%02d ", m.live.major, m.live.minor);
        m.answer(m.unitPrefix() + head + m.live.listText);
        m.unitId = own;
    });
}

}  // namespace tgx::test
