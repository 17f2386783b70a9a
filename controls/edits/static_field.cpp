/*
 * Keeps a title label for a line edit and, as it is shown or hidden, moves the edit's text margin
 * and height by the label's height.
 */
#include "controls/edits/static_field.h"

namespace tarvix {

TCmStaticField::TCmStaticField(QLineEdit *edit) : QObject(edit), edit_(edit)
{
    label_ = new QLabel; // parented only when shown
}

TCmStaticField::~TCmStaticField()
{
    // Once shown, the label is a child of the edit, which deletes it; a label never shown has no
    // other owner.
    if (label_ && !label_->parent())
        delete label_;
}

QString TCmStaticField::CaptionFor(const QString &editName)
{
    QString caption;
    for (QChar c : editName)
        if (!c.isDigit())
            caption += c;
    return caption + QStringLiteral("Title");
}

void TCmStaticField::SetAlignment(TAlignment a)
{
    alignment_ = a;
    label_->setAlignment(QtAlignmentOf(a));
}

void TCmStaticField::SetNormalColors(const QColor &back, const QColor &font)
{
    QPalette p = label_->palette();
    if (back.isValid()) {
        p.setColor(QPalette::Window, back);
        label_->setAutoFillBackground(true);
    }
    if (font.isValid())
        p.setColor(QPalette::WindowText, font);
    label_->setPalette(p);
}

void TCmStaticField::SetVisible(bool visible, bool loading)
{
    if (visible == visible_ || !edit_)
        return;
    visible_ = visible;
    const int h = label_->sizeHint().height();
    if (visible) {
        label_->setParent(edit_);
        label_->setText(CaptionFor(edit_->objectName()));
        label_->setGeometry(0, 0, edit_->contentsRect().width(), h);
        label_->show();
    } else {
        label_->hide();
    }
    QMargins m = edit_->textMargins();
    // A label 15 high turns a top margin of 2 into 17 and back into 2; the floor of 0 holds if the
    // margin was made smaller meanwhile.
    m.setTop(visible ? m.top() + h : std::max(0, m.top() - h));
    edit_->setTextMargins(m);
    if (!loading)
        edit_->resize(edit_->width(), edit_->height() + (visible ? h : -h));
}

} // namespace tarvix
