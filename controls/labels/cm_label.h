#pragma once
// The caption label above an edit: turns red while the edit has the focus, moves with it, and
// a click opens a search on the edit's field (or a zoom window with chosen fields).

#include <QColor>
#include <QLabel>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

#include "controls/common/common_properties.h"
#include "controls/common/companion.h"
#include "controls/common/field_data_link.h"
#include "controls/labels/companion_follow.h"

namespace tarvix {

class TCmLabel;

// The zoom window's switch and source. Enabling it turns the label's search off.
class TZoomOptions {
public:
    explicit TZoomOptions(TCmLabel *label) : label_(label) {}
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    TDataSource *DataSource() const { return dataSource_; }
    void SetDataSource(TDataSource *source) { dataSource_ = source; }

private:
    friend class TCmLabel;
    TCmLabel *label_;
    bool enabled_ = false;
    TDataSource *dataSource_ = nullptr;
};

class TCmLabel : public QLabel, public ICmControl, public ICmCompanion, public IDataAwareControl {
    Q_OBJECT
public:
    explicit TCmLabel(QWidget *parent = nullptr);
    ~TCmLabel() override;

    TCommonProperties *CommonProperties() const override { return commonProperties_; }
    TCmFieldDataLink *DataLink() const override { return link_.get(); }

    QString Caption() const override { return text(); }
    // Written only while no data source is set.
    void SetCaption(const QString &caption) override;
    QWidget *FocusControl() const { return focusControl_; }
    void SetFocusControl(QWidget *control) override;
    QColor FocusColor() const { return focusColor_; }
    void SetFocusColor(const QColor &c) { focusColor_ = c; }
    QColor FocusFontColor() const { return focusFontColor_; }
    void SetFocusFontColor(const QColor &c) { focusFontColor_ = c; }
    QColor FontColor() const { return palette().color(QPalette::WindowText); }
    void SetFontColor(const QColor &c);

    QString DataField() const { return link_->FieldName(); }
    void SetDataField(const QString &name) { link_->SetFieldName(name.toUpper()); }
    TDataSource *DataSource() const { return link_->DataSource(); }
    void SetDataSource(TDataSource *source) { link_->SetDataSource(source); }

    // Upper-cased field names of the zoom window.
    QStringList ZoomItems() const { return zoomItems_; }
    void SetZoomItems(const QStringList &fields);
    void AddZoomItem(const QString &field) { zoomItems_ << field.toUpper(); }
    TZoomOptions &ZoomOptions() { return zoomOptions_; }
    bool LocateEnabled() const { return locateEnabled_; }
    void SetLocateEnabled(bool enabled);

    virtual bool CanLocate() const;
    virtual bool CanZoom() const;
    // Opens (modally) the search dialog on the focus control's field.
    virtual void ShowSearch();
    // Opens the zoom window, or closes it when open.
    virtual void ToggleZoom();
    QWidget *ZoomWindow() const { return zoomWindow_; }

    // The search step of the dialog: the first record whose field starts with `text` in any
    // case becomes current; false when none does.
    bool SearchFor(const QString &text);

protected:
    virtual void DataChange();
    virtual void ActiveChange();
    virtual void FollowFocusControl(QEvent *e);

    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    friend class TZoomOptions;
    TField *searchField() const;

    TCommonProperties *commonProperties_;
    std::unique_ptr<TCmFieldDataLink> link_;
    QPointer<QWidget> focusControl_;
    TFocusFollower follower_;
    QColor focusColor_;
    QColor focusFontColor_ = Qt::red;
    QColor savedFontColor_;
    bool colorSaved_ = false;
    QStringList zoomItems_;
    TZoomOptions zoomOptions_;
    bool locateEnabled_ = true;
    QPointer<QWidget> zoomWindow_;
    QPointer<QWidget> searchDialog_;
    bool settingFocusControl_ = false;
};

// Makes the edits create TCmLabel caption labels for themselves (start-up calls it once; it
// also runs when this unit is linked in).
void RegisterCmLabelFactory();

} // namespace tarvix
