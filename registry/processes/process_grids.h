#pragma once
// The process windows' grids as they are drawn: the manager's process list (a picture and a
// background by state, the dates and the client with the type on two lines) with its legend,
// and the progress entries (whether each one shows on the portal, date, text, kind, user).

#include <QIcon>

class QWidget;

namespace tarvix {

class TCmDBGrid;

enum class TProcessPicture { EmAndamento, Encerrado, WebSim, WebNao };

QIcon ProcessPicture(TProcessPicture kind);
// The background of a process row: closed processes green, those in progress the hint colour.
QColor ProcessRowColor(bool closed);

void SetUpProcessGrid(TCmDBGrid *grid);
// The pictures of the process grid with their texts, "Encerrado" and "Em andamento".
QWidget *MakeProcessLegend(QWidget *parent);
void SetUpProgressGrid(TCmDBGrid *grid);

} // namespace tarvix
