#pragma once
// Program-wide values of the start-up: the module number, the splash and main-window
// references, the sibling programs' table, and InitOrvGlobals (locale and program settings).

#include <QPointer>
#include <QString>
#include <QWidget>

namespace tarvix {

struct TOrvModuleData {
    QString Name;     // display name
    QString FileName; // program file beside this one
};
constexpr int kModuleTableSize = 20;
// Row n describes the sibling program of module number n.
TOrvModuleData &ModuleTable(int index);

int ModuleNumber();
void SetModuleNumber(int module);
QPointer<QWidget> &SplashReference();
QPointer<QWidget> &MainWindowReference();
QString ApplicationTitle(); // "Tarvix"

// The hint hide pause the program sets (ms).
constexpr int kHintHidePause = 100000;
int HintHidePause();

void InitOrvGlobals();

} // namespace tarvix
