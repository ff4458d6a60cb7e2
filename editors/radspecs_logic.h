// The radio-spec table editor's logic: a private copy of workingRadioSpecs shown one deck type and
// range at a time (three tune points of eight values each), the reset to the built-in table, and
// the commit, which writes "radspecs.cfg" first and replaces the table in use only once the file
// holds it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/transceiver.h"
#include "editors/editorcontrols.h"

namespace tgx {

// The value columns, left to right.
enum class RsColumn { RxFreq, TxFreq, RxCN, TxCN, RxFC8, TxFC8, RxFC5, TxFC5, Count };
inline constexpr int kRsColumnCount = static_cast<int>(RsColumn::Count);

class RadSpecsEditor {
  public:
    RadSpecsEditor();
    RadSpecsEditor(const RadSpecsEditor&) = delete;
    RadSpecsEditor& operator=(const RadSpecsEditor&) = delete;

    std::array<std::array<edit::NumField, kTunePointCount>, kRsColumnCount> fields;
    edit::ListState comboRadioType;
    edit::ListState comboRadioRange;

    TransceiverParms editRadioSpecs;
    int32_t currentRadioType = 0;
    int32_t currentRadioRange = 0;
    bool rangeClickEnabled = false;

    edit::NumField& field(RsColumn column, int point) {
        return fields[static_cast<std::size_t>(column)][static_cast<std::size_t>(point)];
    }

    void Load(const TransceiverParms& working);
    void chooseType(int index) { comboRadioType.choose(index); }
    void chooseRange(int index) { comboRadioRange.choose(index); }
    // Every entry back to the built-in table; the edits on screen and elsewhere are dropped.
    void Reset(const TransceiverParms& defaults);

    enum class Exit { StayOpen, Close };
    // Asks, stores the rows, writes the file and only then replaces `working`. A failed write is
    // reported and leaves `working` as it was.
    Exit Ok(TransceiverParms& working, const std::string& fileName);
    Exit Cancel();

  private:
    void typeClick();
    void rangeClick();
    void showEntry(int32_t type, int32_t range);
    void storeRows(int32_t type, int32_t range);
};

}  // namespace tgx
