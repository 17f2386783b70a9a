/*
 * Declares a label that shows a picture and reports the pointer through replaceable callbacks.
 * Owners set the picture, stretching and bounds through thin setters and assign the callbacks they
 * need; an unset one is skipped.
 */
#pragma once
// A picture on a window, with pointer enter and leave events (the import windows light their
// item pictures with them).

#include <QLabel>
#include <QPixmap>
#include <functional>

#include "controls/common/common_properties.h"

namespace tarvix {

class TCmImage : public QLabel, public ICmControl {
    Q_OBJECT
public:
    explicit TCmImage(QWidget *parent = nullptr);

    TCommonProperties *CommonProperties() const override { return commonProperties_; }

    QPixmap Picture() const { return picture_; }
    void SetPicture(const QPixmap &picture);
    bool Stretch() const { return stretch_; }
    void SetStretch(bool stretch);
    void SetBounds(int left, int top, int width, int height) { setGeometry(left, top, width, height); }
    void SetHint(const QString &hint) { SetControlHint(this, hint); }
    void SetShowHint(bool show) { setToolTipDuration(show ? -1 : 0); }

    // Called with the control as argument, so one handler can serve several pictures and tell them
    // apart.
    std::function<void(QObject *)> OnMouseEnter;
    std::function<void(QObject *)> OnMouseLeave;
    // Runs when the left button is released inside the control.
    std::function<void(QObject *)> OnClick;

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    TCommonProperties *commonProperties_;
    // The pixmap as it was set, unscaled, since stretching is left to the label's painting.
    QPixmap picture_;
    bool stretch_ = false;
};

} // namespace tarvix
