#pragma once
// A register's whole life in one window session, driven as a user drives it, for every register
// the main menu opens: Novo while another record is shown, every field of the window typed or set
// by its kind (read from the widget and its field: a text at its column's declared length, a
// number at its widest, a date, a line of a fixed list, a key of a look-up, every box ticked,
// another radio button), the record's rows ticked or added, Gravar; Alterar, a text, every list,
// box and radio button and a row changed, Gravar; Excluir. After each Gravar the record and its
// rows are read back through another connection and compared with what the window held and
// showed, and the user log's new lines with what changed between the two read-backs.
//
// The driving knows nothing of a window but what its widgets say; the few fields whose values a
// window's own rules judge (a valid document number, a state) take a value from the one table of
// recipes below, and the rows a record carries come from the record-rows table beside it.

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include <QAbstractButton>
#include <QPointer>
#include <QTabBar>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QHash>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <QVariant>

#include <gtest/gtest.h>

#include "controls/buttons/cm_button.h"
#include "controls/common/field_data_link.h"
#include "controls/edits/tavin_custom.h"
#include "controls/lookup/tavin_list.h"
#include "controls/simple/cm_check_box.h"
#include "controls/simple/cm_radio_group.h"
#include "forms/nav/master_detail_form.h"
#include "forms/nav/nav_db_form.h"
#include "framework/data/cm_dataset.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/ui/orvmessage.h"
#include "platform/core/exception_message.h"
#include "platform/data/dataset.h"
#include "platform/data/fields.h"
#include "startup/support/office_menu_fixture.h"
#include "startup/support/record_rows_cases.h"
#include "support/full_length_office.h"
#include "support/typing.h"

namespace tarvix::test {

// Values a window's own rules judge, typed where the widget alone does not tell what they
// accept: "Class.FIELD" and the text typed at Novo and at Alterar (empty: the generic value).
inline const QHash<QString, QStringList> &WholeLifeRecipes()
{
    static const QHash<QString, QStringList> recipes{
        {QStringLiteral("TfrmCadCliente.CNPJ_CPF"), {QStringLiteral("98765432000198"), QString()}},
        {QStringLiteral("TfrmCadCliente.TIPOPESSOA"), {QStringLiteral("2"), QStringLiteral("2")}},
        {QStringLiteral("TfrmCadCliente.UF"), {QStringLiteral("SP"), QString()}},
        {QStringLiteral("TfrmCadCliente.EMAIL"), {QStringLiteral("fiscal.matriz@escritorio.com.br"), QString()}},
        {QStringLiteral("TfrmCadFeriado.UF"), {QStringLiteral("SP"), QString()}},
        {QStringLiteral("TfrmCadGrupoCAE.DIA_VENCIMENTO"), {QStringLiteral("31"), QStringLiteral("15")}},
        {QStringLiteral("TfrmCadGrupoISS.DIA_VENCIMENTO"), {QStringLiteral("31"), QStringLiteral("15")}},
    };
    return recipes;
}

// One field of the window as the driving sees it: the widget a user types into or sets, and the
// field it writes (none for a radio group the window maps itself).
struct WholeLifeControl {
    QWidget *widget = nullptr;
    TField *field = nullptr;
};

inline QString WholeLifeClassOf(const QObject *o)
{
    return QString::fromLatin1(o->metaObject()->className()).section(QStringLiteral("::"), -1);
}

// What a widget shows, as one text: an edit's text, a memo's, a box's tick, a group's button.
inline QString WholeLifeShown(const QWidget *w)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(w))
        return line->displayText();
    if (const auto *memo = qobject_cast<const QPlainTextEdit *>(w))
        return memo->toPlainText();
    if (const auto *box = qobject_cast<const QCheckBox *>(w))
        return box->isChecked() ? QStringLiteral("[x]") : QStringLiteral("[ ]");
    if (const auto *group = qobject_cast<const TCmRadioGroup *>(w))
        return QStringLiteral("(%1)").arg(group->ItemIndex());
    return {};
}

// A value of field `f` as one comparable text, whatever side it comes from (the data set or a
// read-back), by the field's type.
inline QString WholeLifeValue(TFieldType type, const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftLargeint:
        return QString::number(v.toLongLong());
    case ftFloat:
    case ftCurrency:
    case ftBCD:
        return QString::number(v.toDouble(), 'f', 4);
    case ftDate:
        return v.toDate().toString(Qt::ISODate);
    case ftDateTime:
        return v.toDateTime().toString(Qt::ISODate);
    default: {
        QString s = v.toString();
        while (s.endsWith(QLatin1Char(' ')))
            s.chop(1);
        return s;
    }
    }
}
inline QString WholeLifeValue(const TField *f, const QVariant &v) { return WholeLifeValue(f->DataType(), v); }

// A tickable line of a register's lists as the log must name it: its tick, the titles over
// its list's columns, and, column by column, its text under those of the lines above it.
struct WholeLifeTick {
    bool ticked = false;
    QStringList titles;
    QList<QStringList> texts;
};

