#pragma once
// An edit that, while the user types, filters a second data set to the records whose field
// contains the typed text and offers them in a pop-up list with the matching parts in bold.

#include <functional>
#include <utility>
#include <vector>

#include <QPointer>

#include "controls/edits/tavin_custom.h"

class QListWidget;

namespace tarvix {

// The [start, length) spans of `line` holding `typed`, compared case-insensitively.
std::vector<std::pair<int, int>> AutoCompleteMatches(const QString &line, const QString &typed);

class TCmTavinAutoComplete : public TCmTavinEdit {
    Q_OBJECT
public:
    explicit TCmTavinAutoComplete(QWidget *parent = nullptr);
    ~TCmTavinAutoComplete() override;

    TDataSource *AutoCompleteDataSource() const { return autoSource_; }
    void SetAutoCompleteDataSource(TDataSource *source) { autoSource_ = source; }
    QString AutoCompleteDataField() const { return autoField_; }
    void SetAutoCompleteDataField(const QString &field) { autoField_ = field.toUpper(); }
    std::function<void(TCmTavinAutoComplete *)> OnCloseUpAutoComplete;

    bool Dropped() const { return popup_ != nullptr; }
    QListWidget *Popup() const { return popup_; }
    void DropDownAutoComplete();
    void CloseUpAutoComplete();
    // Takes the current record's text into the edit, all selected.
    void SelectCurrent(bool close);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;

private:
    TDataSet *AutoDataSet() const;
    TField *AutoField() const;
    void Refilter();
    void FillPopup();

    QPointer<TDataSource> autoSource_;
    QString autoField_;
    QPointer<QListWidget> popup_;
    QString lastText_, savedText_;
    bool hasSaved_ = false;
    bool ownFilter_ = false;
};

} // namespace tarvix
