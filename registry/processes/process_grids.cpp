#include "registry/processes/process_grids.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <utility>

#include "controls/grid/cm_column.h"
#include "controls/grid/cm_dbgrid.h"
#include "controls/labels/name_room.h"

namespace tarvix {

QIcon ProcessPicture(TProcessPicture kind)
{
    QStyle *style = QApplication::style();
    switch (kind) {
    case TProcessPicture::EmAndamento:
        return style->standardIcon(QStyle::SP_MessageBoxWarning);
    case TProcessPicture::Encerrado:
        return style->standardIcon(QStyle::SP_DialogApplyButton);
    case TProcessPicture::WebSim:
        return style->standardIcon(QStyle::SP_DialogYesButton);
    case TProcessPicture::WebNao:
        return style->standardIcon(QStyle::SP_DialogNoButton);
    }
    return {};
}

QColor ProcessRowColor(bool closed) { return closed ? QColor(196, 255, 196) : QColor(255, 255, 225); }

void SetUpProcessGrid(TCmDBGrid *grid)
{
    // Each process takes two lines: start over end, client over the process type, whose name of
    // 80 characters shows whole from the first opening (the manager sizes its panes by it).
    SetGridColumns(grid, {{QStringLiteral("ENCERRADO"), QStringLiteral(" "), 26},
                          {QStringLiteral("ID"), QStringLiteral("Núm."), 50},
                          {QStringLiteral("INICIO"), QStringLiteral("Iníc./Térm."), 80, QStringLiteral("TERMINO")},
                          {QStringLiteral("NOME"), QStringLiteral("Cliente/Tipo Processo"), NameRoomFor(grid, 80),
                           QStringLiteral("TIPO_PROCESSO")}});
    const auto closed = [grid](int row) { return grid->RowValue(row, QStringLiteral("ENCERRADO")).toString() == u"T"; };
    grid->OnRowColor = [closed](int row) { return ProcessRowColor(closed(row)); };
    grid->OnDrawColumnCell = [grid, closed](QPainter &painter, const QRect &rect, int row, TCmColumn *column,
                                            TGridDrawState state) {
        if (!column || grid->Columns().IndexOf(column) != 0)
            return;
        painter.fillRect(rect, (state & gdSelected) ? grid->palette().highlight()
                                                    : QBrush(ProcessRowColor(closed(row))));
        const QPixmap picture =
            ProcessPicture(closed(row) ? TProcessPicture::Encerrado : TProcessPicture::EmAndamento).pixmap(16, 16);
        painter.drawPixmap(rect.left() + 4, rect.top() + 4, picture);
    };
}

QWidget *MakeProcessLegend(QWidget *parent)
{
    auto *legend = new QWidget(parent);
    legend->setObjectName(QStringLiteral("pnlLegenda"));
    auto *layout = new QHBoxLayout(legend);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const auto &[kind, text] : {std::pair{TProcessPicture::Encerrado, "Encerrado"},
                                     std::pair{TProcessPicture::EmAndamento, "Em andamento"}}) {
        auto *picture = new QLabel(legend);
        picture->setPixmap(ProcessPicture(kind).pixmap(16, 16));
        layout->addWidget(picture);
        layout->addWidget(new QLabel(QString::fromUtf8(text), legend));
        layout->addSpacing(12);
    }
    layout->addStretch(1);
    return legend;
}

void SetUpProgressGrid(TCmDBGrid *grid)
{
    // Date, text, kind and the user who wrote the entry (a full name of 41 characters). The
    // columns share the grid's width: a description of 255 characters shows its start, whole in
    // its tooltip, and the kind and the user stay in view beside it.
    SetGridColumns(grid, {{QStringLiteral("ENVIAR_WEB"), QStringLiteral("Web"), 34},
                          {QStringLiteral("DATA"), QStringLiteral("Data"), 80},
                          {QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"), 200},
                          {QStringLiteral("calcTipoEvento"), QStringLiteral("Tipo Andamento"), 120},
                          {QStringLiteral("USUARIO_COMPLETO"), QStringLiteral("Usuário"), 120}});
    grid->SetColumnsShareWidth(true);
    // The first column shows whether the entry is visible on the portal, on the window colour.
    grid->OnDrawColumnCell = [grid](QPainter &painter, const QRect &rect, int row, TCmColumn *column, TGridDrawState) {
        if (!column || grid->Columns().IndexOf(column) != 0)
            return;
        painter.fillRect(rect, grid->palette().base());
        const bool web = grid->RowValue(row, QStringLiteral("ENVIAR_WEB")).toString() == u"S";
        painter.drawPixmap(rect.left() + 4, rect.top() + 1,
                           ProcessPicture(web ? TProcessPicture::WebSim : TProcessPicture::WebNao).pixmap(14, 14));
    };
}

} // namespace tarvix