// Each tick given or taken off between `before` and `atGravar` must have its own line among
// `lines` ("Marcado em"/"Desmarcado em" the title over one of its list's columns, with the line's
// texts in that column and those above it); a tick line for nothing changed is a finding too.
inline QStringList WholeLifeTickFindings(const QHash<QString, WholeLifeTick> &before,
                                         const QHash<QString, WholeLifeTick> &atGravar, const QStringList &lines)
{
    const auto names = [](const QString &line, const WholeLifeTick &tick) {
        for (int c = 0; c < tick.titles.size() && c < tick.texts.size(); ++c) {
            if (tick.titles[c].isEmpty() || !line.contains(QLatin1Char('"') + tick.titles[c] + QStringLiteral("\": ")))
                continue;
            if (std::all_of(tick.texts[c].begin(), tick.texts[c].end(),
                            [&](const QString &text) { return !text.isEmpty() && line.contains(text); }))
                return true;
        }
        return false;
    };
    QStringList tickLines;
    for (const QString &line : lines)
        if (line.startsWith(QLatin1String("Marcado em ")) || line.startsWith(QLatin1String("Desmarcado em ")))
            tickLines << line;
    QList<bool> used(tickLines.size(), false);
    QStringList findings;
    QStringList keys = atGravar.keys();
    keys.sort();
    for (const QString &key : keys) {
        const WholeLifeTick &tick = atGravar[key];
        if (before.value(key).ticked == tick.ticked)
            continue;
        const QString head = tick.ticked ? QStringLiteral("Marcado em ") : QStringLiteral("Desmarcado em ");
        bool found = false;
        for (int i = 0; i < tickLines.size() && !found; ++i)
            if (!used[i] && tickLines[i].startsWith(head) && names(tickLines[i], tick))
                used[i] = found = true;
        if (!found)
            findings << QStringLiteral("the tick %1 \"%2\" is not in the log")
                            .arg(tick.ticked ? QStringLiteral("given to") : QStringLiteral("taken off"), key);
    }
    for (int i = 0; i < tickLines.size(); ++i)
        if (!used[i])
            findings << QStringLiteral("the log names a tick nobody changed: ") + tickLines[i].left(200);
    return findings;
}

// The other connection: a query of rows and a run of statements, on the office's database.
struct WholeLifeDatabase {
    std::function<QList<QVariantList>(const QString &)> query;
    std::function<void(const QStringList &)> exec;
};

class WholeLifeDriver {
public:
    WholeLifeDriver(TClsNavDBForm *form, WholeLifeDatabase db) : form_(form), db_(std::move(db))
    {
        name_ = WholeLifeClassOf(form);
        ds_ = qobject_cast<TCmDataSet *>(form->ActiveDataSet());
        if (ds_) {
            // The table the window writes: the one its change or deletion names, else its data set's.
            static const QRegularExpression written(QStringLiteral("^\\s*(?:update|delete\\s+from)\\s+(\\w+)"),
                                                    QRegularExpression::CaseInsensitiveOption);
            for (const QString &sql : {ds_->ModifySQL(), ds_->DeleteSQL()})
                if (table_.isEmpty())
                    table_ = written.match(sql).captured(1).toUpper();
            if (table_.isEmpty())
                table_ = ds_->TableName().toUpper();
        }
        const QRegularExpression plain(QStringLiteral("^[A-Z_][A-Z0-9_$]*$"));
        if (!plain.match(table_).hasMatch())
            table_.clear();
        if (!table_.isEmpty()) {
            for (const QVariantList &row :
                 db_.query(QStringLiteral("select trim(RDB$FIELD_NAME) from RDB$RELATION_FIELDS where RDB$RELATION_NAME = '%1'")
                               .arg(table_)))
                columns_ << row.value(0).toString();
            const QList<QVariantList> key = db_.query(
                QStringLiteral("select trim(S.RDB$FIELD_NAME) from RDB$RELATION_CONSTRAINTS C join RDB$INDEX_SEGMENTS S on "
                               "S.RDB$INDEX_NAME = C.RDB$INDEX_NAME where C.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' and "
                               "C.RDB$RELATION_NAME = '%1'")
                    .arg(table_));
            if (key.size() == 1)
                key_ = key[0].value(0).toString();
        }
        // The record's stored columns, kept so the record is read back after its window closed.
        if (ds_)
            for (TField *f : ds_->Fields())
                if (!f->Calculated() && !f->Lookup() && columns_.contains(f->FieldName().toUpper()))
                    read_.append({f->FieldName().toUpper(), f->DataType()});
        const auto found = RecordRowsWindows().find(name_);
        if (found != RecordRowsWindows().end())
            rows_ = &found->second;
    }

    const QString &Name() const { return name_; }
    TCmDataSet *DataSet() const { return ds_; }
    // Whether the window's record can be read back: its table and single-column key are known.
    bool Judgeable() const { return ds_ && !key_.isEmpty() && ds_->FindField(key_) && columns_.contains(key_); }
    const RecordRowsWindow *Rows() const { return rows_; }

    // The window's fields that take typing now, page by page (every page of the window turned to
    // by a click on its tab, so a field of another page is typed too).
    QList<WholeLifeControl> Fields()
    {
        QList<WholeLifeControl> found;
        for (QWidget *w : form_->findChildren<QWidget *>()) {
            if (w->window() != form_ || !w->isEnabled())
                continue;
            TCmFieldDataLink *link = DataLinkOf(w);
            // A box or a group the window maps to its record itself: one the record's editing
            // turned on (a filter of the list is on while browsing too).
            const bool editingOnly = !enabledWhileBrowsing_.contains(w);
            if (auto *group = qobject_cast<TCmRadioGroup *>(w)) {
                if (group->Items().size() > 1 && editingOnly)
                    found << WholeLifeControl{w, nullptr};
                continue;
            }
            if (qobject_cast<QCheckBox *>(w) && !link && editingOnly && w->isVisible()) {
                found << WholeLifeControl{w, nullptr};
                continue;
            }
            if (!link || !link->Field() || link->Field()->DataSet() != ds_ || link->Field()->Calculated())
                continue;
            if (auto *edit = qobject_cast<TCmTavinCustom *>(w); edit && (edit->ReadOnly() || edit->isReadOnly()))
                continue;
            if (auto *memo = qobject_cast<QPlainTextEdit *>(w); memo && memo->isReadOnly())
                continue;
            if (!qobject_cast<QLineEdit *>(w) && !qobject_cast<QPlainTextEdit *>(w) && !qobject_cast<QCheckBox *>(w))
                continue;
            found << WholeLifeControl{w, link->Field()};
        }
        return found;
    }

