// What the fuzz targets of the program's own file readers share: a program folder of their own,
// nobody to answer a box, the radio tables loaded, and each input handed over as a file that is
// read through the same calls the program makes, in the same way as at start-up.
#pragma once

#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <string>

#include "core/defaults.h"
#include "core/transceiver.h"
#include "deck/radiotables.h"
#include "fuzz/fuzzfiles.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/progdir.h"

namespace tgx::fuzz {

inline void AbortUnless(bool holds) {
    if (!holds) FailInput();
}

inline bool InPlan(int32_t deckType, int32_t range) {
    return IsDeckType(deckType) && IsRange(range);
}

// The record a reader is handed before it reads: the defaults of the working deck type and range.
inline RadioParms DefaultRecord() {
    RadioParms p;
    p.RadioInfo.radioType = workingRadioSpecs.radioType;
    p.RadioInfo.radioRange = workingRadioSpecs.radioRange;
    BuildDefaultParameters(p, true);
    return p;
}

class ReaderScratch : public ScratchFolder {
  public:
    explicit ReaderScratch(const char* prefix) : ScratchFolder(prefix) {
        platform::SetProgramFolderForTests(dir().string());
        // Some readers confirm what they took with a box; nobody is there to answer it.
        SetMessageBoxHandler([](const MsgBoxRequest& r) { return DefaultAnswer(r); });
        InitRadioTables();
    }

    // Writes the file an input stands for (see FileFromInput) and returns its name. Nothing else
    // touches the files while an input runs, so the caller's ini::ReadScope has each looked at once,
    // as at start-up, rather than once for every key the readers ask for.
    std::string inputFile(const std::string& input, std::initializer_list<const char*> keys) const {
        const std::string file = path("in.file");
        std::ofstream(file, std::ios::binary | std::ios::trunc) << FileFromInput(input, keys);
        ini::ClearProfileCache();
        return file;
    }
};

}  // namespace tgx::fuzz
