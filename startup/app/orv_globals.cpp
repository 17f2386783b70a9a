/*
 * Keeps the start-up's shared values in file-local variables and function statics, which other
 * code reaches through the accessors. InitOrvGlobals overwrites the regional formats, the
 * sibling-program table and the hint pause, so values read before it runs are the initial ones.
 */
#include "startup/app/orv_globals.h"

#include <array>

#include "controls/common/focus_controller.h"
#include "framework/util/orvutils.h"
#include "platform/core/formats.h"

namespace tarvix {

namespace {
std::array<TOrvModuleData, kModuleTableSize> g_modules;
int g_moduleNumber = 0;
// Holds until InitOrvGlobals runs: HintHidePause gives 2500 before that call and 100000 after it.
int g_hintHidePause = 2500;
} // namespace

// Valid indexes are 0 to 19; any other, negatives included (they wrap to a huge size_t), makes
// at() throw std::out_of_range.
TOrvModuleData &ModuleTable(int index) { return g_modules.at(size_t(index)); }
int ModuleNumber() { return g_moduleNumber; }
void SetModuleNumber(int module) { g_moduleNumber = module; }

QPointer<QWidget> &SplashReference()
{
    // Returned by reference so that callers can set it; the QPointer turns null by itself when the
    // widget is destroyed.
    static QPointer<QWidget> splash;
    return splash;
}

QPointer<QWidget> &MainWindowReference()
{
    static QPointer<QWidget> window;
    return window;
}

QString ApplicationTitle() { return QStringLiteral("Tarvix"); }
int HintHidePause() { return g_hintHidePause; }

void InitOrvGlobals()
{
    TCmFocusController::Instance().SetActive(true);

    TFormatSettings &fs = FormatSettings();
    fs.CurrencyString.clear();
    fs.DecimalSeparator = QLatin1Char(',');
    fs.ThousandSeparator = QLatin1Char('.');
    fs.ListSeparator = QLatin1Char(';');
    fs.DateSeparator = QLatin1Char('/');
    fs.TimeSeparator = QLatin1Char(':');
    fs.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    fs.LongMonthNames = {QStringLiteral("Janeiro"), QStringLiteral("Fevereiro"), QStringLiteral("Março"),
                         QStringLiteral("Abril"),   QStringLiteral("Maio"),      QStringLiteral("Junho"),
                         QStringLiteral("Julho"),   QStringLiteral("Agosto"),    QStringLiteral("Setembro"),
                         QStringLiteral("Outubro"), QStringLiteral("Novembro"),  QStringLiteral("Dezembro")};
    // Emptied first so that a second call does not append twelve more names; "Março" gives "Mar".
    fs.ShortMonthNames.clear();
    for (const QString &m : fs.LongMonthNames)
        fs.ShortMonthNames.append(m.left(3));
    // Sunday comes first, and the short names keep that order ("dom", "seg").
    fs.LongDayNames = {QStringLiteral("domingo"),      QStringLiteral("segunda-feira"), QStringLiteral("terça-feira"),
                       QStringLiteral("quarta-feira"), QStringLiteral("quinta-feira"),  QStringLiteral("sexta-feira"),
                       QStringLiteral("sábado")};
    fs.ShortDayNames.clear();
    for (const QString &d : fs.LongDayNames)
        fs.ShortDayNames.append(d.left(3));

    // Rows not filled below, such as 0 and 4 to 7, stay with empty names.
    for (auto &row : g_modules)
        row = {};
    // The maker's sibling programs that may sit beside this one.
    g_modules[1] = {QStringLiteral("Contábil"), QStringLiteral("Contabil")};
    g_modules[2] = {QStringLiteral("Fiscal"), QStringLiteral("Fiscal")};
    g_modules[3] = {QStringLiteral("Usuários"), QStringLiteral("Usuarios")};
    g_modules[8] = {QStringLiteral("Tarvix"), QStringLiteral("Tarvix")};

    g_hintHidePause = kHintHidePause;
    SetBrowserEmulation();
}

} // namespace tarvix
