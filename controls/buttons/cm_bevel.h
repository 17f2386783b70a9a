#pragma once
// Separators and frames drawn on the windows; the double border is the look of the data forms.

#include <QFrame>
#include <functional>

#include "controls/common/common_properties.h"

namespace tarvix {

enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum TBevelStyle { bsLowered, bsRaised };
enum TCtl3DStyle { csSingleBorder, csDoubleBorder };

class TCmBevel : public QFrame, public ICmControl {
    Q_OBJECT
public:
    explicit TCmBevel(QWidget *parent = nullptr);

    TCommonProperties *CommonProperties() const override { return commonProperties_; }

    TBevelShape Shape() const { return shape_; }
    void SetShape(TBevelShape shape) { shape_ = shape; update(); }
    TBevelStyle Style() const { return style_; }
    void SetStyle(TBevelStyle style) { style_ = style; update(); }
    TCtl3DStyle Ctl3DStyle() const { return ctl3DStyle_; }
    void SetCtl3DStyle(TCtl3DStyle style) { ctl3DStyle_ = style; update(); }

    // Fires after every paint, with either style.
    std::function<void(QObject *)> OnPaint;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TCommonProperties *commonProperties_;
    TBevelShape shape_ = bsBox;
    TBevelStyle style_ = bsLowered;
    TCtl3DStyle ctl3DStyle_ = csSingleBorder;
};

class TOrvBevel : public TCmBevel {
    Q_OBJECT
public:
    using TCmBevel::TCmBevel;
};

} // namespace tarvix
