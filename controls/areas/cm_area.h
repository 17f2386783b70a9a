#pragma once
// The editing areas of the data forms: containers that follow the state of a data set. While
// a record is edited or inserted the area is active and its controls are enabled, each by its
// owner commands; otherwise they are disabled and greyed. An area also hands the form's lookup
// function to every lookup edit inside it.

#include <QFrame>
#include <QMetaObject>
#include <QPixmap>
#include <QPointer>
#include <QTabWidget>
#include <functional>
#include <memory>

#include "controls/common/common_properties.h"
#include "controls/edits/tavin_custom.h"
#include "platform/data/datasource.h"

namespace tarvix {

class TAreaDataLink;

// The colours the walk gives: a disabled edit's text, and the insert-only controls' background
// while the area is active (button face) or not (window).
QColor AreaInactiveTextColor();

// Enables or disables the children of `container` by the owner-commands table, colours them,
// hands lookup edits the function and class, and, when activating with `focusFirst`, focuses
// the first control of the container's tab order.
void ApplyAreaState(QWidget *container, bool active, TDataSetState state, bool focusFirst,
                    const TLookUpFunction &lookUpFunction, const QMetaObject *lookUpFormClass);

// The pure rule of the walk: whether a control with these owner commands is enabled.
bool AreaControlEnabled(bool areaActive, TDataSetState state, TOrvOwnerCommands commands);

// The controls of `container`'s tab order (focusable descendants in focus-chain order);
// with `tabStopOnly`, only those with a tab stop that can take the focus now.
QList<QWidget *> AreaTabOrder(QWidget *container, bool tabStopOnly);

class TCmArea : public QFrame, public ICmControl {
    Q_OBJECT
public:
    explicit TCmArea(QWidget *parent = nullptr);
    ~TCmArea() override;

    TCommonProperties *CommonProperties() const override { return commonProperties_; }

    bool Active() const { return active_; }
    // Runs the activation when the value is true or changes, and only when the area holds a
    // control; only then is the value kept.
    void SetActive(bool active);
    TDataSource *DataSource() const;
    void SetDataSource(TDataSource *source);
    QPixmap Picture() const { return picture_; }
    void SetPicture(const QPixmap &picture) { picture_ = picture; update(); }

    TLookUpFunction LookUpFunction;
    const QMetaObject *LookUpFormClass = nullptr;

    std::function<void(QObject *)> BeforeActivate, AfterActivate, BeforeDeactivate, AfterDeactivate;

protected:
    virtual void Activate(bool active);
    void paintEvent(QPaintEvent *event) override;

private:
    TCommonProperties *commonProperties_;
    std::unique_ptr<TAreaDataLink> link_;
    QPixmap picture_;
    bool active_ = true;
};

class TCmPageArea : public QTabWidget {
    Q_OBJECT
public:
    explicit TCmPageArea(QWidget *parent = nullptr);
    ~TCmPageArea() override;

    bool Active() const { return active_; }
    void SetActive(bool active);
    TDataSource *DataSource() const;
    void SetDataSource(TDataSource *source);
    bool AutoChangePages() const { return autoChangePages_; }
    void SetAutoChangePages(bool value) { autoChangePages_ = value; }
    // The first and last control of the active page's tab order (null when none).
    QWidget *FirstControl() const { return firstControl_; }
    QWidget *LastControl() const { return lastControl_; }
    QWidget *ActivePage() const { return currentWidget(); }

    TLookUpFunction LookUpFunction;
    const QMetaObject *LookUpFormClass = nullptr;

    std::function<void(QObject *)> BeforeActivate, AfterActivate, BeforeDeactivate, AfterDeactivate;

protected:
    virtual void Activate(bool active);

private:
    void pageChanged();
    // The editing area the page area sits in, if any.
    TCmArea *EnclosingArea() const;

    std::unique_ptr<TAreaDataLink> link_;
    QPointer<QWidget> firstControl_, lastControl_;
    bool active_ = true;
    bool autoChangePages_ = false;
    bool turning_ = false; // the activation runs for a page the user turned to
};

// Drives an area by its data set's state.
class TAreaDataLink : public TDataLink {
public:
    explicit TAreaDataLink(TCmArea *area) : area_(area) { SetVisualControl(true); }
    explicit TAreaDataLink(TCmPageArea *pageArea) : pageArea_(pageArea) { SetVisualControl(true); }

protected:
    void ActiveChanged() override;
    void DataSetChanged() override;
    void EditingChanged() override;
    void FocusControl(TField *field) override;

private:
    bool ready() const;
    void follow();
    void setActive(bool active);

    TCmArea *area_ = nullptr;
    TCmPageArea *pageArea_ = nullptr;
};

} // namespace tarvix
