#pragma once
// What the walks over the program's windows judge in each window they open, on an office whose
// texts fill their columns: grid titles that are raw column names; labels, buttons, captions,
// tabs, column titles and cells that do not show their text whole, each judged by the part of
// its box the window shows (a parent or the screen cutting it), widgets inside scrolled areas
// too; an edit's caption label left empty; edits that show the end of a text longer than their
// box (or cut a date or number); texts drawn over one another; English words; buttons and frames
// off the 1280 x 800 screen; a window title cut.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QWindow>

#include <gtest/gtest.h>

#include "controls/grid/cm_column.h"
#include "controls/grid/cm_dbgrid.h"
#include "controls/edits/tavin_custom.h"
#include "controls/labels/cm_panel.h"
#include "forms/core/form.h"
#include "platform/data/fields.h"
#include "support/grid_titles.h"
#include "support/window_title.h"

namespace tarvix::test {

inline QString MenuWalkRect(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Inside a list, whose cells and cell editors the list's own checks judge.
inline bool MenuWalkInsideItemView(const QWidget *w)
{
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<const QAbstractItemView *>(p))
            return true;
    return false;
}

// Inside a scrolled area, where the user scrolls to what lies beyond its view.
inline bool MenuWalkInsideScrolledArea(const QWidget *w)
{
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<const QAbstractScrollArea *>(p))
            return true;
    return false;
}

// Whether the window shows the whole of `local` (the widget's coordinates), where the widget
// draws its text: no parent, nor the screen, cuts it.
inline bool MenuWalkShows(const QWidget *w, const QRect &local)
{
    return ShownPart(w).contains(local);
}

// Titles of the window's grids and lists that are a column's raw name: an upper-case
// identifier (ID, CLIENTEID, CODIGO_EXPORT), a calculated field's name, or a field's name
// shown in place of the display label its data set gives it.
inline QStringList MenuWalkRawTitles(const QWidget *window)
{
    QStringList found = RawGridTitles(window);
    for (const TCmDBGrid *grid : window->findChildren<TCmDBGrid *>()) {
        if (!grid->isVisible())
            continue;
        for (int i = 0; i < grid->Columns().Count(); ++i) {
            const TCmColumn *column = grid->Columns()[i];
            if (!column->Visible())
                continue;
            const QString title = column->TitleCaption();
            const TField *field = column->Field();
            const bool calcName = title.startsWith(QLatin1String("calc"));
            const bool labelled = field && field->DisplayLabel() != field->FieldName();
            if (calcName || (labelled && title == field->FieldName()))
                found << grid->objectName() + QStringLiteral(": ") + title;
        }
    }
    static const QRegularExpression raw(QStringLiteral("^[A-Z][A-Z0-9]*_[A-Z0-9_]+$|^(ID|[A-Z]+ID)$"));
    for (const auto &[view, header] : VisibleViewsWithHeaders(window)) {
        if (qobject_cast<const TCmDBGrid *>(view) || !view->model())
            continue;
        for (int i = 0; i < header->count(); ++i) {
            const QString title = view->model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
            if (!header->isSectionHidden(i) && raw.match(title.trimmed()).hasMatch())
                found << view->objectName() + QStringLiteral(": ") + title;
        }
    }
    return found;
}

