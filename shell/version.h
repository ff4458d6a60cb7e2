// What the program says about itself: the texts a Windows build keeps in its version resource,
// shown by the main window's caption and the About window.
#pragma once

namespace tgx {

inline constexpr const char* kProductName = "TalvoraGX";
inline constexpr const char* kFileDescription = "TalvoraGX Programmer";
inline constexpr const char* kPartNumberComment = "118-7700-05";
inline constexpr const char* kLegalCopyright = "Copyright (C) TalvoraGX developers";
inline constexpr const char* kCompanyName = "TalvoraGX";
inline constexpr int kVersionMajor = 1;
inline constexpr int kVersionMinor = 0;
inline constexpr int kVersionRevision = 0;

// The title of the program's own message boxes.
inline constexpr const char* kProgramTitle = "TalvoraGX";

}  // namespace tgx
