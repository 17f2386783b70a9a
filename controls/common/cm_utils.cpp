/*
 * Small helpers for tab pages, component names, text, numbers and years. They keep no state and do
 * not depend on one another, so they can be called in any order; the float check reads its decimal
 * sign from the program's format settings.
 */
#include "controls/common/cm_utils.h"

#include <QStackedWidget>
#include <QTabWidget>

#include "platform/core/formats.h"

namespace tarvix {

void ShowControlPage(QWidget *control)
{
    for (QWidget *w = control; w && !w->isWindow(); w = w->parentWidget()) {
        // QTabWidget keeps its pages in an inner QStackedWidget, so a page is recognised by its
        // parent and grandparent. The climb ends at the nearest such page.
        auto *stack = qobject_cast<QStackedWidget *>(w->parentWidget());
        auto *tabs = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
        if (!tabs)
            continue;
        const int index = tabs->indexOf(w);
        if (index >= 0 && tabs->currentIndex() != index) {
            if (!tabs->isTabVisible(index))
                tabs->setTabVisible(index, true);
            tabs->setCurrentIndex(index);
            w->raise();
        }
        return;
    }
}

QString UniqueComponentName(const QObject *owner, const QString &baseName)
{
    for (int n = 1;; ++n) {
        const QString name = baseName + QString::number(n);
        // findChild searches all levels below the owner; with "Edit1" taken, the base "Edit" gives
        // "Edit2".
        if (!owner || !owner->findChild<QObject *>(name))
            return name;
    }
}

QString RemoveChars(const QString &text, const QString &chars)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (!chars.contains(c))
            out += c;
    return out;
}

bool IsValidFloat(const QString &text, double &value)
{
    const QChar decimal = FormatSettings().DecimalSeparator;
    // Refuses spaces and words such as "inf" before the conversion sees them.
    for (QChar c : text) {
        if (!(c.isDigit() || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('E')
              || c == QLatin1Char('e') || c == decimal))
            return false;
    }
    return TryStrToFloat(text.left(63), value);
}

QString ReplaceAll(const QString &text, const QString &what, const QString &by)
{
    // An empty pattern would match between all characters, so the text is returned as it is.
    if (what.isEmpty())
        return text;
    QString copy = text;
    return copy.replace(what, by, Qt::CaseSensitive);
}

QVariant ChooseVariant(bool flag, const QVariant &first, const QVariant &second)
{
    return flag ? first : second;
}

// With pivot 30, 45 becomes 1945 and 30 becomes 2030; 5 becomes 2005 whatever the pivot, and 970
// becomes 1970.
void ExpandYear(qint16 &year, int pivot)
{
    if (year >= 1000)
        return;
    if (year >= 900)
        year += 1000;
    else if (year >= 100 || year < 10)
        year += 2000;
    else
        year += year > pivot ? 1900 : 2000;
}

int DayOfDate(const QDate &date) { return date.day(); }
int MonthOfDate(const QDate &date) { return date.month(); }
int YearOfDate(const QDate &date) { return date.year(); }

// Keeps the right end and pads on the left: with n 3, "1234" gives "234", and "7" gets two spaces
// before it.
QString RightPadded(const QString &text, int n, bool pad)
{
    if (text.size() >= n)
        return text.right(n);
    return pad ? QString(n - text.size(), QLatin1Char(' ')) + text : text;
}

// Keeps the left end and pads on the right: with n 3, "1234" gives "123", and "7" gets two spaces
// after it.
QString LeftPadded(const QString &text, int n, bool pad)
{
    if (text.size() >= n)
        return text.left(n);
    return pad ? text + QString(n - text.size(), QLatin1Char(' ')) : text;
}

} // namespace tarvix