// Visible texts that do not fit the widget that shows them.
inline QStringList MenuWalkCutTexts(const QWidget *window)
{
    QStringList cut;
    const auto note = [&cut](const QWidget *w, const QString &text, const QSize &need) {
        cut << QStringLiteral("%1 \"%2\": %3x%4 in %5x%6")
                   .arg(QString::fromLatin1(w->metaObject()->className()), text.simplified())
                   .arg(need.width())
                   .arg(need.height())
                   .arg(w->width())
                   .arg(w->height());
    };
    for (const QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisible() || MenuWalkInsideItemView(w))
            continue;
        if (auto *label = qobject_cast<const QLabel *>(w)) {
            if (label->text().trimmed().isEmpty() || !label->pixmap().isNull())
                continue;
            QSize need = label->sizeHint();
            if (label->wordWrap())
                need = QSize(0, label->heightForWidth(label->width()));
            // Elided, with the whole text as its tooltip, it is offered whole: what it draws must fit.
            const QString shown = label->text();
            if (shown.endsWith(QChar(0x2026)) && label->toolTip().startsWith(shown.chopped(1)))
                need = QSize(label->fontMetrics().horizontalAdvance(shown) + 2 * (label->margin() + label->frameWidth()),
                             label->fontMetrics().height());
            const QRect area = label->contentsRect();
            const QRect text = QStyle::alignedRect(label->layoutDirection(), label->alignment(),
                                                   QSize(std::max(need.width() - 2 * label->frameWidth(), 1),
                                                         std::max(need.height() - 2 * label->frameWidth(), 1))
                                                       .boundedTo(area.size()),
                                                   area);
            if (need.width() > label->width() || need.height() > label->height() || !MenuWalkShows(label, text))
                note(label, label->text(), need);
        } else if (auto *button = qobject_cast<const QAbstractButton *>(w)) {
            if (button->text().trimmed().isEmpty())
                continue;
            const QSize need = button->sizeHint();
            // A push button's hint adds a style margin around its text; the text itself must fit.
            const int textWidth = button->fontMetrics().horizontalAdvance(button->text().remove(QLatin1Char('&')));
            const bool push = !qobject_cast<const QToolButton *>(button) && button->inherits("QPushButton");
            const int width = push ? textWidth + 4 : need.width();
            const QRect text = push ? QRect(QPoint((button->width() - width) / 2, 0), QSize(width, button->height()))
                                    : QRect(QPoint(0, 0), QSize(std::min(width, button->width()), button->height()));
            if (width > button->width() || button->fontMetrics().height() > button->height() ||
                (!push && need.height() > button->height()) || !MenuWalkShows(button, text))
                note(button, button->text(), QSize(width, need.height()));
        } else if (auto *panel = qobject_cast<const TCmPanel *>(w)) {
            const QString caption = panel->Caption();
            if (caption.trimmed().isEmpty())
                continue;
            const QStringList lines = caption.split(QLatin1Char('\n'));
            int width = 0;
            for (const QString &line : lines)
                width = std::max(width, panel->fontMetrics().horizontalAdvance(line));
            const QSize need(width + 4, panel->fontMetrics().height() * int(lines.size()));
            const QRect text = QStyle::alignedRect(panel->layoutDirection(), panel->Alignment(),
                                                   need.boundedTo(panel->contentsRect().size()), panel->contentsRect());
            if (need.width() > panel->contentsRect().width() || need.height() > panel->contentsRect().height() ||
                !MenuWalkShows(panel, text))
                note(panel, caption, need);
        } else if (auto *tabs = qobject_cast<const QTabBar *>(w)) {
            // Every tab in view, none behind the bar's scroll arrows.
            if (tabs->count() > 0 && tabs->tabRect(tabs->count() - 1).right() >= tabs->width())
                note(tabs, tabs->tabText(tabs->count() - 1), tabs->sizeHint());
        } else if (auto *box = qobject_cast<const QGroupBox *>(w)) {
            if (box->title().trimmed().isEmpty())
                continue;
            const int need = box->fontMetrics().horizontalAdvance(box->title()) + 16;
            if (need > box->width() || !MenuWalkShows(box, QRect(0, 0, std::min(need, box->width()), box->fontMetrics().height())))
                note(box, box->title(), QSize(need, box->fontMetrics().height()));
        }
    }
    return cut;
}