    // Notes what is on while the window browses, before Novo or Alterar.
    void NoteBrowsing()
    {
        enabledWhileBrowsing_.clear();
        for (QWidget *w : form_->findChildren<QWidget *>())
            if (w->isEnabled())
                enabledWhileBrowsing_ << w;
    }

    // Brings the page holding `w` to the front by a click on its tab, as the user does.
    void ShowPageOf(QWidget *w)
    {
        for (QWidget *p = w->parentWidget(); p && p != form_; p = p->parentWidget()) {
            auto *tabs = qobject_cast<QTabWidget *>(p->parentWidget() ? p->parentWidget()->parentWidget() : nullptr);
            if (!tabs)
                continue;
            const int index = tabs->indexOf(p);
            if (index < 0 || tabs->currentIndex() == index)
                continue;
            QTabBar *bar = tabs->tabBar();
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        }
    }

    // Types or sets one field as the user does; `round` 1 at Novo, 2 at Alterar. Returns false
    // when the field is left as it is.
    bool Set(const WholeLifeControl &c, int round)
    {
        QWidget *w = c.widget;
        ShowPageOf(w);
        if (!w->isVisible() || !w->isEnabled())
            return false;
        QApplication::setActiveWindow(form_);
        if (auto *group = qobject_cast<TCmRadioGroup *>(w)) {
            const int next = (group->ItemIndex() + 1) % group->Items().size();
            if (QRadioButton *b = group->Button(next); b && b->isEnabled()) {
                QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(4, b->height() / 2));
                return true;
            }
            return false;
        }
        if (auto *box = qobject_cast<QCheckBox *>(w)) {
            // Novo ticks every box; Alterar turns each the other way.
            if (round == 1 && box->isChecked())
                return false;
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
            return true;
        }
        const QString text = ValueFor(c, round);
        if (text.isNull())
            return false;
        QTest::mouseClick(w, Qt::LeftButton);
        if (auto *memo = qobject_cast<QPlainTextEdit *>(w)) {
            QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
            const QStringList lines = text.split(QLatin1Char('\n'));
            for (int i = 0; i < lines.size(); ++i) {
                if (i)
                    QTest::keyClick(memo, Qt::Key_Return);
                TypeText(memo, lines[i]);
            }
        } else {
            auto *line = static_cast<QLineEdit *>(w);
            line->selectAll();
            TypeText(line, text);
        }
        QTest::keyClick(w, Qt::Key_Tab);
        return true;
    }

    // Novo: every field; Alterar: the first text field, every list, box and radio button. A field
    // a choice turns on (a person's kind turning on the document) is typed after it.
    QStringList TypeRecord(int round)
    {
        QStringList set;
        QSet<QWidget *> tried, atStart;
        for (const WholeLifeControl &c : Fields())
            if (!c.widget->isHidden())
                atStart << c.widget;
        bool textChanged = false;
        for (bool more = true; more;) {
            more = false;
            for (const WholeLifeControl &c : Fields()) {
                if (tried.contains(c.widget))
                    continue;
                tried << c.widget;
                const bool choice = !qobject_cast<QLineEdit *>(c.widget) && !qobject_cast<QPlainTextEdit *>(c.widget);
                auto *edit = qobject_cast<TCmTavinCustom *>(c.widget);
                const bool list = edit && edit->EditKind() != ekEdit;
                const bool plainText = !choice && !list && c.field && c.field->DataType() == ftString &&
                                       (!edit || edit->EditMask().isEmpty());
                if (round == 2 && !choice && !list && (!plainText || textChanged) && atStart.contains(c.widget))
                    continue;
                if (Set(c, round)) {
                    set << (c.field ? c.field->FieldName() : c.widget->objectName());
                    if (round == 2 && plainText)
                        textChanged = true;
                    more = true;
                    break; // what it turned on or off is read again
                }
            }
        }
        return set;
    }

    // What the window shows of its fields, by widget.
    QHash<QWidget *, QString> Shown()
    {
        // A field the window hides shows nothing; a document shown with or without its dots and
        // dashes shows the same digits.
        static const QRegularExpression punctuation(QStringLiteral("[./-]"));
        QHash<QWidget *, QString> shown;
        for (const WholeLifeControl &c : Fields())
            if (!c.widget->isHidden())
                shown.insert(c.widget, WholeLifeShown(c.widget).remove(punctuation));
        return shown;
    }

    // The record's columns as the data set holds them, by column (the key's included).
    // Only the columns the user sees in a field of the window (a secret is stored enciphered).
    QHash<QString, QString> Held()
    {
        QSet<TField *> seen;
        for (const WholeLifeControl &c : Fields())
            if (auto *line = qobject_cast<QLineEdit *>(c.widget); c.field && c.widget->isVisible() &&
                                                               (!line || line->echoMode() == QLineEdit::Normal))
                seen << c.field;
        QHash<QString, QString> held;
        for (TField *f : ds_->Fields())
            if ((seen.contains(f) || f->FieldName().toUpper() == key_) && columns_.contains(f->FieldName().toUpper()))
                held.insert(f->FieldName().toUpper(), WholeLifeValue(f, f->Value()));
        return held;
    }

    // The record `key` as stored, read through the other connection, by column; empty when it is
    // not stored.
    QHash<QString, QString> Stored(const QString &key) const
    {
        QStringList names;
        for (const auto &[name, type] : read_)
            names << name;
        bool number = false;
        key.toLongLong(&number);
        if (!number || names.isEmpty())
            return {};
        const QList<QVariantList> rows =
            db_.query(QStringLiteral("select %1 from %2 where %3 = %4").arg(names.join(QStringLiteral(", ")), table_, key_, key));
        QHash<QString, QString> stored;
        if (rows.size() != 1)
            return stored;
        for (int i = 0; i < read_.size(); ++i)
            stored.insert(read_[i].first, WholeLifeValue(read_[i].second, rows[0].value(i)));
        return stored;
    }
    int StoredCount() const
    {
        return db_.query(QStringLiteral("select count(*) from %1").arg(table_)).value(0).value(0).toInt();
    }

    QString Key() const { return ds_->FieldByName(key_)->AsString(); }
    // The number the user log names the record by: its stored ID where the table has one.
    QString LogKey(const QHash<QString, QString> &stored) const
    {
        return stored.contains(QStringLiteral("ID")) ? stored.value(QStringLiteral("ID")) : stored.value(key_);
    }
    QString KeyName() const { return key_; }

    // The visible columns whose values differ between `before` and `after` (a new record: every
    // visible column stored with a value).
    QSet<QString> Changed(const QHash<QString, QString> &before, const QHash<QString, QString> &after) const
    {
        QSet<QString> changed;
        for (TField *f : ds_->Fields()) {
            const QString column = f->FieldName().toUpper();
            if (f->Visible() && after.contains(column) && before.value(column) != after.value(column))
                changed << column;
        }
        return changed;
    }

    // The columns a log line names, by label or by name: "|Label:" of an insertion, "\"Label\": "
    // of a change.
    QSet<QString> Named(const QString &line) const
    {
        QSet<QString> named;
        for (TField *f : ds_->Fields()) {
            if (!columns_.contains(f->FieldName().toUpper()))
                continue;
            for (const QString &label : {f->DisplayLabel(), f->FieldName()})
                if (line.contains(QLatin1Char('|') + label + QLatin1Char(':')) ||
                    line.contains(QLatin1Char('"') + label + QStringLiteral("\": ")))
                    named << f->FieldName().toUpper();
        }
        return named;
    }

    // The fields a log line names that the table does not store (a calculated field, a looked-up
    // text): each label named more often than stored columns carry it.
    QStringList Unstored(const QString &line) const
    {
        QHash<QString, int> storedLabels;
        QStringList labels;
        for (TField *f : ds_->Fields()) {
            if (!f->Visible())
                continue;
            if (!labels.contains(f->DisplayLabel()))
                labels << f->DisplayLabel();
            if (!f->Calculated() && !f->Lookup() && columns_.contains(f->FieldName().toUpper()))
                ++storedLabels[f->DisplayLabel()];
        }
        QStringList unstored;
        for (const QString &label : labels)
            if (line.count(QLatin1Char('|') + label + QLatin1Char(':')) +
                    line.count(QLatin1Char('"') + label + QStringLiteral("\": ")) >
                storedLabels.value(label))
                unstored << label;
        return unstored;
    }

    // The log lines written after line `after` for this window's record `key`.
    QStringList LogLines(qint64 after, const QString &key) const
    {
        QStringList lines;
        for (const QVariantList &row : db_.query(
                 QStringLiteral("select LOG from USUARIO_LOG where ID > %1 and TABLEID = %2 and FORMNAME = '%3' order by ID")
                     .arg(after)
                     .arg(key.toLongLong())
                     .arg(form_->Name())))
            lines << row.value(0).toString();
        return lines;
    }
    qint64 LastLogLine() const
    {
        return db_.query(QStringLiteral("select coalesce(max(ID), 0) from USUARIO_LOG")).value(0).value(0).toLongLong();
    }
    int LogLinesSince(qint64 after) const
    {
        return db_.query(QStringLiteral("select count(*) from USUARIO_LOG where ID > %1").arg(after)).value(0).value(0).toInt();
    }

    QStringList StoredRows(const QString &key) const
    {
        return rows_ ? StoredRecordRows(*rows_, key.toLongLong(), db_.query) : QStringList();
    }
    QStringList ShownRows() const { return rows_ ? SortedRows(rows_->shown(form_)) : QStringList(); }

    // The tickable lines without lines under them of every list of a window whose record's rows
    // are its ticks, by list and texts.
    QHash<QString, WholeLifeTick> Ticks() const
    {
        QHash<QString, WholeLifeTick> ticks;
        if (!rows_ || !rows_->ticked)
            return ticks;
        for (QTreeWidget *list : form_->findChildren<QTreeWidget *>()) {
            if (!list->isVisible())
                continue;
            QStringList titles;
            for (int c = 0; c < list->columnCount(); ++c)
                titles << list->headerItem()->text(c).trimmed();
            const std::function<void(QTreeWidgetItem *)> walk = [&](QTreeWidgetItem *item) {
                if (item->childCount() == 0 && (item->flags() & Qt::ItemIsUserCheckable)) {
                    WholeLifeTick tick{item->checkState(0) == Qt::Checked, titles, {}};
                    QStringList key{list->objectName()};
                    for (int c = 0; c < titles.size(); ++c) {
                        QStringList texts;
                        for (QTreeWidgetItem *i = item; i; i = i->parent())
                            texts.prepend(i->text(c).trimmed());
                        tick.texts << texts;
                        key << texts.join(QStringLiteral(" > "));
                    }
                    ticks.insert(key.join(QStringLiteral(" | ")), tick);
                }
                for (int i = 0; i < item->childCount(); ++i)
                    walk(item->child(i));
            };
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                walk(list->topLevelItem(i));
        }
        return ticks;
    }

