/*
 * Offers the records of a second data set that match the typed text. A key release that changed
 * the text opens the list or refilters and refills it; the filter closure reads the edit's text
 * each time it runs. List rows and filtered records share one order, so arrows, clicks and Enter
 * all work through the data set's current record, which SelectCurrent copies into the edit. A
 * non-null popup_ is what "dropped" means, and lastText_ holds the text already dealt with, so
 * that a text set by the code does not open the list again.
 */
#include "controls/lookup/tavin_auto_complete.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>

#include "framework/app/guarded_slots.h"
#include "platform/data/dataset.h"
#include "platform/data/fields.h"

namespace tarvix {

std::vector<std::pair<int, int>> AutoCompleteMatches(const QString &line, const QString &typed)
{
    std::vector<std::pair<int, int>> spans;
    if (typed.isEmpty())
        return spans;
    // The search resumes behind each match, so spans never overlap: "aa" in "aaa" gives only (0,
    // 2). The early return for an empty text matters here, since a step of 0 would never advance.
    for (int at = line.indexOf(typed, 0, Qt::CaseInsensitive); at >= 0;
         at = line.indexOf(typed, at + typed.size(), Qt::CaseInsensitive))
        spans.emplace_back(at, typed.size());
    return spans;
}

namespace {

class MatchDelegate : public QStyledItemDelegate {
public:
    MatchDelegate(TCmTavinAutoComplete *edit, QObject *parent) : QStyledItemDelegate(parent), edit_(edit) {}

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (!edit_)
            return;
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const QString line = opt.text;
        opt.text.clear();
        QStyledItemDelegate::paint(p, opt, index);
        p->save();
        p->setPen(opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        QFont bold = opt.font;
        bold.setBold(true);
        int x = opt.rect.left() + 2;
        int pos = 0;
        auto draw = [&](const QString &part, const QFont &font) {
            p->setFont(font);
            p->drawText(QRect(x, opt.rect.top(), opt.rect.right() - x, opt.rect.height()),
                        Qt::AlignLeft | Qt::AlignVCenter, part);
            x += QFontMetrics(font).horizontalAdvance(part);
        };
        // For "Maria" and typed "ar" the span is (1, 2): "M" is drawn plain, "ar" bold, and "ia"
        // plain after the loop. Each part moves x by its width in its own font, as bold text is
        // wider.
        for (auto [start, length] : AutoCompleteMatches(line, edit_->text())) {
            draw(line.mid(pos, start - pos), opt.font);
            draw(line.mid(start, length), bold);
            pos = start + length;
        }
        draw(line.mid(pos), opt.font);
        p->restore();
    }

private:
    QPointer<TCmTavinAutoComplete> edit_;
};

} // namespace

TCmTavinAutoComplete::TCmTavinAutoComplete(QWidget *parent) : TCmTavinEdit(parent) {}

TCmTavinAutoComplete::~TCmTavinAutoComplete()
{
    // The closure captures this edit and must not stay in the data set after it; a filter set by
    // others is kept.
    if (TDataSet *ds = AutoDataSet(); ds && ownFilter_)
        ds->OnFilterRecord = nullptr;
    // The list was created without a parent, so nothing else deletes it.
    delete popup_;
}

TDataSet *TCmTavinAutoComplete::AutoDataSet() const
{
    return autoSource_ ? autoSource_->DataSet() : nullptr;
}

TField *TCmTavinAutoComplete::AutoField() const
{
    TDataSet *ds = AutoDataSet();
    return ds && ds->Active() ? ds->FindField(autoField_) : nullptr;
}

void TCmTavinAutoComplete::DropDownAutoComplete()
{
    TDataSet *ds = AutoDataSet();
    if (autoField_.isEmpty() || !ds || Dropped())
        return;
    // A filter already present on the data set stays in charge, and then the typed text does not
    // narrow the list by itself.
    if (!ds->OnFilterRecord) {
        ownFilter_ = true;
        ds->OnFilterRecord = [this](TDataSet *, bool &accept) {
            TField *f = AutoField();
            accept = f && f->DisplayText().toUpper().contains(text().toUpper());
        };
    }
    Refilter();
    if (ds->IsEmpty())
        return;
    popup_ = new QListWidget;
    popup_->setWindowFlags(Qt::ToolTip | Qt::WindowStaysOnTopHint);
    popup_->setFocusPolicy(Qt::NoFocus);
    popup_->setItemDelegate(new MatchDelegate(this, popup_));
    ConnectGuarded(popup_, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        TDataSet *set = AutoDataSet();
        const int row = popup_->row(item);
        // Row 3 is reached by First and three Next calls, which is right only because FillPopup
        // added the rows in that same order.
        set->First();
        for (int i = 0; i < row; ++i)
            set->Next();
        SelectCurrent(true);
    });
    FillPopup();
    popup_->move(mapToGlobal(QPoint(0, height())));
    // An edit that is hidden or disabled by now gets no list; closing through CloseUpAutoComplete
    // also runs the close-up handler.
    if (isVisible() && isEnabled())
        popup_->show();
    else
        CloseUpAutoComplete();
}

