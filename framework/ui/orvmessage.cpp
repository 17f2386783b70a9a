#include "framework/ui/orvmessage.h"
#include "framework/ui/message_box_hook.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QSpacerItem>
#include <QThread>
#include <QWaitCondition>
#include <QWindow>

#include <memory>

#include "framework/app/guarded_slots.h"
#include "framework/app/termination.h"
#include "framework/ui/title_bar.h"
#include "framework/util/orvexception.h"

namespace tarvix {
namespace {

QMutex &responderMutex()
{
    static QMutex m;
    return m;
}

MessageBoxResponder &responder()
{
    static MessageBoxResponder r;
    return r;
}

MessageBoxShownHook &shownHook()
{
    static MessageBoxShownHook hook;
    return hook;
}

// A box opens centred on its owner's screen, as every window does: centred over its owner, as the
// toolkit places a dialog, a box raised from the main window (a strip across the top of the
// screen) would sit over the strip.
class TScreenCentredBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent *event) override
    {
        // The box takes its final size here, before it is mapped.
        QMessageBox::showEvent(event);
        QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
        QScreen *screen = owner ? owner->screen() : this->screen();
        if (!screen)
            return;
        // Until the window manager has framed the box, its owner's frame stands in for its own.
        QWindow *framed = owner ? owner->windowHandle() : nullptr;
        const QMargins margins = windowHandle() && windowHandle()->isVisible() ? windowHandle()->frameMargins()
                                 : framed                                     ? framed->frameMargins()
                                                                              : QMargins();
        const QRect area = screen->availableGeometry();
        QRect frame(QPoint(), size().grownBy(margins));
        frame.moveCenter(area.center());
        frame.moveLeft(qMax(area.left(), frame.left()));
        frame.moveTop(qMax(area.top(), frame.top()));
        setGeometry(QRect(frame.topLeft() + QPoint(margins.left(), margins.top()), size()));
    }
};

struct ButtonSpec {
    QMessageBox::StandardButton button;
    int code;
};

QList<ButtonSpec> buttonsOf(BoxButtons buttons)
{
    switch (buttons) {
    case BoxButtons::OkCancel:
        return {{QMessageBox::Ok, BoxResult::Ok}, {QMessageBox::Cancel, BoxResult::Cancel}};
    case BoxButtons::AbortRetryIgnore:
        return {{QMessageBox::Abort, BoxResult::Abort}, {QMessageBox::Retry, BoxResult::Retry},
                {QMessageBox::Ignore, BoxResult::Ignore}};
    case BoxButtons::YesNoCancel:
        return {{QMessageBox::Yes, BoxResult::Yes}, {QMessageBox::No, BoxResult::No},
                {QMessageBox::Cancel, BoxResult::Cancel}};
    case BoxButtons::YesNo:
        return {{QMessageBox::Yes, BoxResult::Yes}, {QMessageBox::No, BoxResult::No}};
    case BoxButtons::RetryCancel:
        return {{QMessageBox::Retry, BoxResult::Retry}, {QMessageBox::Cancel, BoxResult::Cancel}};
    case BoxButtons::Ok:
    default:
        return {{QMessageBox::Ok, BoxResult::Ok}};
    }
}

// What closing the box without a button means: Cancel when there is one, else No, else OK.
int escapeAnswer(BoxButtons buttons)
{
    int result = 0;
    for (const ButtonSpec &b : buttonsOf(buttons)) {
        if (b.code == BoxResult::Cancel)
            return b.code;
        if (b.code == BoxResult::No || result == 0)
            result = b.code;
    }
    return result;
}

