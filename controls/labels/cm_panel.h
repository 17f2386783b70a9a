/*
 * Declares the panel as a frame that is at once a companion of an edit and a data-aware control.
 * Two sources drive it: the data link, whose changes replace the caption, and the follower, which
 * passes on the focus control's events. Colours live in the widget's palette rather than in fields
 * of their own; the focus colours are swapped in and the earlier ones put back afterwards. Setters
 * that affect only the look store the value and ask for a repaint.
 */
#pragma once
// The panel beside an edit that shows a description or a bound field's text, colours itself
// while its edit has the focus, and can carry a framed picture.

#include <QColor>
#include <QFrame>
#include <QPixmap>
#include <QPointer>
#include <functional>
#include <memory>

#include "controls/common/common_properties.h"
#include "controls/common/companion.h"
#include "controls/common/field_data_link.h"
#include "controls/labels/companion_follow.h"

namespace tarvix {

enum TCmPanelKind { pkExternal, pkInternal };
enum TPanelBevel { bvNone, bvLowered, bvRaised };

class TCmPanel : public QFrame, public ICmControl, public ICmCompanion, public IDataAwareControl {
    Q_OBJECT
public:
    explicit TCmPanel(QWidget *parent = nullptr);
    ~TCmPanel() override;

    TCommonProperties *CommonProperties() const override { return commonProperties_; }
    TCmFieldDataLink *DataLink() const override { return link_.get(); }

    QString Caption() const override { return caption_; }
    // On a bound panel the text lasts until the next data change, which writes the field's text
    // over it, or an empty one when there is no field.
    void SetCaption(const QString &caption) override;
    QWidget *FocusControl() const { return focusControl_; }
    // Passing nullptr detaches the panel; the previous edit is told to let go of it if it still
    // refers to it.
    void SetFocusControl(QWidget *control) override;
    QColor FocusColor() const { return focusColor_; }
    void SetFocusColor(const QColor &c) { focusColor_ = c; }
    QColor FocusFontColor() const { return focusFontColor_; }
    void SetFocusFontColor(const QColor &c) { focusFontColor_ = c; }
    TCmPanelKind PanelKind() const { return panelKind_; }
    void SetPanelKind(TCmPanelKind kind) { panelKind_ = kind; }

    QString DataField() const { return link_->FieldName(); }
    // The name is upper-cased before it reaches the link, so "name" and "Name" ask for the same
    // field.
    void SetDataField(const QString &name) { link_->SetFieldName(name.toUpper()); }
    TDataSource *DataSource() const { return link_->DataSource(); }
    void SetDataSource(TDataSource *source) { link_->SetDataSource(source); }

    QPixmap Picture() const { return picture_; }
    void SetPicture(const QPixmap &picture) { picture_ = picture; update(); }

    Qt::Alignment Alignment() const { return alignment_; }
    void SetAlignment(Qt::Alignment a) { alignment_ = a; update(); }
    TPanelBevel BevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(TPanelBevel b) { bevelOuter_ = b; update(); }
    TPanelBevel BevelInner() const { return bevelInner_; }
    void SetBevelInner(TPanelBevel b) { bevelInner_ = b; update(); }
    int BevelWidth() const { return bevelWidth_; }
    void SetBevelWidth(int w) { bevelWidth_ = w; update(); }
    int BorderWidth() const { return borderWidth_; }
    void SetBorderWidth(int w) { borderWidth_ = w; update(); }
    // Read from the live palette, so while the edit has the focus this returns the focus colour.
    QColor Color() const { return palette().color(QPalette::Window); }
    void SetColor(const QColor &c);
    QColor FontColor() const { return palette().color(QPalette::WindowText); }
    void SetFontColor(const QColor &c);

    // A panel with a caption asks for the room its one line of text needs (a panel that lays
    // out children asks for theirs as well).
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Both handlers are optional and receive the panel itself, after the base class has handled
    // the event.
    std::function<void(QObject *)> OnMouseEnter;
    std::function<void(QObject *)> OnMouseLeave;

protected:
    virtual void DataChange();
    virtual void ActiveChange();

    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool focusHook(QEvent *e);

    TCommonProperties *commonProperties_;
    std::unique_ptr<TCmFieldDataLink> link_;
    QString caption_;
    QPointer<QWidget> focusControl_;
    // Needs no callback for a lost control: focusControl_ is a QPointer and becomes null by itself
    // when the edit is destroyed.
    TFocusFollower follower_{this, [this](QEvent *e) { return focusHook(e); }};
    QColor focusColor_;
    QColor focusFontColor_;
    // Meaningful only while colorsSaved_ is true, that is between the edit's FocusIn and FocusOut.
    QColor savedColor_, savedFontColor_;
    bool colorsSaved_ = false;
    TCmPanelKind panelKind_ = pkExternal;
    QPixmap picture_;
    Qt::Alignment alignment_ = Qt::AlignCenter;
    TPanelBevel bevelOuter_ = bvRaised;
    TPanelBevel bevelInner_ = bvNone;
    // One width serves both the outer and the inner bevel; a bevel set to bvNone takes no room.
    int bevelWidth_ = 1;
    int borderWidth_ = 0;
    bool settingFocusControl_ = false;
};

// The framed picture of panels and areas: drawn unscaled at the top-left, then a 3-pixel frame.
void DrawFramedPicture(QPainter &painter, const QRect &client, const QPixmap &picture);

} // namespace tarvix