void TCmTavinAutoComplete::Refilter()
{
    TDataSet *ds = AutoDataSet();
    if (!ds)
        return;
    // Switched off and on again so that the records are filtered anew for the text as it now
    // stands.
    ds->SetFiltered(false);
    ds->SetFiltered(true);
}

void TCmTavinAutoComplete::FillPopup()
{
    TDataSet *ds = AutoDataSet();
    if (!popup_ || !ds)
        return;
    // No match closes the list; a later change of the text can open it again.
    if (ds->IsEmpty()) {
        CloseUpAutoComplete();
        return;
    }
    popup_->clear();
    for (ds->First(); !ds->Eof(); ds->Next())
        popup_->addItem(AutoField()->DisplayText());
    // Filling leaves the data set at its end; going back makes the first row's record current, the
    // one Enter takes.
    ds->First();
    const int rowHeight = fontMetrics().height() + 4;
    const int n = std::min(popup_->count(), 9);
    // At most nine rows show: with a row height of 20 that is 180 - 4 + 1 = 177 pixels.
    popup_->resize(std::max(width(), 40), n * rowHeight - n / 2 + 1);
}

void TCmTavinAutoComplete::SelectCurrent(bool close)
{
    if (popup_ && AutoField() && !AutoDataSet()->IsEmpty()) {
        setText(AutoField()->DisplayText());
        // Marks the text as handled, or the release of the same key would filter by it.
        lastText_ = text();
        selectAll();
    }
    if (close)
        CloseUpAutoComplete();
}

void TCmTavinAutoComplete::CloseUpAutoComplete()
{
    if (!popup_)
        return;
    // Later: a click on the list itself may be what closes it.
    QListWidget *popup = popup_;
    // Cleared before the handler runs, so Dropped() is already false there and a second close
    // returns at once.
    popup_ = nullptr;
    popup->hide();
    popup->deleteLater();
    hasSaved_ = false;
    if (OnCloseUpAutoComplete) {
        try {
            OnCloseUpAutoComplete(this);
        } catch (...) {
            // a failing handler must not keep the pop-up's state half closed
        }
    }
}

void TCmTavinAutoComplete::keyPressEvent(QKeyEvent *e)
{
    if (Dropped()) {
        switch (e->key()) {
        case Qt::Key_Escape:
            // Only an arrow key saves a text; without one the edit still holds what was typed.
            if (hasSaved_)
                setText(savedText_);
            lastText_ = text(); // the key's release must not drop the list again
            CloseUpAutoComplete();
            e->accept();
            return;
        case Qt::Key_Up:
        case Qt::Key_Down: {
            // The first arrow only keeps the typed text for Escape and takes the current record;
            // later arrows move. After a fresh fill, record 1 gives row 0.
            if (!hasSaved_) {
                savedText_ = text();
                hasSaved_ = true;
                popup_->setCurrentRow(AutoDataSet()->RecNo() - 1);
            } else {
                TDataSet *ds = AutoDataSet();
                e->key() == Qt::Key_Up ? ds->Prior() : ds->Next();
                popup_->setCurrentRow(ds->RecNo() - 1);
            }
            SelectCurrent(false);
            e->accept();
            return;
        }
        case Qt::Key_Return:
        case Qt::Key_Enter:
            SelectCurrent(true);
            e->accept();
            return;
        default:
            break;
        }
    }
    TCmTavinEdit::keyPressEvent(e);
}

void TCmTavinAutoComplete::keyReleaseEvent(QKeyEvent *e)
{
    TCmTavinEdit::keyReleaseEvent(e);
    // Arrow releases are left out because the press already put a record's text into the edit.
    if (text() == lastText_ || e->key() == Qt::Key_Up || e->key() == Qt::Key_Down)
        return;
    lastText_ = text();
    if (!AutoDataSet())
        return;
    // Clearing the text while the list is down refilters with an empty text, which every record
    // contains; with the list closed an empty text opens nothing.
    if (Dropped()) {
        Refilter();
        FillPopup();
    } else if (!text().isEmpty()) {
        DropDownAutoComplete();
    }
}

} // namespace tarvix
