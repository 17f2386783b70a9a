#pragma once
// The fonts a window is judged in: the test platform's own, whose letters here advance by whole
// pixels, and an office desktop's Arial-like font (Liberation Sans, Arial's metrics) whose letters
// advance by fractions of a pixel, so that a text measured by whole pixels and drawn by the
// painter's fractions shows its last letter as "…" where the sum of those fractions passes a pixel.

#include <QApplication>
#include <QFont>
#include <QList>
#include <QString>

namespace tarvix::test {

struct DeskFont {
    QString name; // for the test's trace
    QFont font;
};

inline QList<DeskFont> DeskFonts()
{
    return {{QStringLiteral("the platform's font"), QApplication::font()},
            {QStringLiteral("Liberation Sans 9"), QFont(QStringLiteral("Liberation Sans"), 9)}};
}

// The application's font for the scope's life: the windows opened meanwhile take it.
class ApplicationFontScope {
public:
    explicit ApplicationFontScope(const QFont &font) : previous_(QApplication::font()) { QApplication::setFont(font); }
    ~ApplicationFontScope() { QApplication::setFont(previous_); }
    ApplicationFontScope(const ApplicationFontScope &) = delete;
    ApplicationFontScope &operator=(const ApplicationFontScope &) = delete;

private:
    QFont previous_;
};

} // namespace tarvix::test