private:
    // The text a field takes: its recipe, else by its kind. A null text: left as it is.
    QString ValueFor(const WholeLifeControl &c, int round) const
    {
        TField *f = c.field;
        const QStringList recipe = WholeLifeRecipes().value(name_ + QLatin1Char('.') + f->FieldName().toUpper());
        if (recipe.size() >= round && !recipe[round - 1].isEmpty())
            return recipe[round - 1];
        auto *edit = qobject_cast<TCmTavinCustom *>(c.widget);
        if (edit && edit->EditKind() == ekList && edit->TavinList()) {
            const QStringList &items = edit->TavinList()->Items;
            if (items.isEmpty())
                return {};
            const int now = edit->TavinList()->IndexOfValue(edit->Text().trimmed());
            return edit->TavinList()->ValuePart(items[(now + 1) % items.size()]).trimmed();
        }
        if (edit && edit->EditKind() == ekLookup && edit->LookUpDataSet()) {
            TDataSet *look = edit->LookUpDataSet();
            const QString result = edit->LookUpResultField().isEmpty() ? edit->LookUpKeyField() : edit->LookUpResultField();
            if (!look->Active() || !look->FindField(result))
                return {};
            QStringList keys;
            for (look->First(); !look->Eof() && keys.size() < 3; look->Next())
                if (const QString k = look->FieldByName(result)->AsString(); !k.isEmpty() && k != edit->Text().trimmed())
                    keys << k;
            return keys.isEmpty() ? QString() : keys.value(round - 1, keys.first());
        }
        if (f->DataType() == ftDate || f->DataType() == ftDateTime) {
            // As many digits as the field's mask holds: a day and month, a month and year, or all.
            const QString day = round == 1 ? QStringLiteral("28") : QStringLiteral("15");
            const QString month = round == 1 ? QStringLiteral("02") : QStringLiteral("06");
            const QString year = round == 1 ? QStringLiteral("2031") : QStringLiteral("2032");
            int digits = 0;
            if (edit && edit->Mask().IsMasked())
                for (int i = 0; i < edit->Mask().Length(); ++i)
                    digits += !edit->Mask().IsLiteral(i);
            return digits == 4 ? day + month : digits == 6 ? month + year : day + month + year;
        }
        if (edit && !edit->EditMask().isEmpty()) {
            QString digits;
            for (int i = 0; i < edit->Mask().Length(); ++i)
                if (!edit->Mask().IsLiteral(i))
                    digits += QChar(u'0' + (i + round) % 10);
            return digits;
        }
        switch (f->DataType()) {
        case ftSmallint:
            return WidestDigits(4, round);
        case ftInteger:
            return WidestDigits(9, round);
        case ftLargeint:
            return WidestDigits(15, round);
        case ftFloat:
        case ftCurrency:
        case ftBCD:
            return WidestDigits(7, round) + QStringLiteral(",9") + QString::number(round);
        case ftDate:
        case ftDateTime:
            return round == 1 ? QStringLiteral("28022031") : QStringLiteral("15062032");
        default:
            break;
        }
        if (f->IsBlob() || qobject_cast<QPlainTextEdit *>(c.widget))
            return FullLengthText(QStringLiteral("Observação número %1 do registro, com acentuação ÁÉÍÓÚ ÇÃÕ ").arg(round), 300) +
                   QStringLiteral("\nSegunda linha da observação %1").arg(round);
        const int length = f->Size() > 0 ? f->Size() : 40;
        // The two rounds differ from the first letter, so a short column changes too.
        return FullLengthText(round == 1 ? QStringLiteral("Descrição inicial digitada ÁÉÍÓÚÇÃÕ ")
                                         : QStringLiteral("Texto alterado depois ÂÊÔÀÜ "),
                              length);
    }

    TClsNavDBForm *form_;
    WholeLifeDatabase db_;
    QString name_;
    TCmDataSet *ds_ = nullptr;
    QString table_, key_;
    QStringList columns_;
    const RecordRowsWindow *rows_ = nullptr;
    QSet<QWidget *> enabledWhileBrowsing_;
    QList<std::pair<QString, TFieldType>> read_;
};