int showReal(const MessageBoxRequest &request)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        qWarning("Message box without a window system: %s", qPrintable(request.Text));
        return escapeAnswer(request.Buttons);
    }
    if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
        // A worker waits for the window thread to show its box, but gives up when it is asked
        // to stop: the program's end waits for the worker and would never show the box.
        struct Pending {
            QMutex lock;
            QWaitCondition done;
            bool answered = false;
            bool abandoned = false;
            int result = 0;
        };
        auto pending = std::make_shared<Pending>();
        InvokeGuarded(QCoreApplication::instance(), [pending, request] {
            {
                QMutexLocker hold(&pending->lock);
                if (pending->abandoned)
                    return;
            }
            // A box that could not be shown answers as its Esc would: the worker never waits on.
            int result = escapeAnswer(request.Buttons);
            const auto answer = qScopeGuard([&pending, &result] {
                QMutexLocker hold(&pending->lock);
                pending->result = result;
                pending->answered = true;
                pending->done.wakeAll();
            });
            result = showReal(request);
        });
        QThread *caller = QThread::currentThread();
        QMutexLocker hold(&pending->lock);
        while (!pending->answered) {
            if (caller->isInterruptionRequested()) {
                pending->abandoned = true;
                return escapeAnswer(request.Buttons);
            }
            pending->done.wait(&pending->lock, 100);
        }
        return pending->result;
    }
    // The window the user was in takes the keys again once the box is answered, as after a modal
    // window: the window manager may hand the activation to another window of the program (the
    // splash under the login), and the keys typed next would go nowhere.
    const QPointer<QWidget> userWindow = QApplication::activeWindow();
    const std::unique_ptr<QMessageBox> box = CreateMessageBox(request, userWindow);
    if (const MessageBoxShownHook hook = shownHook()) {
        // Tests: the box shown as the user sees it and answered by the hook, without a loop.
        box->show();
        hook(box.get());
        box->hide();
    } else {
        box->exec();
    }
    if (userWindow && userWindow->isVisible() && QApplication::activeWindow() != userWindow) {
        userWindow->activateWindow();
        QApplication::setActiveWindow(userWindow);
    }
    const auto clicked = box->standardButton(box->clickedButton());
    for (const ButtonSpec &b : buttonsOf(request.Buttons))
        if (b.button == clicked)
            return b.code;
    return escapeAnswer(request.Buttons);
}

} // namespace