// The titles of the window's grids and lists that their header sections do not show whole:
// a data grid's title wraps at its spaces, so every word must fit the section's width and all
// its lines the title row's height; a list's title is one line as wide as its section, and so
// is that of a header standing over rows of its own (the upload windows' progress grids).
inline QStringList MenuWalkCutTitles(const QWidget *window)
{
    QStringList cut;
    for (const auto &[view, header] : VisibleViewsWithHeaders(window)) {
        if (!view->model())
            continue;
        const auto *grid = qobject_cast<const TCmDBGrid *>(view);
        if (!grid) {
            cut << CutHeaderTitles(header, view->objectName());
            continue;
        }
        for (int i = 0; i < header->count() && i < grid->Columns().Count(); ++i) {
            if (header->isSectionHidden(i))
                continue;
            const TCmColumn *column = grid->Columns()[i];
            const QString title = column->TitleCaption();
            if (title.trimmed().isEmpty())
                continue;
            const QFontMetrics fm(column->EffectiveFont());
            const int room = header->sectionSize(i) - 4;
            QStringList lines;
            QString line;
            for (const QString &word : title.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
                if (fm.horizontalAdvance(word) > room) {
                    lines = {word};  // a word wider than its column never shows whole
                    line.clear();
                    break;
                }
                const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
                if (!line.isEmpty() && fm.horizontalAdvance(longer) > room) {
                    lines << line;
                    line = word;
                } else {
                    line = longer;
                }
            }
            if (!line.isEmpty())
                lines << line;
            int widest = 0;
            for (const QString &l : lines)
                widest = std::max(widest, fm.horizontalAdvance(l));
            const int high = int(lines.size()) * fm.height();
            if (widest > room || high > header->height())
                cut << QStringLiteral("%1: \"%2\" %3x%4 in %5x%6")
                           .arg(view->objectName(), title.simplified())
                           .arg(widest)
                           .arg(high)
                           .arg(room)
                           .arg(header->height());
        }
    }
    for (const QHeaderView *header : window->findChildren<QHeaderView *>())
        if (header->isVisible() && header->orientation() == Qt::Horizontal &&
            !qobject_cast<const QAbstractItemView *>(header->parentWidget()))
            cut << CutHeaderTitles(header, header->objectName());
    return cut;
}

// The lists that still need a scroll at an office's 1280 × 800 screen to show every column of a
// full-length row ("window class/list"), with why. Their cells are not judged; the rest of each
// window is.
inline const QMap<QString, QString> &MenuWalkScrolledLists()
{
    static const QMap<QString, QString> lists{
        {QStringLiteral("TfrmSelImpostoRastreadorNovo/Grid"),
         QStringLiteral("the check's fifteen columns with full-length texts take some 1,800 px; the client, the tax, "
                        "its amount and the protocol's situation come first and show, the rest follows to the right")},
    };
    return lists;
}

inline bool MenuWalkScrolled(const QWidget *window, const QAbstractItemView *view)
{
    const QString name = QString::fromLatin1(window->metaObject()->className()).section(QStringLiteral("::"), -1);
    return MenuWalkScrolledLists().contains(name + QLatin1Char('/') + view->objectName());
}

// The texts of the window's lists, grids and trees (a folder tree without titles too) that their
// cells in view do not show whole.
inline QStringList MenuWalkCutCells(const QWidget *window)
{
    QStringList cut;
    for (const QAbstractItemView *view : window->findChildren<QAbstractItemView *>())
        if (view->isVisible() && view->window() == window && view->model() && !MenuWalkScrolled(window, view))
            cut << CutCellTexts(view, view->objectName());
    // Rows as high as the marks of the font's accented capitals need.
    for (const QAbstractItemView *view : window->findChildren<QAbstractItemView *>()) {
        if (!view->isVisible() || view->window() != window || !view->model() || view->model()->rowCount() == 0)
            continue;
        const QModelIndex first = view->model()->index(0, 0);
        const int high = view->visualRect(first).height();
        const int need = QFontMetrics(view->font()).boundingRect(QStringLiteral("ÃÇÚÜÉ")).height();
        if (high > 0 && high < need && !first.data(Qt::DisplayRole).toString().isEmpty())
            cut << QStringLiteral("%1: rows %2 px high, accented capitals need %3").arg(view->objectName()).arg(high).arg(need);
    }
    return cut;
}

