#pragma once
// A window whose OK saves several values at once, refused by the database on one of them (a
// trigger of the office): nothing of the OK is stored or logged and the window stays with the
// typing; Cancelar then leaves everything as it was; the value corrected, OK stores all of it with
// no false word of another workstation. Each window's test gives its window, its fields and its
// log; the two ways out (Cancelar, corrected) are walked in turn.

#include <functional>

#include <QAbstractButton>
#include <QLineEdit>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include "framework/dbmodule/cm_db_data_module.h"
#include "platform/core/exception_message.h"
#include "support/message_script.h"
#include "support/typing.h"

namespace tarvix::test {

// Clicks into the edit, deletes its text and types the new one as the user does.
inline void RetypeEdit(QLineEdit *edit, const QString &text)
{
    QTest::mouseClick(edit, Qt::LeftButton);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    TypeText(edit, text);
}

struct AllOrNothingSave {
    TClsDBDataModule *module;                  // reports the refusal (what the error window shows)
    std::function<QWidget *()> open;           // opens the window as the user does
    std::function<void(QWidget *)> typeRefused; // types the values, one of them refused
    std::function<void(QWidget *)> correct;     // types the refused value again, as it may be
    std::function<QAbstractButton *(QWidget *)> ok, cancel;
    std::function<QStringList()> stored;       // the values as the database holds them
    std::function<QStringList()> logged;       // the window's log rows
    QString refusedCaption;                    // the refused field as the window names it
    QString refusal;                           // the database's reason
    // What else the window must still show after the refusal (the typing kept).
    std::function<void(QWidget *, const QString &told)> afterRefusal;
    QStringList saved;                         // what the corrected OK stores
    std::function<void(const QStringList &logged)> judgeLog; // the corrected OK's log rows
};

inline void ExpectSavedTogetherOrNotAtAll(const AllOrNothingSave &save)
{
    QStringList told;
    save.module->OnError = [&told](const std::exception &error, const auto &) { told << ExceptionMessage(error); };
    struct ResetOnError {
        TClsDBDataModule *module;
        ~ResetOnError() { module->OnError = nullptr; }
    } reset{save.module};
    const QStringList before = save.stored();

    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "refused, then Cancelar" : "refused, then corrected");
        QWidget *window = save.open();
        ASSERT_NE(window, nullptr);
        save.typeRefused(window);
        told.clear();
        {
            ScriptedMessages none;
            QTest::mouseClick(save.ok(window), Qt::LeftButton);
        }
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told[0].startsWith(QStringLiteral("Não foi possível gravar \"%1\".").arg(save.refusedCaption)))
            << told[0].toStdString();
        EXPECT_TRUE(told[0].contains(save.refusal)) << told[0].toStdString();
        EXPECT_TRUE(window->isVisible());
        if (save.afterRefusal)
            save.afterRefusal(window, told[0]);
        EXPECT_EQ(save.stored(), before) << "nothing of the refused OK is stored";
        EXPECT_TRUE(save.logged().isEmpty());
        if (cancel) {
            QTest::mouseClick(save.cancel(window), Qt::LeftButton);
            EXPECT_FALSE(window->isVisible());
            EXPECT_EQ(save.stored(), before);
            EXPECT_TRUE(save.logged().isEmpty());
            continue;
        }
        save.correct(window);
        told.clear();
        {
            ScriptedMessages none; // no word of another workstation
            QTest::mouseClick(save.ok(window), Qt::LeftButton);
            EXPECT_TRUE(none.Shown().isEmpty());
        }
        EXPECT_TRUE(told.isEmpty()) << told.join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(save.stored(), save.saved);
        save.judgeLog(save.logged());
    }
}

} // namespace tarvix::test
