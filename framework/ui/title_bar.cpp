#include "framework/ui/title_bar.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QString>
#include <QWidget>

namespace tarvix {

int TitleBarWidth(const QWidget *window, int frameTop)
{
    if (!window || (window->windowFlags() & Qt::FramelessWindowHint))
        return 0;
    QString title = window->windowTitle().remove(QStringLiteral("[*]"));
    const QString program = QGuiApplication::applicationDisplayName();
    if (!program.isEmpty() && !title.endsWith(program))
        title += (title.isEmpty() ? QString() : QStringLiteral(" \u2014 ")) + program;
    if (title.isEmpty())
        return 0;
    QFont font = window->font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    // Picture, minimise, maximise and close, each as wide as the title bar is high. Window
    // managers centre the title over the whole bar, so the side with the three buttons counts
    // twice, with the bar's padding the width of one more.
    const int button = qMax(metrics.height() + 6, frameTop);
    return metrics.horizontalAdvance(title) + 7 * button;
}

} // namespace tarvix