std::unique_ptr<QMessageBox> CreateMessageBox(const MessageBoxRequest &request, QWidget *parent)
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (request.Icon) {
    case BoxIcon::Error: icon = QMessageBox::Critical; break;
    case BoxIcon::Question: icon = QMessageBox::Question; break;
    case BoxIcon::Warning: icon = QMessageBox::Warning; break;
    case BoxIcon::Information: icon = QMessageBox::Information; break;
    case BoxIcon::None: break;
    }
    QString text = WrappableText(request.Text);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    std::unique_ptr<QMessageBox> box =
        std::make_unique<TScreenCentredBox>(icon, request.Caption, text, QMessageBox::NoButton, parent);
    const QList<ButtonSpec> specs = buttonsOf(request.Buttons);
    for (const ButtonSpec &b : specs)
        box->addButton(b.button);
    const int def = qBound(1, request.DefaultButton, int(specs.size())) - 1;
    box->setDefaultButton(specs.at(def).button);
    // The box sizes itself to its text and buttons when shown; a row as wide as the title bar
    // needs keeps the window manager from cutting the caption ("T…").
    QWindow *framed = parent && parent->window() ? parent->window()->windowHandle() : nullptr;
    const int titled = TitleBarWidth(box.get(), framed ? framed->frameMargins().top() : 0);
    if (auto *grid = qobject_cast<QGridLayout *>(box->layout()); grid && titled > 0) {
        const QMargins margins = grid->contentsMargins();
        grid->addItem(new QSpacerItem(titled - margins.left() - margins.right(), 0, QSizePolicy::Minimum,
                                      QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    return box;
}

namespace {

const QChar kLineBreak(0x200B);  // zero-width space: a line may break here
const QChar kWordJoiner(0x2060); // no line breaks here
const QChar kNoBreakSpace(0x00A0);

bool IsPathSeparator(QChar c) { return c == QLatin1Char('/') || c == QLatin1Char('\\'); }

// A path or a file's name: a quoted text or a word holding a path separator outside a date, or
// a word or quoted text ending in an extension ("NFSE_RETIDAS.csv").
bool NamesAFile(const QString &segment)
{
    static const QRegularExpression date(QStringLiteral("^[0-9]{1,4}(/[0-9]{1,4})+[.,;:!?)]*$"));
    static const QRegularExpression extension(QStringLiteral("[^./\\\\\\s]\\.[A-Za-z][A-Za-z0-9]{0,4}\"?[.,;:!?)]*$"));
    const bool separator = segment.contains(QLatin1Char('/')) || segment.contains(QLatin1Char('\\'));
    return (separator && !date.match(segment).hasMatch()) || extension.match(segment).hasMatch();
}

// A name of a folder or a file longer than this cannot stay whole on a line of a box: it breaks
// after its blanks, underscores, hyphens and dots, and inside a run of letters this long.
constexpr qsizetype kWholeNameMost = 80;
constexpr qsizetype kLongNameRun = 40;

// A path breaks only after its separators; each folder's and the file's name stays whole, its
// blanks and hyphens included, unless it is longer than a line can hold.
QString WholeNamesPath(const QString &path)
{
    QString out;
    qsizetype nameStart = 0;
    qsizetype run = 0; // characters since the last place a long name may break
    bool longName = false;
    for (qsizetype i = 0; i < path.size(); ++i) {
        const QChar c = path.at(i);
        if (i == nameStart) {
            qsizetype end = i;
            while (end < path.size() && !IsPathSeparator(path.at(end)))
                ++end;
            longName = end - i > kWholeNameMost;
            run = 0;
        }
        if (IsPathSeparator(c)) {
            nameStart = i + 1;
            out.append(c);
            out.append(kLineBreak);
            continue;
        }
        if (longName) {
            out.append(c);
            const bool breaks = c == QLatin1Char(' ') || c == QLatin1Char('_') || c == QLatin1Char('-') ||
                                c == QLatin1Char('.');
            if (breaks || ++run >= kLongNameRun) {
                if (c != QLatin1Char(' '))
                    out.append(kLineBreak);
                run = 0;
            }
            continue;
        }
        if (c == QLatin1Char(' ')) {
            out.append(kNoBreakSpace);
            continue;
        }
        out.append(c);
        const bool beforeSeparator = i + 1 < path.size() && IsPathSeparator(path.at(i + 1));
        if (c == QLatin1Char(':') && beforeSeparator)
            out.append(kLineBreak);
        else if (c == QLatin1Char('-'))
            out.append(kWordJoiner);
    }
    return out;
}

// Any other word breaks after a separator ("servidor:", "ORV_SCRIPT_"), never inside a date or
// a time (a separator between digits).
QString BreakableWord(const QString &word)
{
    QString out;
    for (qsizetype i = 0; i < word.size(); ++i) {
        const QChar c = word.at(i);
        out.append(c);
        const bool betweenDigits = i > 0 && i + 1 < word.size() && word.at(i - 1).isDigit() && word.at(i + 1).isDigit();
        if ((IsPathSeparator(c) || c == QLatin1Char(':') || c == QLatin1Char('_')) && !betweenDigits)
            out.append(kLineBreak);
    }
    return out;
}

} // namespace

QString WrappableText(const QString &text)
{
    // Quoted texts whole ("C:\Meus Documentos\nota.csv"), then the words between blanks.
    static const QRegularExpression segments(QStringLiteral("\"[^\"\n]*\"[^\\s]*|[^\\s\"]+"));
    QString out;
    out.reserve(text.size() + text.size() / 8);
    qsizetype done = 0;
    for (auto it = segments.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out.append(QStringView(text).mid(done, m.capturedStart() - done));
        const QString segment = m.captured();
        out.append(NamesAFile(segment) ? WholeNamesPath(segment) : BreakableWord(segment));
        done = m.capturedEnd();
    }
    out.append(QStringView(text).mid(done));
    return out;
}

QString ReadableText(const QString &shown)
{
    return QString(shown).remove(kLineBreak).remove(kWordJoiner).replace(kNoBreakSpace, QLatin1Char(' '));
}

MessageBoxShownHook SetMessageBoxShownHook(MessageBoxShownHook hook)
{
    MessageBoxShownHook old = std::move(shownHook());
    shownHook() = std::move(hook);
    return old;
}

MessageBoxResponder SetMessageBoxResponder(MessageBoxResponder newResponder)
{
    QMutexLocker lock(&responderMutex());
    MessageBoxResponder old = std::move(responder());
    responder() = std::move(newResponder);
    return old;
}

int ShowMessageBox(const MessageBoxRequest &request)
{
    // A signal arrived: the program is ending, whether or not its handler has run yet.
    if (TerminationRequested())
        return AnswerBoxWhileEnding(request);
    MessageBoxResponder current;
    {
        QMutexLocker lock(&responderMutex());
        current = responder();
    }
    if (current)
        return current(request);
    return showReal(request);
}

int ShowMessageBox(const QString &caption, const QString &text, BoxIcon icon, BoxButtons buttons, int defaultButton)
{
    MessageBoxRequest request;
    request.Caption = caption;
    request.Text = text;
    request.Icon = icon;
    request.Buttons = buttons;
    request.DefaultButton = defaultButton;
    return ShowMessageBox(request);
}

bool ConfirmYesNo(const QString &text, BoxIcon icon)
{
    return ShowMessageBox(QStringLiteral("Confirmar"), text, icon, BoxButtons::YesNo, 2) == BoxResult::Yes;
}

int ApplicationMessageBox(const QString &text, const QString &caption, int type)
{
    const int buttons = type & 0x0F;
    const int icon = type & 0xF0;
    const int def = ((type & 0xF00) >> 8) + 1;
    return ShowMessageBox(caption, text,
                          icon == 16 || icon == 32 || icon == 48 || icon == 64 ? BoxIcon(icon) : BoxIcon::None,
                          buttons <= 5 ? BoxButtons(buttons) : BoxButtons::Ok, def);
}

void ShowMessage(const QString &text)
{
    ShowMessageBox(QGuiApplication::applicationDisplayName(), text);
}

int OrvMessage(const QString &text, TOrvMsgKind kind, TOrvDlgButtons buttons, TOrvDlgButton defaultButton,
               TOrvMsgShow show, bool raiseError)
{
    if (show == TOrvMsgShow{msAll})
        show = {msInformation, msWarning, msError};

    BoxIcon icon = BoxIcon::None;
    bool visible = false;
    switch (kind) {
    case mkInformation: icon = BoxIcon::Information; visible = show.Contains(msInformation); break;
    case mkWarning: icon = BoxIcon::Warning; visible = show.Contains(msWarning); break;
    case mkError: icon = BoxIcon::Error; visible = show.Contains(msError); break;
    case mkQuestion:
        icon = BoxIcon::Question;
        visible = true;
        if (buttons.IsEmpty())
            buttons = {btYes, btNo};
        break;
    default: break;
    }
    if (show.Contains(msRetryCancel))
        buttons = {btCancel, btRetry};

    BoxButtons type;
    int def = 1;
    if (buttons.Contains(btOk)) {
        type = buttons.Contains(btCancel) ? BoxButtons::OkCancel : BoxButtons::Ok;
        if (type == BoxButtons::OkCancel && defaultButton == btCancel)
            def = 2;
    } else if (buttons.Contains(btRetry)) {
        type = BoxButtons::RetryCancel;
        if (defaultButton == btCancel)
            def = 2;
    } else if (buttons.Contains(btYes) && buttons.Contains(btNo)) {
        type = buttons.Contains(btCancel) ? BoxButtons::YesNoCancel : BoxButtons::YesNo;
        if (type == BoxButtons::YesNoCancel && defaultButton == btCancel)
            def = 3;
        if (defaultButton == btNo)
            def = 2;
    } else {
        throw EOrvException(QStringLiteral("Invalid TOrvDlgButtons param to OrvMessage"));
    }

    if (raiseError && kind == mkError) {
        if (visible)
            throw EOrvException(text);
        Abort();
    }
    if (!visible)
        return -1;
    return ShowMessageBox(QStringLiteral("Dravemont"), text, icon, type, def);
}

int OrvMessageFmt(const QString &format, const QVariantList &args, TOrvMsgKind kind, TOrvDlgButtons buttons,
                  TOrvDlgButton defaultButton, TOrvMsgShow show, bool raiseError)
{
    return OrvMessage(OrvFormat(format, args), kind, buttons, defaultButton, show, raiseError);
}

} // namespace tarvix