// What the windows said while a life was driven: every box and modal window (the witness) and
// every error the program's error window would show.
class WholeLifeWitness {
public:
    WholeLifeWitness()
    {
        previous_ = ClsDBDataModule->OnError;
        ClsDBDataModule->OnError = [this](const std::exception &error, const auto &) {
            errors_ << QStringLiteral("erro \"") + ExceptionMessage(error) + QLatin1Char('"');
        };
    }
    ~WholeLifeWitness()
    {
        if (ClsDBDataModule)
            ClsDBDataModule->OnError = previous_;
    }
    WholeLifeWitness(const WholeLifeWitness &) = delete;
    WholeLifeWitness &operator=(const WholeLifeWitness &) = delete;

    QString Take()
    {
        QStringList all = std::exchange(errors_, {});
        if (const std::string boxes = boxes_.Take(); !boxes.empty())
            all.prepend(QString::fromStdString(boxes));
        return all.join(QLatin1Char('\n'));
    }

private:
    RecordRowsWitness boxes_;
    QStringList errors_;
    decltype(TClsDBDataModule::OnError) previous_;
};

// Every register the main menu opens, once each, handed to `live` with the record of the
// full-length office's client shown (a client's register: the client chosen by its code in the
// selector, as the user does), then closed if still open.
inline QStringList WalkRegisters(TfrmMainMenu *menu, WholeLifeWitness &witness,
                                 const std::function<void(TClsNavDBForm *)> &live)
{
    QStringList walked;
    for (const auto &[path, item] : MainMenuItems(menu)) {
        if (OpensNoWindow(path) || !item->isEnabled())
            continue;
        ShowMenusAbove(item);
        item->trigger();
        QCoreApplication::processEvents();
        QPointer<TForm> opened = menu->CurrentChild();
        auto *form = qobject_cast<TClsNavDBForm *>(opened.data());
        const QString name = opened ? WholeLifeClassOf(opened) : QString();
        if (!form || !form->isVisible() || walked.contains(name) || !form->bbtModify->isVisible()) {
            if (opened && opened->isVisible())
                opened->Close();
            QCoreApplication::processEvents();
            witness.Take();
            continue;
        }
        SCOPED_TRACE(name.toStdString());
        walked << name;
        form->WaitForLoader();
        witness.Take();
        if (auto *md = qobject_cast<TClsNavMasterDetailForm *>(form)) {
            TDataSet *master = md->MasterDataSet();
            if (master && master->Locate(QStringLiteral("ID"), FullLengthOffice::kClient, 0)) {
                ChooseShownMaster(md);
                QCoreApplication::processEvents();
            }
        }
        live(form);
        if (opened && form->ActiveDataSet() && (form->ActiveDataSet()->State() == dsInsert || form->ActiveDataSet()->State() == dsEdit)) {
            // Left editing by a finding: cancelled, so the window closes and the next one opens.
            const MessageBoxResponder previous =
                SetMessageBoxResponder([](const MessageBoxRequest &) { return int(BoxResult::Yes); });
            ClickOn(form->bbtCancel);
            SetMessageBoxResponder(previous);
        }
        if (opened && opened->isVisible())
            opened->Close();
        QCoreApplication::processEvents();
        witness.Take();
    }
    return walked;
}

