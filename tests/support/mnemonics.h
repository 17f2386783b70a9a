#pragma once
// The Alt+letter keys of a window: a letter marked with "&" in a visible button, check box,
// radio button or tab, or in a label that gives the focus to a control. Two controls of one
// window marked with the same letter leave the user guessing which one the key reaches.

#include <QAbstractButton>
#include <QLabel>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTabBar>
#include <QWidget>

namespace tarvix::test {

// The marked letter of a caption ("&Imprimir": 'I'; "A&&B" has none), upper case; null when none.
inline QChar MnemonicOf(const QString &text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        if (text[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return text[i + 1].toUpper();
    }
    return {};
}

// "I: "&Imprimir", "&Individual"" for each letter that marks more than one visible control of
// the window (its own windows, as dialogs, are left to their own check).
inline QStringList SharedMnemonics(const QWidget *window)
{
    QMap<QChar, QStringList> byLetter;
    const auto note = [&byLetter](const QString &text) {
        const QChar letter = MnemonicOf(text);
        if (!letter.isNull())
            byLetter[letter] << QLatin1Char('"') + text + QLatin1Char('"');
    };
    for (const QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisible() || w->window() != window)
            continue;
        if (auto *button = qobject_cast<const QAbstractButton *>(w)) {
            note(button->text());
        } else if (auto *label = qobject_cast<const QLabel *>(w)) {
            if (label->buddy())
                note(label->text());
        } else if (auto *tabs = qobject_cast<const QTabBar *>(w)) {
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->isTabVisible(i))
                    note(tabs->tabText(i));
        }
    }
    QStringList shared;
    for (auto it = byLetter.cbegin(); it != byLetter.cend(); ++it)
        if (it.value().size() > 1)
            shared << QString(it.key()) + QStringLiteral(": ") + it.value().join(QStringLiteral(", "));
    return shared;
}

} // namespace tarvix::test
