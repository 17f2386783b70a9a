#pragma once
// The column titles of the windows' lists and tables are read whole: a section narrower than
// its title widens to it, when the list first polishes or shows (`InstallWidgetCover`,
// controls/common/widget_cover.h) and whenever its columns or their model change or the mouse
// narrows one. (The data grids wrap their titles themselves.)

class QHeaderView;
class QWidget;

namespace tarvix {

void KeepHeaderTitlesWhole(QHeaderView *header);
// Every list and table of the window but the data grids.
void KeepListTitlesWhole(QWidget *window);

} // namespace tarvix