// The edits whose text is longer than their box and that show its end rather than its start
// while the user is not in them, and the date, number and masked edits that do not show their
// text whole (a due date read as "027").
inline QStringList MenuWalkCutEdits(const QWidget *window)
{
    static const QRegularExpression figure(QStringLiteral("^[-+]?[0-9][0-9.,/:-]*$"));
    QStringList cut;
    for (const QLineEdit *edit : window->findChildren<QLineEdit *>()) {
        bool editor = false; // a list's cell editor, judged with its list
        for (const QWidget *p = edit->parentWidget(); p && !editor; p = p->parentWidget())
            editor = qobject_cast<const QAbstractItemView *>(p) != nullptr;
        if (!edit->isVisible() || edit->hasFocus() || editor || edit->text().isEmpty() ||
            edit->echoMode() != QLineEdit::Normal)
            continue;
        const QString text = edit->displayText();
        const QFontMetrics fm = edit->fontMetrics();
        // The text area: the box less its frame and the edit's own margins.
        const int room = edit->contentsRect().intersected(ShownPart(edit)).width() - edit->textMargins().left() -
                         edit->textMargins().right() - 4;
        if (fm.horizontalAdvance(text) <= room)
            continue;
        const auto *spin = qobject_cast<const QAbstractSpinBox *>(edit->parentWidget());
        const QString name = (spin ? spin->objectName() : edit->objectName());
        if (spin || !edit->inputMask().isEmpty() || figure.match(text.trimmed()).hasMatch())
            cut << QStringLiteral("edit %1 \"%2\": %3 in %4").arg(name, text).arg(fm.horizontalAdvance(text)).arg(room);
        else if (fm.horizontalAdvance(text.left(edit->cursorPosition())) > room)
            cut << QStringLiteral("edit %1 shows the end of \"%2\"").arg(name, text.simplified());
    }
    return cut;
}

// Where a text-bearing widget draws its text, in the window's coordinates; empty when it has none.
inline QRect MenuWalkTextRect(const QWidget *w, const QWidget *window)
{
    QRect local;
    if (auto *label = qobject_cast<const QLabel *>(w)) {
        if (label->text().trimmed().isEmpty() || !label->pixmap().isNull())
            return {};
        const QRect area = label->contentsRect();
        QSize need = label->sizeHint() - QSize(2 * label->frameWidth(), 2 * label->frameWidth());
        if (label->wordWrap())
            need = QSize(area.width(), label->heightForWidth(label->width()));
        local = QStyle::alignedRect(label->layoutDirection(), label->alignment(), need.boundedTo(area.size()), area);
    } else if (auto *button = qobject_cast<const QAbstractButton *>(w)) {
        if (button->text().trimmed().isEmpty())
            return {};
        local = button->rect();
        if (qobject_cast<const QCheckBox *>(button) || qobject_cast<const QRadioButton *>(button))
            local.setWidth(std::min(button->width(), button->sizeHint().width()));
    } else if (qobject_cast<const QLineEdit *>(w) || qobject_cast<const QComboBox *>(w) ||
               qobject_cast<const QAbstractSpinBox *>(w)) {
        if (qobject_cast<const QAbstractSpinBox *>(w->parentWidget()) || qobject_cast<const QComboBox *>(w->parentWidget()))
            return {}; // drawn as part of its date, number or choice box
        local = w->rect();
    } else {
        return {};
    }
    // Only what its parents let show.
    QRect shown(w->mapTo(window, local.topLeft()), local.size());
    for (const QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget())
        shown &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
    return shown;
}

// Pairs of texts of the window drawn over one another (a message over its title, a label under
// an edit).
inline QStringList MenuWalkOverlaps(const QWidget *window)
{
    struct Drawn {
        const QWidget *widget;
        QRect rect;
    };
    QList<Drawn> drawn;
    for (const QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisible() || w->window() != window || MenuWalkInsideItemView(w))
            continue;
        const QRect r = MenuWalkTextRect(w, window);
        if (r.width() > 2 && r.height() > 2)
            drawn << Drawn{w, r};
    }
    const auto text = [](const QWidget *w) {
        if (auto *l = qobject_cast<const QLabel *>(w))
            return l->text().simplified().left(40);
        if (auto *b = qobject_cast<const QAbstractButton *>(w))
            return b->text().simplified().left(40);
        return w->objectName();
    };
    QStringList found;
    for (int i = 0; i < drawn.size(); ++i)
        for (int j = i + 1; j < drawn.size(); ++j) {
            const QRect both = drawn[i].rect & drawn[j].rect;
            if (both.width() <= 2 || both.height() <= 2 || drawn[i].widget->isAncestorOf(drawn[j].widget) ||
                drawn[j].widget->isAncestorOf(drawn[i].widget))
                continue;
            found << QStringLiteral("\"%1\" over \"%2\" at %3").arg(text(drawn[i].widget), text(drawn[j].widget),
                                                                    MenuWalkRect(both));
        }
    return found;
}