// The stored record against what the window held at Gravar (the key left out where the window
// did not know it before), and what the window shows against what it showed; one line each.
inline QStringList WholeLifeMismatches(const QHash<QString, QString> &held, const QHash<QString, QString> &stored,
                                       const QHash<QWidget *, QString> &shownAtGravar,
                                       const QHash<QWidget *, QString> &shownAfter, const QString &key)
{
    QStringList found;
    if (stored.isEmpty())
        return {QStringLiteral("no record stored under the number the window shows")};
    for (auto it = held.begin(); it != held.end(); ++it)
        if (!(it.key() == key && it.value().isEmpty()) && stored.value(it.key()) != it.value())
            found << QStringLiteral("%1 stored \"%2\", the window held \"%3\"").arg(it.key(), stored.value(it.key()), it.value());
    for (auto it = shownAtGravar.begin(); it != shownAtGravar.end(); ++it)
        if (shownAfter.contains(it.key()) && shownAfter.value(it.key()) != it.value())
            found << QStringLiteral("%1 showed \"%2\" at Gravar and \"%3\" after").arg(it.key()->objectName(), it.value(),
                                                                                         shownAfter.value(it.key()));
    found.sort();
    return found;
}

// One register's life, judged: each finding is a line "step: what", empty when the window did
// what its user saw. `refuse(true)` makes the database refuse the user log's rows, `refuse(false)`
// lifts that.
class WholeLife {
public:
    WholeLife(TClsNavDBForm *form, WholeLifeDatabase db, WholeLifeWitness &witness)
        : form_(form), d_(form, db), witness_(witness)
    {
    }
    WholeLifeDriver &Driver() { return d_; }

    // Novo while another record with its rows is shown, every field and row, Gravar; Alterar, a
    // field and a row changed, Gravar; Excluir.
    QStringList Live()
    {
        if (!form_->bbtNew->isVisible() || !form_->bbtNew->isEnabled()) {
            // A register that only changes its records: Alterar, Gravar.
            if (const RecordRowsWindow *c = d_.Rows(); c && c->record > 0) {
                ShowRecordWithRows(form_, c->record);
                if (::testing::Test::HasFatalFailure())
                    return findings_;
            }
            const QHash<QString, QString> stored = d_.Stored(d_.Key());
            if (StartAlterar())
                Save("Gravar after Alterar", stored);
            return findings_;
        }
        if (!StartNovo())
            return findings_;
        const QHash<QString, QString> none;
        if (!Save("Gravar after Novo", none))
            return findings_;
        const QString id = d_.Key();
        QHash<QString, QString> stored = d_.Stored(id);
        if (!StartAlterar())
            return findings_;
        if (!Save("Gravar after Alterar", stored))
            return findings_;
        Excluir(id);
        return findings_;
    }

