/*
 * Builds the form pieces and report stamps that the test windows use. FormRows fills a two-column
 * grid from top to bottom, keeping its place in row_: a caption leaves the row open, and the
 * value, field or wide widget put in next closes it. The widgets made here have the form as
 * parent, so Qt deletes them with it.
 */
#include "linktests/windowparts.h"

#include <QDate>
#include <QGridLayout>
#include <QLabel>
#include <QScrollBar>
#include <QTime>
#include <QTimer>

#include "controls/numfield/spinval.h"
#include "link/classcomm.h"
#include "windowbase/fielddrag.h"

namespace tgx {

FormRows::FormRows(QWidget* form) : form_(form), grid_(new QGridLayout(form)) {}

QLabel* FormRows::caption(const char* text) {
    auto* l = new QLabel(QString::fromLatin1(text), form_);
    grid_->addWidget(l, row_, 0);
    return l;
}

QLabel* FormRows::value(const char* text) {
    auto* l = new QLabel(QString::fromLatin1(text), form_);
    field(l);
    return l;
}

void FormRows::field(QWidget* widget) {
    grid_->addWidget(widget, row_++, 1);
}

void FormRows::wide(QWidget* widget) {
    grid_->addWidget(widget, row_++, 0, 1, 2);
}

// Takes two grid rows: caption and value share the first, and the bar spans the second. The value
// label goes back through shownLabel, since moving the bar does not change its text here.
QScrollBar* FormRows::scrollRow(const char* captionText, const char* shown, int max, QLabel*& shownLabel) {
    QLabel* l = caption(captionText);
    shownLabel = value(shown);
    auto* bar = new QScrollBar(Qt::Horizontal, form_);
    bar->setRange(0, max);
    bar->setPageStep(10);
    l->setBuddy(bar);
    wide(bar);
    return bar;
}

Spinval* NewSendCountField(QWidget* form) {
    auto* f = new Spinval(form);
    f->setNumType(numfield::DecimalLong);
    f->setNumMin(0);
    // The limit 4294967295 has ten digits, which the maximum length below matches.
    f->setNumMax(4294967295.0);
    f->setMaxLength(10);
    f->setNumIncUpDn(1);
    f->setNumIncPageUpDn(10);
    f->setNumIncCtrlUpDn(100);
    f->setNumIncCtrlPageUpDn(1000);
    f->setText("0");
    (new FieldDragCopy(form))->add(f);
    return f;
}

void RestartTimer(QTimer& timer, int intervalMs) {
    timer.stop();
    timer.setInterval(intervalMs);
    timer.start();
}

std::string ReportTime() {
    return QTime::currentTime().toString("hh:mm:ss").toStdString();
}

std::string ReportDate() {
    return QDate::currentDate().toString("MM/dd/yyyy").toStdString();
}

std::string ReportStamp() {
    return ReportTime() + "  " + ReportDate();
}

}  // namespace tgx