// English words the window shows in its own texts (captions, labels, buttons, titles, tabs).
inline QStringList MenuWalkEnglish(const QWidget *window)
{
    static const QRegularExpression english(QStringLiteral(
        "\\b(Cancel|Close|Save|Open|Yes|File|Files|Edit|View|Help|Error|Warning|Apply|Reset|Browse|Select|Delete|"
        "Insert|Refresh|Next|Previous|Back|Finish|Name|Date|Size|Type|Search|Find|Print|Loading|Please|Wait|"
        "Settings|Password|User|Directory|Folder|Look in|Clear|Today|Month|Year|Page|Copy|Paste|Undo|Redo|Ignore|"
        "Retry|Abort|Discard|Show|Hide|Add|Remove|New|Quit|Exit|None|Unknown|the|and|of|with|from|is|not)\\b"));
    QStringList texts{window->windowTitle()};
    for (const QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisible() || w->window() != window)
            continue;
        if (auto *l = qobject_cast<const QLabel *>(w))
            texts << l->text();
        else if (auto *b = qobject_cast<const QAbstractButton *>(w))
            texts << b->text().remove(QLatin1Char('&'));
        else if (auto *g = qobject_cast<const QGroupBox *>(w))
            texts << g->title();
        else if (auto *t = qobject_cast<const QTabBar *>(w))
            for (int i = 0; i < t->count(); ++i)
                texts << t->tabText(i).remove(QLatin1Char('&'));
        else if (auto *p = qobject_cast<const TCmPanel *>(w))
            texts << p->Caption();
    }
    for (const auto &[view, header] : VisibleViewsWithHeaders(window))
        if (view->model())
            for (int i = 0; i < header->count(); ++i)
                if (!header->isSectionHidden(i))
                    texts << view->model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
    QStringList found;
    for (const QString &t : texts)
        if (const auto m = english.match(t); m.hasMatch())
            found << QStringLiteral("English \"%1\" in \"%2\"").arg(m.captured(1), t.simplified().left(60));
    return found;
}

// Buttons of the window that lie off the screen or are cut by the window or a part of it.
inline QStringList MenuWalkButtonsOffScreen(const QWidget *window, const QRect &screen)
{
    QStringList off;
    for (const QAbstractButton *b : window->findChildren<QAbstractButton *>()) {
        if (!b->isVisible() || b->window() != window || MenuWalkInsideScrolledArea(b) ||
            qobject_cast<const QTabBar *>(b->parentWidget()) || b->parentWidget()->inherits("QTabBar"))
            continue;
        QRect r(b->mapToGlobal(QPoint(0, 0)), b->size());
        for (const QWidget *p = b->parentWidget(); p; p = p->isWindow() ? nullptr : p->parentWidget())
            r &= QRect(p->mapToGlobal(QPoint(0, 0)), p->size());
        r &= screen;
        if (r.size() != b->size())
            off << QStringLiteral("button %1 \"%2\" at %3, shown %4")
                       .arg(b->objectName(), b->text().remove(QLatin1Char('&')),
                            MenuWalkRect(QRect(b->mapToGlobal(QPoint(0, 0)), b->size())), MenuWalkRect(r));
    }
    return off;
}

// The edits whose caption label stands empty beside them (a label its window was to fill from
// its data and did not), as "edit name: its label shows no text".
inline QStringList MenuWalkEmptyCaptions(const QWidget *window)
{
    QStringList empty;
    QMap<const QWidget *, const QWidget *> captions;
    for (const QLabel *label : window->findChildren<QLabel *>())
        if (label->buddy())
            captions.insert(label->buddy(), label);
    // An edit's description panel (a label too) may stand empty; its caption may not.
    QSet<const QWidget *> panels;
    for (const TCmTavinCustom *edit : window->findChildren<TCmTavinCustom *>()) {
        if (edit->CmLabel())
            captions.insert(edit, edit->CmLabel());
        if (edit->CmPanel())
            panels.insert(edit->CmPanel());
    }
    for (auto it = captions.constBegin(); it != captions.constEnd(); ++it) {
        const QWidget *w = it.key();
        if (!w->isVisible() || w->window() != window)
            continue;
        const auto *label = qobject_cast<const QLabel *>(it.value());
        if (panels.contains(label))
            continue;
        if (label && label->isVisible() && label->text().trimmed().isEmpty() && label->pixmap().isNull())
            empty << QStringLiteral("%1: its label %2 shows no text").arg(w->objectName(), label->objectName());
    }
    return empty;
}

