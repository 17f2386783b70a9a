#pragma once
// What a masked edit needs of its companions (the caption label above it, the speed button to
// its left, the description panel to its right). TCmLabel, TCmSpeedButton and TCmPanel
// implement it; a plain QLabel serves as well (caption through its text, buddy as focus control).

#include <functional>

#include <QString>
#include <QWidget>

namespace tarvix {

class ICmCompanion {
public:
    virtual ~ICmCompanion() = default;
    virtual void SetFocusControl(QWidget *control) = 0;
    virtual QString Caption() const = 0;
    virtual void SetCaption(const QString &caption) = 0;
};

void SetCompanionFocusControl(QWidget *companion, QWidget *control);
QString CompanionCaption(const QWidget *companion);
void SetCompanionCaption(QWidget *companion, const QString &caption);

// Makes the caption label an edit creates for itself when placed in code; the labels layer
// sets it to make a TCmLabel. Without it a plain QLabel is made.
using TCmLabelFactory = std::function<QWidget *(QObject *owner)>;
TCmLabelFactory &CmLabelFactory();

} // namespace tarvix
