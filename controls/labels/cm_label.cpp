/*
 * A label that shows a fixed caption or a field's text and serves the control it is attached to.
 * It follows that control's moves and takes another font colour while the control has the focus. A
 * left click either toggles a small window with further fields of the record or opens a search on
 * the control's field. Enabling one of the two switches the other off. The search dialog calls
 * back into the label to locate the record, and both windows belong to the label.
 */
#include "controls/labels/cm_label.h"

#include <algorithm>

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QStatusBar>

#include "controls/edits/tavin_custom.h"
#include "controls/edits/tavin_date.h"
#include "controls/edits/tavin_float.h"
#include "controls/labels/cm_modal.h"
#include "controls/labels/cm_panel.h"
#include "controls/labels/companion_follow.h"
#include "framework/ui/orvmessage.h"
#include "platform/data/dataset.h"

namespace tarvix {
namespace {

// The search dialog: Enter searches, Escape leaves.
class SearchDialog : public QWidget {
public:
    SearchDialog(TCmLabel *label, TCmTavinCustom *edit) : QWidget(label, Qt::Dialog), label_(label), edit_(edit)
    {
        // Closing must only hide the dialog, since ShowSearch deletes it after the modal loop
        // returns.
        setAttribute(Qt::WA_DeleteOnClose, false);
        setObjectName(QStringLiteral("frmSearch"));
        setWindowTitle(QStringLiteral("Procurar por <") + label->Caption() + QStringLiteral(">"));
        setFixedSize(342, 93);
        auto *prompt = new QLabel(QStringLiteral("Informe o valor que você procura"), this);
        prompt->move(4, 4);
        // The dialog takes ownership of the edit, which ShowSearch created without a parent.
        edit->setParent(this);
        edit->setObjectName(QStringLiteral("edtSearchValue"));
        edit->setGeometry(4, 20, 325, edit->sizeHint().height());
        auto *status = new QStatusBar(this);
        status->setSizeGripEnabled(false);
        auto *enter = new QLabel(QStringLiteral("<ENTER> - Procurar"), status);
        enter->setFixedWidth(110);
        status->addWidget(enter);
        status->addWidget(new QLabel(QStringLiteral("<ESC> - Sair"), status), 1);
        status->setGeometry(0, 93 - 20, 342, 20);
        // Both are filtered, so Enter and Escape work whether the edit or the dialog itself
        // receives the key.
        edit->installEventFilter(this);
        installEventFilter(this);
    }

protected:
    // Keys are seen before the edit, as a form's key preview does.
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // A hit closes the dialog with the dataset on the found record; a miss keeps it open
            // for another value. Either way the key is consumed and does not reach the edit.
            if (label_->SearchFor(edit_->EditText()))
                SetCmModalResult(this, mrOk);
            else
                ShowMessage(QStringLiteral("Não encontrado"));
            return true;
        }
        if (key == Qt::Key_Escape) {
            SetCmModalResult(this, mrCancel);
            return true;
        }
        return false;
    }

private:
    TCmLabel *label_;
    TCmTavinCustom *edit_;
};

// Falls back to the primary screen, then to a fixed 1024 by 768 area, so callers can always clamp
// against a rectangle.
QRect availableScreen(const QWidget *w)
{
    QScreen *screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// The initialiser registers the factory during static initialisation; the stored value itself is
// not read here.
const bool kFactoryRegistered = [] {
    RegisterCmLabelFactory();
    return true;
}();

} // namespace

// The factory ignores its argument and returns a label without a parent, which the receiver has to
// place and own.
void RegisterCmLabelFactory()
{
    CmLabelFactory() = [](QObject *) -> QWidget * { return new TCmLabel(); };
}

// Writes the label's member directly instead of calling SetLocateEnabled, which does the same in
// reverse. Disabling zoom does not turn locate back on.
void TZoomOptions::SetEnabled(bool enabled)
{
    enabled_ = enabled;
    if (enabled)
        label_->locateEnabled_ = false;
}

