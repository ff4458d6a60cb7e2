// The production editors' widgets over their control state (editors/editorcontrols.h): numeric
// fields, lists and sliders made from the state and brought up to date with it, captions with
// their access keys.
#pragma once

class QComboBox;
class QLabel;
class QScrollBar;
class QWidget;

namespace tgx {

class Spinval;

namespace edit {
struct ListState;
struct NumField;
struct ScrollState;
}  // namespace edit

Spinval* MakeSpinval(const edit::NumField& state);
QLabel* BuddyCaption(const char* text, QWidget* buddy);

// Each brings the widget to the state without raising the widget's own change signals.
void ShowField(Spinval* field, const edit::NumField& state);
void ShowList(QComboBox* box, const edit::ListState& state);
void ShowSlider(QScrollBar* bar, const edit::ScrollState& state);

}  // namespace tgx
