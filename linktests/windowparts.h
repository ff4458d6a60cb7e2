// Pieces the link-test windows share: their grid of captions and values, the count field of blocks
// or packets to send, the timers they restart, and the time stamp of their reports.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/latin1.h"

class QGridLayout;
class QLabel;
class QObject;
class QScrollBar;
class QTimer;
class QWidget;

namespace tgx {

class Spinval;
class classComm;

// The window's grid of captions and their values or fields, filled a row at a time.
class FormRows {
  public:
    explicit FormRows(QWidget* form);
    QGridLayout* grid() const { return grid_; }
    // The caption in the left cell of the current row.
    QLabel* caption(const char* text);
    // The right cell of the current row, which then ends.
    QLabel* value(const char* text);
    // A whole row: the caption and the value it names.
    QLabel* valueRow(const char* captionText, const char* valueText) {
        caption(captionText);
        return value(valueText);
    }
    void field(QWidget* widget);
    // A row across both cells.
    void wide(QWidget* widget);
    // A caption with its shown value, and the scroll bar of 0 to `max` it names on the row below.
    QScrollBar* scrollRow(const char* captionText, const char* shown, int max, QLabel*& shownLabel);

  private:
    QWidget* form_;
    QGridLayout* grid_;
    int row_ = 0;
};

// The field of how many to send: 0 to 2^32-1, stepped by 1/10/100/1000, and draggable.
Spinval* NewSendCountField(QWidget* form);

void RestartTimer(QTimer& timer, int intervalMs);

// Whether a test window's time goes on (its sends, time-outs and retries): while the window is in
// front, or while its run holds the line it works on, the port's one answer (`classComm::AskLine`),
// as for every run that holds a line: such a run goes on behind another window, minimised or under
// a box, and ends by itself. A run on no modem's line (`line` null: a ping over the network, whose
// channel no other window uses) owns its channel from its start to its end. A window that runs
// nothing waits for the front.

// "hh:mm:ss" and "MM/dd/yyyy" of now, and both as a report line shows them.
std::string ReportTime();
std::string ReportDate();
std::string ReportStamp();

}  // namespace tgx
