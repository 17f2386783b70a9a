#pragma once
// The optional title inside an edit: a label at the edit's top-left, with the text moved below
// it and the edit grown by its height while it is shown.

#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include "controls/edits/tavin_custom.h"

namespace tarvix {

class TCmStaticField : public QObject {
    Q_OBJECT
public:
    explicit TCmStaticField(QLineEdit *edit);
    ~TCmStaticField() override;

    QLabel *Label() const { return label_; }
    bool Visible() const { return visible_; }
    // Grows the edit by the label's height when shown (shrinks when hidden); not while loading.
    void SetVisible(bool visible, bool loading = false);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment a);
    void SetNormalColors(const QColor &back, const QColor &font);

    // The edit's name without its digits, then "Title".
    static QString CaptionFor(const QString &editName);

private:
    QPointer<QLineEdit> edit_;
    QPointer<QLabel> label_;
    bool visible_ = false;
    TAlignment alignment_ = taLeftJustify;
};

} // namespace tarvix
