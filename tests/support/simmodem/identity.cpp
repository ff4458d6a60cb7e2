// The identity commands: "DEV00NOVSAVE" keeps the unit's device registers (its short ID among them),
// and "INITTALVORA " takes a 13-byte initialisation record of serial number and short ID whose CRC
// must check from the firmware's own start value; a record that does not check is refused with
// silence, as the firmware drops it.
#include <array>

#include "group.h"

namespace tgx::test {

namespace {

constexpr int kShortIdHighRegister = 159;
constexpr int kShortIdLowRegister = 160;
constexpr size_t kRecordBytes = 13;

// The published CRC-32 taken bit by bit, from another start value.
uint32_t crc32From(uint32_t start, const uint8_t* data, size_t count) {
    uint32_t r = start;
    for (size_t i = 0; i < count; ++i) {
        r ^= data[i];
        for (int bit = 0; bit < 8; ++bit) r = (r >> 1) ^ ((r & 1u) ? 0xEDB88320u : 0u);
    }
    return ~r;
}

class IdentityCommands : public SimModemGroup {
  public:
    using SimModemGroup::SimModemGroup;

    // The start value the firmware checks the record with.
    uint32_t firmwareCrcStart = 0x5AC3E1F7u;
    int initsTaken = 0;

    void install(SimCommandTable& table) override {
        table.exact("DEV00NOVSAVE", [this](const SimRequest&) {
            modem().saved.registers[0] = modem().live.registers[0];
            modem().answerOk();
        });
        table.prefix("INITTALVORA ", [this](const SimRequest& r) { init(r.args); });
    }

  private:
    void init(const std::string& hex) {
        std::array<int16_t, kRecordBytes> bytes{};
        if (hex.size() != 2 * kRecordBytes ||
            SimReadHexBytes(bytes.data(), bytes.size(), hex) != kRecordBytes)
            return;
        std::array<uint8_t, kRecordBytes> b{};
        for (size_t i = 0; i < kRecordBytes; ++i) b[i] = static_cast<uint8_t>(bytes[i]);
        const uint32_t crc = crc32From(firmwareCrcStart, b.data(), 9);
        const uint32_t sent = b[9] | (b[10] << 8) | (b[11] << 16) | (static_cast<uint32_t>(b[12]) << 24);
        if (crc != sent) return;
        ++initsTaken;
        const uint32_t serial = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
        for (SimModem::Memory* m : {&modem().live, &modem().saved}) {
            m->serialNumber = serial;
            m->registers[0][kShortIdLowRegister] = b[4];
            m->registers[0][kShortIdHighRegister] = b[5];
        }
        modem().answerOk();
    }
};

const SimModemGroupRegistration registration{
    "identity", [](SimModem& m) { return std::make_unique<IdentityCommands>(m); }};

}  // namespace

}  // namespace tgx::test
