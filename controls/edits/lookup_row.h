#pragma once
// A key edit that looks its value up in a data set, laid out as one row: the edit, the "..."
// button that opens the look-up window, and the description of the key found beside them, cut
// with "…" (whole in its tooltip) when the row is narrower than the description. While the
// edit can be changed, Ctrl+Enter, F2 and a double click in it open the look-up window as the
// button does.

#include <functional>

#include <QString>

class QToolButton;
class QWidget;

namespace tarvix {

class TCmTavinCustom;
class TElidedLabel;

struct TLookUpRow {
    QWidget *Row = nullptr;
    TCmTavinCustom *Edit = nullptr;
    QToolButton *Button = nullptr;
    TElidedLabel *Panel = nullptr;
};

// A new row under `parent`: the edit `makeEdit` creates on the row (made there, not moved
// there, so that it takes no caption label of its own), its button and description panel named
// `buttonName` and `panelName`; the edit becomes a look-up edit with that panel.
TLookUpRow MakeLookUpRow(QWidget *parent, const std::function<TCmTavinCustom *(QWidget *row)> &makeEdit,
                         const QString &buttonName, const QString &panelName);

// F2 and a double click open the edit's look-up while it can be changed (Ctrl+Enter does by
// itself); MakeLookUpRow gives it to its edit.
void OpenLookUpOnF2AndDoubleClick(TCmTavinCustom *edit);

} // namespace tarvix
