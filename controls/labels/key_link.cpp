/*
 * Lets Enter and Space follow links by means of event filters. MakeLinkKeyable and
 * MakeLinesKeyable both mark the widget with one dynamic property, which IsKeyableLink reads, and
 * install a filter that the widget owns as its child. The label's filter emits linkActivated with
 * the target found in the text; the other runs the callback it was given.
 */
#include "controls/labels/key_link.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QRegularExpression>

#include <utility>

namespace tarvix {

namespace {

const char *const kKeyableLink = "keyableLink";

// Enter or Space pressed with no modifier but the keypad's: the keys that follow a link.
bool KeyFollowsALink(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<const QKeyEvent *>(event);
    // The keypad's Enter carries KeypadModifier, so that one is masked out; Shift+Enter or
    // Ctrl+Space passes on untouched.
    const bool plain = !(key->modifiers() & ~Qt::KeypadModifier);
    return plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space);
}

class TKeyLinkFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!KeyFollowsALink(event))
            return QObject::eventFilter(watched, event);
        // The cast holds because this filter is installed only by MakeLinkKeyable, on a QLabel.
        auto *label = static_cast<QLabel *>(watched);
        static const QRegularExpression href(QStringLiteral("href\\s*=\\s*\"([^\"]*)\""));
        const QRegularExpressionMatch link = href.match(label->text());
        // The first quoted href wins, however many links the text has; without one the signal
        // carries an empty string.
        emit label->linkActivated(link.hasMatch() ? link.captured(1) : QString());
        return true;
    }
};

// Enter or Space on a control whose lines carry a link.
class TKeyLinesFilter : public QObject {
public:
    TKeyLinesFilter(QObject *parent, std::function<void()> follow) : QObject(parent), follow_(std::move(follow)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!KeyFollowsALink(event))
            return QObject::eventFilter(watched, event);
        // Called unchecked, so MakeLinesKeyable needs a callable `follow`.
        follow_();
        return true;
    }

private:
    std::function<void()> follow_;
};

} // namespace

void MakeLinesKeyable(QWidget *control, std::function<void()> follow)
{
    if (!control)
        return;
    control->setProperty(kKeyableLink, true);
    control->installEventFilter(new TKeyLinesFilter(control, std::move(follow)));
}

void MakeLinkKeyable(QLabel *label)
{
    if (!label)
        return;
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // Comes after the interaction flags, because setting those changes the label's focus policy
    // too.
    label->setFocusPolicy(Qt::StrongFocus);
    label->setProperty(kKeyableLink, true);
    label->installEventFilter(new TKeyLinkFilter(label));
}

bool IsKeyableLink(const QWidget *widget)
{
    return widget && widget->property(kKeyableLink).toBool();
}

} // namespace tarvix
