// The terminals' text logic: the kinds, the receive formats (ASCII, hex, numbered device-management
// lines, S-records, peer headers), the connect delay, and what the entry line sends (numbering, hex
// bytes and blocks, hex entry with its spacing, device-management echo, S-record test lines).
#include <gtest/gtest.h>

#include "terminals/terminal_logic.h"

namespace tgx::test {

// TerminalKindOf takes either a form type or a window id. The last check in the loop compares
// addresses, so a lookup by id must give the very entry that the type gives, not an equal copy.
TEST(TerminalKinds, EightKindsOnTheirPortsAndChannels) {
    EXPECT_STREQ(TerminalKindOf(3).caption, "UDP Hex Terminal");
    EXPECT_FALSE(TerminalKindOf(3).ascii);
    EXPECT_STREQ(TerminalKindOf(7).caption, "UDP ASCII Terminal");
    EXPECT_TRUE(TerminalKindOf(7).ascii);
    for (int t = 0; t < 8; ++t) {
        const TerminalKind& k = TerminalKindOf(t);
        EXPECT_EQ(k.formType, t);
        EXPECT_EQ(k.secondary, t == 1 || t == 5) << t;
        EXPECT_EQ(TerminalKindOf(k.id), &k);
    }
    EXPECT_EQ(TerminalKindOf(WindowId::terminalTextUdp)->formType, 7);
    EXPECT_EQ(TerminalKindOf(WindowId::terminalHexUdp)->formType, 3);
}

TEST(TerminalReceive, RawAndLineFormsInBothDisplays) {
    EXPECT_EQ(RawDisplay("A\rB", true).text, "A\rB");
    // Without ASCII each byte becomes two hex digits and a space, so the carriage return shows as
    // 0D instead of breaking the line.
    EXPECT_EQ(RawDisplay("A\rB", false).text, "41 0D 42 ");
    EXPECT_EQ(CrLfLineDisplay("OK", true).text, "\r\nOK");
    // The line break that leads a line in the ASCII display is left out of the hex one.
    EXPECT_EQ(CrLfLineDisplay("OK", false).text, "4F 4B ");
    // The 2 limits the output to the first two of the three data bytes. The ASCII display leaves
    // out the leading 0x31 and breaks before the text; the hex display shows it first and breaks
    // after.
    EXPECT_EQ(DecodedDisplay(0x31, {0x41, 0x42, 0x43}, 2, true).text, "\r\nAB");
    EXPECT_EQ(DecodedDisplay(0x31, {0x41, 0x42, 0x43}, 2, false).text, "31 41 42 \r\n");
    EXPECT_EQ(PeerHeader("10.0.0.2"), "\r\n[10.0.0.2] - \r\n");
    EXPECT_EQ(PeerHeader("10.0.0.2", true), "[10.0.0.2] - \r\n");
}

TEST(TerminalReceive, NumberedDmpLines) {
    // The message's fields stand in the row itself: GCC 12 takes a message nested in a row of the
    // table for one it may destroy uninitialised, and warns.
    struct Case {
        double unitAddress;
        int subAddress, opCode;
        bool transparent;
        std::string data;
        bool numbered;
        int line;
        std::string shown;
    };
    // An address of -1 leaves its column blank, so the columns stay aligned: the first row has
    // twelve spaces before its A, which is how opcode 6 prints. Numbered transparent data loses
    // its control characters, while unnumbered it passes through unchanged with no prefix. The
    // data of a 'g' message prints as three-digit decimals, so byte 0xFF becomes 255.
    const Case cases[] = {
        {-1, -1, 6, false, "", true, 7, "007 ->            A \r\n"},
        {1, 0, 's', false, "Ok", true, 999, "999 ->        A 0 s Ok"},
        {1, -1, 'r', false, "", true, 0, "000 ->        A   !ReStart! \r\n"},
        {1, 2, 'g', false, std::string("\x01\xff", 2), true, 5, "005 ->        A 2 G 001 255 \r\n"},
        {1, 0, 't', true,
         "a\x02"
         "b\r",
         true, 1, "001 ->        A 0 t ab\r\n"},
        {1, 0, 't', true,
         "a\x02"
         "b",
         false, 1,
         "a\x02"
         "b"},
        {1, 0, 'g', false, "\x07", false, 1, "       A Online Diags = 007 \r\n"},
        {1, 0, 'r', false, "", false, 1, "!ReStart! \r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        int line = c.line;
        const auto shown = DmpDisplay({c.unitAddress, c.subAddress, c.opCode, c.transparent, c.data}, true,
                                      c.numbered, line);
        // DmpDisplay advances the caller's counter itself, and only for numbered lines. It runs
        // from 0 to 999, so the row at 999 leaves 0.
        EXPECT_EQ(line, c.numbered ? (c.line + 1) % 1000 : c.line);
        if (!shown) {
            ADD_FAILURE() << "nothing shown";
            continue;
        }
        EXPECT_EQ(shown->text, c.shown);
        EXPECT_TRUE(shown->normalise);
    }
    int line = 0;
    // The hex display shows nothing but the data, so an empty message gives no result at all, and
    // the counter stays put even with numbering on.
    EXPECT_FALSE(DmpDisplay({1, 0, 's', false, ""}, false, true, line));
    EXPECT_EQ(DmpDisplay({1, 0, 's', false, "AB"}, false, true, line)->text, "41 42 ");
    EXPECT_EQ(line, 0);
}

TEST(TerminalReceive, SRecordLines) {
    SRecordMessage r{'S', 1, 2, 0x1000, {1, 2}};
    // The address width follows the record type: four digits for S1, six for S2, and for S8 only
    // the low byte, so 0x123456 prints as 56.
    EXPECT_EQ(SRecordDisplay(r).text, "S1 02 1000  01 02\r\n");
    r.recordType = 2;
    r.address = 0x123456;
    EXPECT_EQ(SRecordDisplay(r).text, "S2 02 123456  01 02\r\n");
    r.recordType = 8;
    EXPECT_EQ(SRecordDisplay(r).text, "S8 02 56  01 02\r\n");
}

TEST(TerminalReceive, ConnectDelayDropsNineCharactersAfterAConnect) {
    ConnectDelay d;
    d.connected(4001);
    // The count of nine runs across calls: five characters go here, and the next call loses its
    // first four, 6789, before ABCDEF comes through.
    EXPECT_EQ(d.take("12345", true), "");
    EXPECT_EQ(d.take("6789ABCDEF", true), "ABCDEF");
    EXPECT_EQ(d.take("more", true), "more");
    // The delay depends on the number given to connected: after 23 nothing is dropped, after 4001
    // it is.
    d.connected(23);
    EXPECT_EQ(d.take("12345", true), "12345");
    d.connected(4001);
    EXPECT_EQ(d.take("12345", false), "12345");  // the second is over
}

TEST(TerminalSend, TextModesAndNumbering) {
    using M = PortTxMode;
    const std::pair<M, M> modes[] = {
        {M::SyncEscNoHandshake, M::BufferedNoHandshake},
        {M::BufferedNoHandshake, M::BufferedNoHandshake},
        {M::SyncEscRtsCts, M::BufferedRtsCts},
        {M::SyncEscFlowControl, M::BufferedFlowControl},
        {M::Nvx, M::Nvx},
        {M::DtrOn, M::DtrOn},
        {M::KeyedDtrOn, M::DtrOn},
        {M::FlowControlDtrOn, M::DtrOn},
        {M::Dmp, M::Dmp},
        {M::KeyedRtsOn, M::Dmp},
        {M::FlowControlIgnoreDcd, M::Dmp},
        {static_cast<M>(13), static_cast<M>(13)},
    };
    for (const auto& [configured, used] : modes)
        EXPECT_EQ(TextLineMode(configured), used) << static_cast<int>(configured);
    int counter = 999;
    // The line carries the counter's value from before the increment, so 999 goes out and 0
    // remains.
    EXPECT_EQ(NumberedTextLine("GO", true, counter), "999 GO");
    EXPECT_EQ(counter, 0);
    // An empty line still takes a number, while the unnumbered line after it leaves the counter at
    // 1.
    EXPECT_EQ(NumberedTextLine("", true, counter), "000 ");
    EXPECT_EQ(NumberedTextLine("GO", false, counter), "GO");
    EXPECT_EQ(counter, 1);
}

TEST(TerminalSend, HexLineBytesAreBoundedByTheBuffer) {
    // A lone last digit counts as a byte of its own, so 3 becomes 0x03.
    EXPECT_EQ(HexLineBytes("1A 2B 3"), (std::vector<uint8_t>{0x1A, 0x2B, 0x03}));
    std::string huge;
    for (int i = 0; i < 40000; ++i) huge += "AB ";
    EXPECT_EQ(HexLineBytes(huge).size(), kTerminalBufferElements);
    EXPECT_EQ(HexLineBytes(huge, 10).size(), 10u);
}

TEST(TerminalSend, HexBlocksAreNumberedWithAByte) {
    std::vector<uint8_t> bytes(40, 0xEE);
    int counter = 254;
    NumberHexBlocks(bytes, counter);
    // A number falls on every sixteenth byte, so 40 bytes take three, at 0, 16 and 32. The counter
    // wraps after 255: 254, 255, 0, and 1 is left for the next call.
    EXPECT_EQ(bytes[0], 254);
    EXPECT_EQ(bytes[16], 255);
    EXPECT_EQ(bytes[32], 0);
    EXPECT_EQ(bytes[1], 0xEE);
    EXPECT_EQ(counter, 1);
    // A counter an ASCII terminal left above 255 still goes out as a byte.
    counter = 700;
    NumberHexBlocks(bytes, counter);
    EXPECT_EQ(bytes[0], 700 & 0xFF);
    EXPECT_LE(counter, 255);
}

TEST(TerminalSend, HexEntryKeysSpacingAndBackspace) {
    EXPECT_EQ(HexKey('a'), 'A');
    EXPECT_EQ(HexKey('7'), '7');
    EXPECT_EQ(HexKey(' '), ' ');
    for (char c : {'G', '-', 'x'}) EXPECT_FALSE(HexKey(c)) << c;

    EXPECT_EQ(SpaceHexEntry({"1A2B3C", 6}), (HexEntry{"1A 2B 3C ", 9}));
    EXPECT_EQ(SpaceHexEntry({"1A", 2}), (HexEntry{"1A ", 3}));
    EXPECT_EQ(SpaceHexEntry({"1A  2B", 4}), (HexEntry{"1A 2B ", 4}));
    // A digit without its partner gets no space after it, since the next key may complete the
    // pair.
    EXPECT_EQ(SpaceHexEntry({"1A 2", 4}), (HexEntry{"1A 2", 4}));
    // Typed in the middle, the caret stays with its digits.
    EXPECT_EQ(SpaceHexEntry({"1AB2B ", 3}), (HexEntry{"1A B2 B ", 5}));

    // With the caret just after a space, the digit before that space is deleted and the caret
    // lands where the digit stood. Directly after a digit there is no result.
    EXPECT_EQ(HexBackspace({"1A 2B ", 6}), (HexEntry{"1A 2", 4}));
    EXPECT_EQ(HexBackspace({"1A 2B", 3}), (HexEntry{"1 2B", 1}));
    EXPECT_FALSE(HexBackspace({"1A 2B", 5}));
}

TEST(TerminalSend, DmpEchoLines) {
    // Unit 1 prints as A and unit 0 as P. Opcode 6 prints as the letter A, while 's' prints as
    // itself.
    EXPECT_EQ(DmpEchoLine(1, 0, 's', "GETRev"), "       A 0 s GETRev");
    EXPECT_EQ(DmpEchoLine(0, 9, 6, ""), "       P 9 A ");
}

TEST(TerminalSend, SRecordTestLines) {
    // The count 03 covers two address bytes and the checksum. The checksum is the ones' complement
    // of the sum's low byte: 03 + 10 + 00 = 13, which gives EC.
    EXPECT_EQ(SRecordTestLine("1000"), "S1031000EC");
    EXPECT_EQ(SRecordTestLine("10000102")->substr(0, 10), "S105100001");
    // Not hex, or an odd digit: nothing goes out, and the pane is told why.
    for (const char* bad : {"10G0", "1000ZZ", "10000", "100", "1000 01"})
        EXPECT_FALSE(SRecordTestLine(bad)) << bad;
    // The order of the checks decides the reason given: "100" is also odd in length but is refused
    // for its address, and "1000 01" for its space. The count byte holds at most 255, which leaves
    // 252 data bytes beside a two-byte address and the checksum, or 251 beside the three-byte
    // address that data starting at FFF0 needs here.
    const std::pair<std::string, std::string> why[] = {
        {"100", "Not Sent: the line begins with the address in four hex digits"},
        {"1000 01", "Not Sent: hex digits only"},
        {"10000", "Not Sent: each data byte takes two hex digits"},
        {"1000" + std::string(506, 'A'), "Not Sent: one record holds 252 data bytes at most"},
        {"FFF0" + std::string(504, 'A'), "Not Sent: one record holds 251 data bytes at most"},
        {"1000", ""}};
    for (const auto& [line, reason] : why) EXPECT_EQ(SRecordRefusal(line), reason) << line;
    // One record carries 252 bytes at the most.
    std::string line = "1000";
    for (int i = 0; i < 252; ++i) line += "AA";
    EXPECT_TRUE(SRecordTestLine(line));
    EXPECT_FALSE(SRecordTestLine(line + "AA"));
    // Data reaching past 65535 needs the 24-bit address: an S2 record.
    const auto wide = SRecordTestLine("FFFE0102");
    ASSERT_TRUE(wide);
    // The count 06 is three address bytes, two data bytes and the checksum.
    EXPECT_EQ(wide->substr(0, 4), "S206");
    EXPECT_EQ(wide->substr(4, 6), "00FFFE");
}

}  // namespace tgx::test
