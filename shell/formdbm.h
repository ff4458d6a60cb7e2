// The dBm converter: a power level in dBm and in watts, each field following the other.
#pragma once

#include <QWidget>
#include <string>

namespace tgx {

class Spinval;

// W = 10^(dBm/10) x 0.001, and back; a power of 0 W or less has no level and gives 0.
double DbmToWatts(double dbm);
double WattsToDbm(double watts);

class formDbmConv : public QWidget {
  public:
    // Created on its first showing and destroyed on close; placement and the last dBm value
    // outlive it for the run.
    explicit formDbmConv(QWidget* parent = nullptr);
    ~formDbmConv() override;

    static void RestoreFormParameters(const std::string& fileName, const std::string& sectionName);
    static void SaveFormParameters(const std::string& fileName, const std::string& sectionName);

    Spinval* textDbm = nullptr;
    Spinval* textWatts = nullptr;

    void CalcWatts();
    void CalcDbm();

    static inline bool loaded = false;
    // Forgets what earlier windows of the run left behind (tests).
    static void ResetRunStateForTests();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    bool wattsCalcEnabled_ = false;
    bool dbmCalcEnabled_ = false;
};

}  // namespace tgx
