#pragma once
// The monthly due-date windows (Vencimento CAE and Vencimento ISS) driven as a user drives them:
// the month typed over its selection, each group's date entered by a click or by Tab and typed,
// Gravar clicked; what the window shows and what is stored compared as "group=dd/mm/yyyy".

#include <functional>
#include <string>

#include <QApplication>
#include <QDate>
#include <QMap>
#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>

#include "controls/buttons/cm_button.h"
#include "controls/edits/tavin_date.h"
#include "forms/core/form.h"
#include "support/full_length_office.h"
#include "taxes/groups/frm_grupos_vencimento.h"

namespace tarvix::test {

// The two due-date windows, by kind.
struct DueDateKind {
    const char *name;
    std::function<TfrmVencimentoGrupo *()> create;
    QString DescriptionOf(const FullLengthOffice &office) const
    {
        return QLatin1String(name) == QLatin1String("CAE") ? office.caeGroup : office.issGroup;
    }
};

inline const DueDateKind kDueDateKinds[] = {
    {"CAE", [] { return static_cast<TfrmVencimentoGrupo *>(CreateForm<TfrmVencimentoCAE>(nullptr)); }},
    {"ISS", [] { return static_cast<TfrmVencimentoGrupo *>(CreateForm<TfrmVencimentoISS>(nullptr)); }},
};

// "group=dd/mm/yyyy" by group, readable in a failure.
inline std::string DueDates(const QMap<int, QDate> &dates)
{
    QStringList text;
    for (auto it = dates.constBegin(); it != dates.constEnd(); ++it)
        text << QStringLiteral("%1=%2").arg(it.key()).arg(it.value().toString(QStringLiteral("dd/MM/yyyy")));
    return text.join(QLatin1Char(' ')).toStdString();
}

class DueDateWindow {
public:
    explicit DueDateWindow(const DueDateKind &kind) : form_(kind.create())
    {
        form_->Show();
        QApplication::setActiveWindow(form_.get());
    }
    TfrmVencimentoGrupo *operator->() const { return form_.get(); }
    TfrmVencimentoGrupo *get() const { return form_.get(); }

    // The window opens in its month, the whole month selected, and the user types over it;
    // back in the window, the user clicks into the month (a double click where the cursor is
    // in it already) to select it whole.
    void TypeMonth(const QDate &month)
    {
        QApplication::setActiveWindow(form_.get());
        if (!form_->edtDate->hasFocus())
            QTest::mouseClick(form_->edtDate, Qt::LeftButton);
        else if (form_->edtDate->selectedText() != form_->edtDate->displayText())
            QTest::mouseDClick(form_->edtDate, Qt::LeftButton);
        ASSERT_TRUE(form_->edtDate->hasFocus());
        ASSERT_EQ(form_->edtDate->selectedText(), form_->edtDate->displayText());
        QTest::keyClicks(form_->edtDate, month.toString(QStringLiteral("MMyyyy")));
        ASSERT_EQ(form_->edtDate->Date(), month);
        QCoreApplication::processEvents();  // the month's rows show, as before the user's next key
    }
    TCmTavinDate *Edit(int group) const
    {
        for (const auto &l : form_->Linhas())
            if (l.Codigo == group)
                return l.Data;
        ADD_FAILURE() << "group " << group;
        return nullptr;
    }
    // Enters a group's date as a user does, by a click or by Tab from the month, and types the
    // date's digits over it (no date: Delete clears it).
    enum Entry { ByClick, ByTab };
    void Type(int group, const QDate &date, Entry entry = ByClick)
    {
        TCmTavinDate *edit = Edit(group);
        ASSERT_NE(edit, nullptr);
        QApplication::setActiveWindow(form_.get());
        if (entry == ByClick) {
            QTest::mouseClick(edit, Qt::LeftButton);
        } else {
            QTest::mouseClick(form_->edtDate, Qt::LeftButton);
            for (int i = 0; i < 20 && !edit->hasFocus(); ++i)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        ASSERT_TRUE(edit->hasFocus());
        ASSERT_EQ(edit->selectedText(), edit->displayText()) << "entering selects the whole date";
        if (date.isValid())
            QTest::keyClicks(edit, date.toString(QStringLiteral("ddMMyyyy")));
        else
            QTest::keyClick(edit, Qt::Key_Delete);
        ASSERT_EQ(edit->Date(), date);
    }
    void Gravar() { QTest::mouseClick(form_->bbtOk, Qt::LeftButton); }
    // The dates on screen by group.
    std::string Shown() const
    {
        QMap<int, QDate> shown;
        for (const auto &l : form_->Linhas())
            if (l.Data->Date().isValid())
                shown.insert(l.Codigo, l.Data->Date());
        return DueDates(shown);
    }

private:
    TFormPtr<TfrmVencimentoGrupo> form_;
};

} // namespace tarvix::test
