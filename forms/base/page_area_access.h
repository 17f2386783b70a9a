#pragma once
// What the base form's page keys read of a page area: its pages, whether Enter turns them, and
// the first and last control of the active page.

class QTabWidget;
class QWidget;

namespace tarvix {

class TCmPageArea;

bool PageAreaAutoChangePages(TCmPageArea *area);
QTabWidget *PageAreaTabs(TCmPageArea *area);
QWidget *PageAreaFirstControl(TCmPageArea *area);
QWidget *PageAreaLastControl(TCmPageArea *area);

} // namespace tarvix