TCmLabel::TCmLabel(QWidget *parent)
    : QLabel(parent),
      commonProperties_(new TCommonProperties(this)),
      link_(std::make_unique<TCmFieldDataLink>(this)),
      follower_(this,
                [this](QEvent *e) {
                    // The event is only observed; false lets the control go on handling it.
                    FollowFocusControl(e);
                    return false;
                }),
      focusColor_(palette().color(QPalette::Base)),
      zoomOptions_(this)
{
    setAttribute(Qt::WA_TranslucentBackground, false);
    setAutoFillBackground(false);
    // From here on the link drives the text: each data change reads the field again.
    link_->OnDataChange = [this](TCmFieldDataLink *) { DataChange(); };
    link_->OnActiveChange = [this](TCmFieldDataLink *) { ActiveChange(); };
}

// Detaches from the control and clears the link's callbacks first, so that neither can call into a
// half-destroyed label. The zoom window is deleted here, while the members its panels may reach
// still exist.
TCmLabel::~TCmLabel()
{
    SetFocusControl(nullptr);
    link_->OnDataChange = nullptr;
    link_->OnActiveChange = nullptr;
    delete zoomWindow_.data();
}

void TCmLabel::SetCaption(const QString &caption)
{
    // With a data source the text belongs to the field, so a caption set then is ignored.
    if (!link_->DataSource())
        setText(caption);
}

void TCmLabel::SetFontColor(const QColor &c)
{
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, c);
    setPalette(pal);
}

// Replaces the whole list. Names are kept in upper case, and their order is the order of the rows
// in the zoom window.
void TCmLabel::SetZoomItems(const QStringList &fields)
{
    zoomItems_.clear();
    for (const QString &f : fields)
        zoomItems_ << f.toUpper();
}

void TCmLabel::SetLocateEnabled(bool enabled)
{
    locateEnabled_ = enabled;
    if (enabled)
        zoomOptions_.enabled_ = false;
}

void TCmLabel::DataChange()
{
    TField *field = link_->Field();
    // Without a field the label goes blank instead of keeping the last record's text.
    setText(field ? field->DisplayText() : QString());
}

void TCmLabel::ActiveChange()
{
    if (link_->Field())
        update();
}

void TCmLabel::FollowFocusControl(QEvent *e)
{
    switch (e->type()) {
    case QEvent::Move:
        FollowMove(this, e);
        break;
    case QEvent::FocusIn:
        // Only the first FocusIn saves the colour. A second one without a FocusOut between would
        // otherwise save the focus colour as the normal one.
        if (!colorSaved_) {
            savedFontColor_ = FontColor();
            colorSaved_ = true;
        }
        SetFontColor(focusFontColor_);
        break;
    case QEvent::FocusOut:
        if (colorSaved_) {
            SetFontColor(savedFontColor_);
            colorSaved_ = false;
        }
        break;
    default:
        break;
    }
}

// The old edit is released only if it still names this label, so an edit already given to another
// label keeps it. Buddy and event follower then move to the new control; null detaches both.
void TCmLabel::SetFocusControl(QWidget *control)
{
    if (settingFocusControl_ || control == focusControl_)
        return;
    // While the flag is set, a call back into this method, such as from the edit's SetCmLabel,
    // returns at once.
    settingFocusControl_ = true;
    if (auto *edit = qobject_cast<TCmTavinCustom *>(focusControl_.data()))
        if (edit->CmLabel() == this)
            edit->SetCmLabel(nullptr);
    focusControl_ = control;
    setBuddy(control);
    follower_.Follow(control);
    settingFocusControl_ = false;
}

// Null unless the focus control is an edit bound to a data source, a dataset and a field name.
TField *TCmLabel::searchField() const
{
    auto *edit = qobject_cast<TCmTavinCustom *>(focusControl_.data());
    if (!edit || !edit->DataSource() || !edit->DataSource()->DataSet() || edit->DataField().isEmpty())
        return nullptr;
    return edit->DataSource()->DataSet()->FindField(edit->DataField());
}

