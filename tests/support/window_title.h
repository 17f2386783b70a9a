#pragma once
// Whether a window manager can show a window's title whole: the title bar holds the title as
// the platform sends it (the program's name appended after an em dash) in a bold font, centred
// between the frame's picture and its minimise, maximise and close buttons of at least 16
// pixels each.

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QString>
#include <QWidget>

namespace tarvix::test {

// "title: need N px, window W px" when the window's frame is too narrow for its title, else empty.
inline QString CutWindowTitle(const QWidget *window)
{
    // A window with no frame (a notice, the splash) shows no title bar to cut.
    const Qt::WindowType type = window->windowType();
    if (window->windowFlags().testFlag(Qt::FramelessWindowHint) || type == Qt::SplashScreen || type == Qt::ToolTip ||
        type == Qt::Popup)
        return QString();
    QString title = window->windowTitle();
    const QString program = QGuiApplication::applicationDisplayName();
    if (!program.isEmpty() && !title.endsWith(program))
        title += QString::fromUtf8(" \xE2\x80\x94 ") + program;
    QFont bold = window->font();
    bold.setBold(true);
    // The title is centred over the whole bar: the side of the three buttons counts twice.
    const int need = QFontMetrics(bold).horizontalAdvance(title) + 6 * 16 + 6;
    if (window->width() >= need)
        return QString();
    return QStringLiteral("%1: need %2 px, window %3 px").arg(title).arg(need).arg(window->width());
}

// Sets the program's name the platform appends to every title for as long as it lives.
class ProgramNameInTitles {
public:
    explicit ProgramNameInTitles(const QString &name) : previous_(QGuiApplication::applicationDisplayName())
    {
        QGuiApplication::setApplicationDisplayName(name);
    }
    ~ProgramNameInTitles() { QGuiApplication::setApplicationDisplayName(previous_); }
    ProgramNameInTitles(const ProgramNameInTitles &) = delete;
    ProgramNameInTitles &operator=(const ProgramNameInTitles &) = delete;

private:
    QString previous_;
};

} // namespace tarvix::test
