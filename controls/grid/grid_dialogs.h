#pragma once
// The dialogs the grid and the list view open (save file, font, colour), replaceable so that
// tests and other front ends answer them; and the export-to-spreadsheet step both menus share.

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>
#include <functional>

namespace tarvix {

struct TCmGridDialogs {
    // The chosen file name, empty when cancelled.
    std::function<QString(QWidget *parent, const QString &filter)> SaveFileName;
    std::function<bool(QWidget *parent, QFont &font)> ChooseFont;
    std::function<bool(QWidget *parent, QColor &color)> ChooseColor;
};

// Starts with the Qt dialogs.
TCmGridDialogs &GridDialogs();

// The "Exportar Excel (*.xls)..." item: asks for the file (".xls" added when missing), asks
// before replacing an existing one, then exports. An export that fails leaves no file behind
// and the user is told. Returns the export's result (false also when cancelled).
bool RunExcelExport(QWidget *parent, const std::function<bool(const QString &fileName)> &exportFile);

extern const char *const kExportExcelCaption; // "Exportar Excel (*.xls)..."

} // namespace tarvix