    // The same life with the log's rows refused: Gravar twice, Cancelar ("Não"), each leaving
    // nothing stored and the window editing as typed; the refusal lifted, Gravar stores with its
    // line. Then Alterar the same way; then Alterar, Gravar refused, the window closed.
    QStringList LiveRefused(const std::function<void(bool)> &refuse)
    {
        QString id;
        QHash<QString, QString> stored;
        if (!form_->bbtNew->isVisible() || !form_->bbtNew->isEnabled()) {
            // A register that only changes its records: the Alterar half.
            if (const RecordRowsWindow *c = d_.Rows(); c && c->record > 0) {
                ShowRecordWithRows(form_, c->record);
                if (::testing::Test::HasFatalFailure())
                    return findings_;
            }
            id = d_.Key();
            stored = d_.Stored(id);
        } else {
            const int before = d_.StoredCount();
            if (!StartNovo())
                return findings_;
            const QHash<QString, QString> none;
            Refused("Novo", refuse, [&] {
                if (d_.StoredCount() != before)
                    Note("Novo, log refused",
                         QStringLiteral("a record was stored (%1 rows, %2 before)").arg(d_.StoredCount()).arg(before));
            });
            if (!Save("Gravar after Novo, log allowed", none))
                return findings_;
            id = d_.Key();
            stored = d_.Stored(id);
        }
        if (!StartAlterar())
            return findings_;
        Refused("Alterar", refuse, [&] {
            if (d_.Stored(id) != stored)
                Note("Alterar, log refused", QStringLiteral("the change was stored"));
        });
        if (!Save("Gravar after Alterar, log allowed", stored))
            return findings_;
        stored = d_.Stored(id);
        const QStringList rows = d_.StoredRows(id);

        // Alterar, Gravar refused, the window closed by Sair.
        if (!StartAlterar(1))
            return findings_;
        const qint64 last = d_.LastLogLine();
        refuse(true);
        ClickOn(form_->bbtOk);
        witness_.Take();
        if (form_->bbtClose && form_->bbtClose->isVisible())
            ClickOn(form_->bbtClose);
        else
            form_->Close();
        QCoreApplication::processEvents();
        refuse(false);
        witness_.Take();
        if (d_.Stored(id) != stored || d_.StoredRows(id) != rows)
            Note("Sair after a refused Gravar", QStringLiteral("the change was stored"));
        if (d_.LogLinesSince(last) != 0)
            Note("Sair after a refused Gravar", QStringLiteral("%1 log lines written").arg(d_.LogLinesSince(last)));
        return findings_;
    }

private:
    void Note(const char *step, const QString &what) { findings_ << QLatin1String(step) + QStringLiteral(": ") + what; }
    void NoteShown(const char *step)
    {
        if (const QString said = witness_.Take(); !said.isEmpty())
            Note(step, QStringLiteral("showed ") + said);
    }

    bool StartNovo()
    {
        TCmDataSet *ds = d_.DataSet();
        if (const RecordRowsWindow *c = d_.Rows(); c && c->record == 0) {
            ShowRecordWithRows(form_, kRecordRowsShown);
            if (::testing::Test::HasFatalFailure())
                return false;
        }
        if (!ds->Active() || ds->IsEmpty()) {
            Note("before Novo", QStringLiteral("the window shows no record"));
            return false;
        }
        otherKey_ = d_.Key();
        otherStored_ = d_.Stored(otherKey_);
        otherRows_ = d_.StoredRows(otherKey_);
        if (!form_->bbtNew->isVisible() || !form_->bbtNew->isEnabled()) {
            Note("Novo", QStringLiteral("the button is off"));
            return false;
        }
        d_.NoteBrowsing();
        ticksBefore_.clear(); // the new record has no ticks stored
        ClickOn(form_->bbtNew);
        NoteShown("Novo");
        if (ds->State() != dsInsert) {
            Note("Novo", QStringLiteral("not inserting"));
            return false;
        }
        d_.TypeRecord(1);
        if (const RecordRowsWindow *c = d_.Rows()) {
            c->type(form_, 1);
            if (QWidget *focus = QApplication::focusWidget())
                QTest::keyClick(focus, Qt::Key_Tab); // the recipe's last field left, as the user leaves it
            TickLines(form_, TickMode::All);
        }
        NoteShown("typing the new record");
        return true;
    }

    bool StartAlterar(int round = 2)
    {
        TCmDataSet *ds = d_.DataSet();
        d_.NoteBrowsing();
        ticksBefore_ = d_.Ticks();
        ClickOn(form_->bbtModify);
        NoteShown("Alterar");
        if (ds->State() != dsEdit) {
            Note("Alterar", QStringLiteral("not editing"));
            return false;
        }
        d_.TypeRecord(round);
        if (const RecordRowsWindow *c = d_.Rows()) {
            if (c->record > 0)
                c->type(form_, round); // a window that only changes its record: its rows as the table types them
            else if (c->change)
                c->change(form_);
            else
                TickLines(form_, TickMode::Mix);
        }
        NoteShown("changing the record");
        return true;
    }