bool TCmLabel::CanLocate() const
{
    auto *edit = qobject_cast<TCmTavinCustom *>(focusControl_.data());
    if (!locateEnabled_ || !edit || !edit->DataSource() || !edit->DataSource()->DataSet()
        || edit->DataField().isEmpty())
        return false;
    // Locating moves the current record, so it is offered only in browse state, not during an edit
    // or insert.
    return edit->DataSource()->DataSet()->State() == dsBrowse;
}

bool TCmLabel::CanZoom() const
{
    return zoomOptions_.enabled_ && zoomOptions_.dataSource_ && zoomOptions_.dataSource_->DataSet()
        && !zoomItems_.isEmpty();
}

void TCmLabel::enterEvent(QEnterEvent *event)
{
    QLabel::enterEvent(event);
    // Decided anew on each entry, because the dataset's state may have changed since the last one.
    setCursor(CanLocate() || CanZoom() ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void TCmLabel::leaveEvent(QEvent *event)
{
    QLabel::leaveEvent(event);
    setCursor(Qt::ArrowCursor);
}

void TCmLabel::mousePressEvent(QMouseEvent *event)
{
    QLabel::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    // Tests the option, not CanZoom(): an open zoom window must still close when its data source
    // or items are gone. ToggleZoom checks CanZoom() before opening one.
    if (zoomOptions_.enabled_)
        ToggleZoom();
    else if (CanLocate())
        ShowSearch();
}

bool TCmLabel::SearchFor(const QString &text)
{
    TField *field = searchField();
    if (!field)
        return false;
    // Ignores case and accepts a partial value, so "mar" can land on "MARIA".
    return field->DataSet()->Locate(field->FieldName(), text, loCaseInsensitive | loPartialKey);
}

void TCmLabel::ShowSearch()
{
    auto *edit = qobject_cast<TCmTavinCustom *>(focusControl_.data());
    // A search already open is not opened twice.
    if (!edit || searchDialog_)
        return;
    // The search edit is of the focus control's kind, unbound.
    TCmTavinCustom *searchEdit = nullptr;
    // Float and date edits match with their subclasses, but the plain kinds must match exactly.
    // Another subclass of TCmTavinCustom gets no search edit and so no dialog.
    if (qobject_cast<TCmTavinFloat *>(edit))
        searchEdit = new TCmTavinFloat();
    else if (qobject_cast<TCmTavinDate *>(edit))
        searchEdit = new TCmTavinDate();
    else if (edit->metaObject() == &TCmTavinEdit::staticMetaObject
             || edit->metaObject() == &TOrvTavinEdit::staticMetaObject
             || edit->metaObject() == &TCmTavinCustom::staticMetaObject)
        searchEdit = new TCmTavinEdit();
    if (!searchEdit)
        return;
    auto *dialog = new SearchDialog(this, searchEdit);
    searchDialog_ = dialog;
    const QPoint below = edit->mapToGlobal(QPoint(0, edit->height()));
    QPoint pos(below.x() - 3, below.y() - 1);
    const QRect screen = availableScreen(edit);
    // Keeps the dialog on the screen: with a right edge of 1919 and a width of 342, an x of 1800
    // becomes 1577. The left and top limits are applied last and win on a screen too small for the
    // dialog.
    pos.setX(std::max(screen.left(), std::min(pos.x(), screen.right() - dialog->width())));
    pos.setY(std::max(screen.top(), std::min(pos.y(), screen.bottom() - dialog->height())));
    dialog->move(pos);
    // Blocks until SearchDialog sets a modal result. The result is not needed, as the record was
    // already located from inside the dialog.
    CmShowModal(dialog);
    delete dialog;
}

void TCmLabel::ToggleZoom()
{
    // A zoom window the user closed himself is only forgotten.
    if (zoomWindow_ && !zoomWindow_->isVisible()) {
        // Cleared here, the code below goes on to open a new window, so one click is enough after
        // the user closed the old one.
        zoomWindow_->deleteLater();
        zoomWindow_ = nullptr;
    }
    if (zoomWindow_) {
        QWidget *w = zoomWindow_;
        // The member is cleared before hide(), so code that hiding triggers finds no open zoom.
        // hide() takes the window off the screen now, while deleteLater() waits for the event
        // loop.
        zoomWindow_ = nullptr;
        w->deleteLater();
        w->hide();
        return;
    }
    if (!CanZoom())
        return;
    TDataSet *ds = zoomOptions_.dataSource_->DataSet();
    auto *w = new QWidget(this, Qt::Tool | Qt::WindowStaysOnTopHint);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->setObjectName(QStringLiteral("frmZoom"));
    w->setWindowTitle(text());
    // Each panel is a child of the window from its creation, so deleting the window in the handler
    // also frees the panels of a half-finished loop.
    try {
        QList<TCmPanel *> captions, values;
        int captionWidth = 0;
        int valueWidth = 0;
        const QFontMetrics fm(font());
        for (int i = 0; i < zoomItems_.size(); ++i) {
            TField *field = ds->FieldByName(zoomItems_[i]);
            auto *value = new TCmPanel(w);
            value->setObjectName(QStringLiteral("pnlValue") + QString::number(i));
            value->SetAlignment(Qt::AlignLeft);
            value->SetBevelOuter(bvLowered);
            value->SetBorderWidth(2);
            // The value panel is bound to the data source, so it gets its text from there; the
            // caption beside it is set once.
            value->SetDataSource(zoomOptions_.dataSource_);
            value->SetDataField(zoomItems_[i]);
            auto *descr = new TCmPanel(w);
            descr->setObjectName(QStringLiteral("pnlDescr") + QString::number(i));
            descr->SetAlignment(Qt::AlignRight);
            descr->SetBevelOuter(bvLowered);
            descr->SetBorderWidth(2);
            descr->SetFontColor(QColor(0, 0, 128));
            descr->SetCaption(field->DisplayLabel() + QStringLiteral(":"));
            // Both columns take the width of their widest entry. Captions are measured in the
            // label's font plus 8 pixels; values count 12 pixels per display character, so a
            // display width of 10 gives 120.
            captionWidth = std::max(captionWidth, fm.horizontalAdvance(descr->Caption()) + 8);
            valueWidth = std::max(valueWidth, field->DisplayWidth() * 12);
            captions << descr;
            values << value;
        }
        // A second pass, because the column widths are known only after all fields were seen. Rows
        // are 19 pixels high on a step of 20: the third starts at 41.
        for (int i = 0; i < captions.size(); ++i) {
            const int top = 1 + 20 * i;
            captions[i]->setGeometry(1, top, captionWidth, 19);
            values[i]->setGeometry(captionWidth + 2, top, valueWidth + 2, 19);
        }
        // Leaves one pixel at the right: with widths 80 and 120 the value starts at 82, is 122
        // wide, and the window is 205.
        w->resize(valueWidth + captionWidth + 5, 1 + 20 * int(zoomItems_.size()));
        QPoint pos = mapToGlobal(QPoint(0, height()));
        const QRect screen = availableScreen(this);
        // Shifts left by the overhang: at x 1800, 205 wide, with a right edge of 1919, it moves 86
        // pixels to 1714.
        if (pos.x() + w->width() > screen.right())
            pos.setX(pos.x() - (pos.x() + w->width() - screen.right()));
        // Without room below, the window goes above the label rather than over it.
        if (pos.y() + w->height() > screen.bottom())
            pos.setY(mapToGlobal(QPoint(0, 0)).y() - w->height());
        w->move(pos);
        // Stored only once the window is complete, so the member never points to a partly built
        // one.
        zoomWindow_ = w;
        w->show();
    } catch (const Exception &) {
        // A zoom window that cannot be built is dropped without a message.
        delete w;
        zoomWindow_ = nullptr;
    }
}

} // namespace tarvix