struct MenuWalkFindings {
    QString window;
    QStringList cells; // every text the window's lists show in view
    QStringList raw;
    QStringList cut;
    QString placement;
    QStringList narrow;
    QString title;
};

inline MenuWalkFindings MenuWalkInspect(QWidget *window)
{
    MenuWalkFindings f;
    f.window = QString::fromLatin1(window->metaObject()->className()).section(QStringLiteral("::"), -1);
    f.raw = MenuWalkRawTitles(window);
    f.cut = MenuWalkCutTexts(window) + MenuWalkCutTitles(window) + MenuWalkCutCells(window) +
            MenuWalkEmptyCaptions(window);
    for (const auto &[view, header] : VisibleViewsWithHeaders(window)) {
        const QAbstractItemModel *model = view->model();
        for (int row = 0; model && row < model->rowCount(); ++row)
            for (int c = 0; c < model->columnCount(); ++c)
                if (!header->isSectionHidden(c))
                    f.cells << model->index(row, c).data(Qt::DisplayRole).toString();
    }
    f.title = CutWindowTitle(window);
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen->availableGeometry();
    f.cut << MenuWalkCutEdits(window) << MenuWalkOverlaps(window) << MenuWalkEnglish(window)
          << MenuWalkButtonsOffScreen(window, area);
    // A window larger than the screen keeps at least its title bar on it.
    const QRect frame = window->frameGeometry();
    const bool fits = frame.width() <= area.width() && frame.height() <= area.height();
    // Every column shows in the window's own size, unless the columns are wider than the screen.
    if (frame.width() < area.width())
        for (const QString &narrow : NarrowViews(window))
            if (!MenuWalkScrolledLists().contains(f.window + QLatin1Char('/') + narrow.section(QLatin1Char(':'), 0, 0)))
                f.narrow << narrow;
    if (fits ? !area.contains(frame) : !area.contains(frame.topLeft()))
        f.placement = MenuWalkRect(window->frameGeometry()) + QStringLiteral(" outside ") + MenuWalkRect(area);
    // A window another opened (the main window's strip across the top, a register) opens centred on
    // the screen, whether or not its owner is as tall as it: over a strip it would hide the menu.
    // A modal box from the toolkit places itself over its owner.
    const QWidget *owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    if (f.placement.isEmpty() && fits && owner && qobject_cast<const TForm *>(window) &&
        (frame.center() - area.center()).manhattanLength() > 2)
        f.placement = QStringLiteral("%1 (owner %2, %3 px tall) not centred on %4")
                          .arg(MenuWalkRect(frame), owner->objectName())
                          .arg(owner->frameGeometry().height())
                          .arg(MenuWalkRect(area));
    return f;
}

// The window's findings on every page of its page controls, each page chosen by clicking its tab.
inline MenuWalkFindings MenuWalkInspectPages(QWidget *window)
{
    MenuWalkFindings all = MenuWalkInspect(window);
    for (QTabWidget *pages : window->findChildren<QTabWidget *>()) {
        if (!pages->isVisible())
            continue;
        const int first = pages->currentIndex();
        for (int i = 0; i < pages->count(); ++i) {
            if (i == first || !pages->isTabEnabled(i) || !pages->isTabVisible(i))
                continue;
            QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(i).center());
            if (pages->currentIndex() != i)
                continue;
            const MenuWalkFindings page = MenuWalkInspect(window);
            const QString where = QStringLiteral(" (") + pages->tabText(i).remove(QLatin1Char('&')) + QLatin1Char(')');
            for (const QString &r : page.raw)
                if (!all.raw.contains(r))
                    all.raw << r + where;
            for (const QString &c : page.cut)
                if (!all.cut.contains(c))
                    all.cut << c + where;
        }
        if (pages->isTabEnabled(first))
            QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(first).center());
    }
    return all;
}

} // namespace tarvix::test
