// The command line of the program: its words and the switches that act on the mode flags, the
// DMP baud rate and the unattended read-and-save job.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tgx {

// The three mode flags as the command line sees and changes them.
struct ModeFlags {
    bool engineering = false;
    bool production = false;
    bool debug = false;
};

// What the value switches asked for.
struct CommandLineResult {
    int32_t dmpBaudRate = 0;  // 0: leave the ports' own rate
    bool atsRun = false;
    std::string atsFileName;
};

// Words at blanks; runs of blanks count once and no word is empty.
std::vector<std::string> SplitCommandLine(std::string_view text);

// Handles the words first to last. The value switches act only while the engineering flag is set;
// "/DMP=" confirms the rate it read with a message box.
CommandLineResult ApplyCommandLine(std::string_view text, ModeFlags& flags);

// The leading decimal number of a text, rounded to a whole 32-bit number; 0 without one.
int32_t LeadingNumber(std::string_view text);

}  // namespace tgx