    // Gravar, then the record and its rows read back against what the window held and showed,
    // the other record untouched, and the one log line naming exactly the columns that changed
    // from `before` (a new record: every column stored with a value).
    bool Save(const char *step, const QHash<QString, QString> &before)
    {
        TCmDataSet *ds = d_.DataSet();
        const QHash<QString, QString> held = d_.Held();
        const QHash<QWidget *, QString> shown = d_.Shown();
        const QStringList rows = d_.ShownRows();
        const QHash<QString, WholeLifeTick> ticks = d_.Ticks();
        const qint64 last = d_.LastLogLine();
        ClickOn(form_->bbtOk);
        NoteShown(step);
        if (ds->State() != dsBrowse) {
            Note(step, QStringLiteral("still editing"));
            return false;
        }
        const QString id = d_.Key();
        const QHash<QString, QString> stored = d_.Stored(id);
        for (const QString &m : WholeLifeMismatches(held, stored, shown, d_.Shown(), d_.KeyName()))
            Note(step, m);
        if (d_.StoredRows(id) != rows)
            Note(step, QStringLiteral("rows stored [%1], shown [%2]").arg(d_.StoredRows(id).join(QLatin1Char(' ')),
                                                                          rows.join(QLatin1Char(' '))));
        if (!otherKey_.isEmpty() && otherKey_ != id &&
            (d_.Stored(otherKey_) != otherStored_ || d_.StoredRows(otherKey_) != otherRows_))
            Note(step, QStringLiteral("the record shown before Novo changed"));
        // The record's own line; a row's own lines beside it ("Local: … adicionado.", a check-list
        // item's) are the rows'.
        QStringList lines = d_.LogLines(last, d_.LogKey(stored));
        for (const QString &finding : WholeLifeTickFindings(ticksBefore_, ticks, lines))
            Note(step, finding);
        lines.erase(std::remove_if(lines.begin(), lines.end(),
                                   [](const QString &line) {
                                       return !line.startsWith(QLatin1String("Registro Inserido")) &&
                                              !line.startsWith(QLatin1String("Modificado:"));
                                   }),
                    lines.end());
        if (lines.size() != 1) {
            QStringList starts;
            for (const QString &line : lines)
                starts << line.left(120);
            Note(step, QStringLiteral("%1 log lines under the record's number %2 (%3 lines in all): %4")
                           .arg(lines.size())
                           .arg(d_.LogKey(stored))
                           .arg(d_.LogLinesSince(last))
                           .arg(starts.join(QStringLiteral(" | "))));
        } else if (!stored.isEmpty()) {
            // The record's number is judged by the line's TABLEID above: a number the table's trigger
            // gives is not known when the line's text is made.
            QSet<QString> namedSet = d_.Named(lines[0]), changedSet = d_.Changed(before, stored);
            namedSet.remove(QStringLiteral("ID"));
            changedSet.remove(QStringLiteral("ID"));
            QStringList named = namedSet.values(), changed = changedSet.values();
            named.sort();
            changed.sort();
            if (named != changed)
                Note(step, QStringLiteral("the log names [%1], changed [%2]: %3")
                               .arg(named.join(QLatin1Char(' ')), changed.join(QLatin1Char(' ')), lines[0].left(300)));
            if (const QStringList unstored = d_.Unstored(lines[0]); !unstored.isEmpty())
                Note(step, QStringLiteral("the log names [%1], which the table does not store: %2")
                               .arg(unstored.join(QStringLiteral(", ")), lines[0].left(300)));
        }
        return !stored.isEmpty();
    }

    void Excluir(const QString &id)
    {
        const QString logKey = d_.LogKey(d_.Stored(id));
        const qint64 last = d_.LastLogLine();
        ClickOn(form_->bbtDelete);
        const QString said = witness_.Take();
        if (!said.contains(QStringLiteral("excluir")) || said.count(QLatin1Char('\n')) > 0)
            Note("Excluir", QStringLiteral("showed ") + said);
        if (!d_.Stored(id).isEmpty())
            Note("Excluir", QStringLiteral("the record is still stored"));
        if (!d_.StoredRows(id).isEmpty())
            Note("Excluir", QStringLiteral("its rows are still stored"));
        const QStringList lines = d_.LogLines(last, logKey);
        if (lines.size() != 1 || !lines[0].contains(QStringLiteral("Excluído")))
            Note("Excluir", QStringLiteral("log lines: ") + lines.join(QStringLiteral(" | ")));
        else if (const QStringList unstored = d_.Unstored(lines[0]); !unstored.isEmpty())
            Note("Excluir", QStringLiteral("the log names [%1], which the table does not store: %2")
                                .arg(unstored.join(QStringLiteral(", ")), lines[0].left(300)));
    }

    // The log refused: Gravar twice and Cancelar answered "Não" leave the window editing as typed
    // and nothing logged; `judgeStored` judges what is stored meanwhile.
    void Refused(const char *what, const std::function<void(bool)> &refuse, const std::function<void()> &judgeStored)
    {
        TCmDataSet *ds = d_.DataSet();
        const TDataSetState editing = ds->State();
        const QHash<QWidget *, QString> shown = d_.Shown();
        const QStringList rows = d_.ShownRows();
        const qint64 last = d_.LastLogLine();
        refuse(true);
        const QString step = QLatin1String(what) + QStringLiteral(", log refused, ");
        for (const char *exit : {"first Gravar", "second Gravar", "Cancelar"}) {
            const QByteArray at = (step + QLatin1String(exit)).toUtf8();
            ClickOn(QByteArray(exit) == "Cancelar" ? form_->bbtCancel : form_->bbtOk);
            const QString said = witness_.Take();
            if (QByteArray(exit) != "Cancelar" && said.isEmpty())
                Note(at.constData(), QStringLiteral("the user was told nothing"));
            judgeStored();
            if (d_.LogLinesSince(last) != 0)
                Note(at.constData(), QStringLiteral("%1 log lines written").arg(d_.LogLinesSince(last)));
            if (ds->State() != editing || !form_->AreaActive())
                Note(at.constData(), QStringLiteral("the window left editing"));
            const QHash<QWidget *, QString> now = d_.Shown();
            for (auto it = shown.begin(); it != shown.end(); ++it)
                if (now.value(it.key()) != it.value())
                    Note(at.constData(), QStringLiteral("%1 shows \"%2\", typed \"%3\"")
                                             .arg(it.key()->objectName(), now.value(it.key()), it.value()));
            if (d_.ShownRows() != rows)
                Note(at.constData(), QStringLiteral("the rows shown are no longer those typed"));
        }
        refuse(false);
    }

    TClsNavDBForm *form_;
    WholeLifeDriver d_;
    WholeLifeWitness &witness_;
    QStringList findings_;
    QString otherKey_;
    QHash<QString, QString> otherStored_;
    QStringList otherRows_;
    QHash<QString, WholeLifeTick> ticksBefore_; // as stored when Novo or Alterar began
};

} // namespace tarvix::test
