/*
 * Holds the one replaceable set of dialogs the grids ask through, and runs an export from file
 * name to result. Callers may swap the functions in the shared set, so each use reads it afresh.
 * The export settles the name first, then the overwrite question, and only then touches the disk.
 */
#include "controls/grid/grid_dialogs.h"

#include <QColorDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>

#include "framework/ui/orvmessage.h"

namespace tarvix {

const char *const kExportExcelCaption = "Exportar Excel (*.xls)...";

TCmGridDialogs &GridDialogs()
{
    static TCmGridDialogs dialogs{
        [](QWidget *parent, const QString &filter) {
            // Qt's own overwrite question is off because RunExcelExport asks after completing the
            // name: for "report" Qt would check "report", not "report.xls".
            return QFileDialog::getSaveFileName(parent, QString(), QString(), filter, nullptr,
                                                QFileDialog::DontConfirmOverwrite);
        },
        [](QWidget *parent, QFont &font) {
            bool ok = false;
            const QFont chosen = QFontDialog::getFont(&ok, font, parent);
            if (ok)
                font = chosen;
            return ok;
        },
        [](QWidget *parent, QColor &color) {
            const QColor chosen = QColorDialog::getColor(color, parent);
            if (chosen.isValid())
                color = chosen;
            return chosen.isValid();
        },
    };
    return dialogs;
}

bool RunExcelExport(QWidget *parent, const std::function<bool(const QString &)> &exportFile)
{
    // A replaced set may leave this function empty, and calling an empty std::function throws.
    if (!GridDialogs().SaveFileName)
        return false;
    QString fileName = GridDialogs().SaveFileName(parent, QStringLiteral("*.xls"));
    if (fileName.isEmpty())
        return false;
    // Case is ignored: "a.XLS" stays as it is, while "a.b" becomes "a.b.xls".
    if (QFileInfo(fileName).suffix().toUpper() != QStringLiteral("XLS"))
        fileName += QStringLiteral(".xls");
    if (QFile::exists(fileName)) {
        const int answer = ShowMessageBox(QStringLiteral("Confirmar Salvar como"),
                                          fileName + QStringLiteral(" já existe.\nDeseja substituí-lo?"),
                                          BoxIcon::Warning, BoxButtons::YesNo, 2);
        if (answer != BoxResult::Yes)
            return false;
    }
    QFile::remove(fileName);
    const bool ok = exportFile(fileName);
    if (!ok) {
        QFile::remove(fileName);
        ShowMessageBox(QStringLiteral("Atenção"),
                       QStringLiteral("Não foi possível exportar para o arquivo ") + fileName + QStringLiteral("."),
                       BoxIcon::Error, BoxButtons::Ok, 1);
    }
    return ok;
}

} // namespace tarvix
