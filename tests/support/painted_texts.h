#pragma once
// The texts a widget paints, as its painter hands them to the device: each run of glyphs with
// where it starts and how far it reaches (widget coordinates). A test reads what a list's cell
// shows (a text cut with "…" or cut in the middle of a letter) from this, not from the model.

#include <QFontMetricsF>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPixmap>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QRegion>
#include <QString>
#include <QTextItem>
#include <QTransform>
#include <QWidget>

#include <vector>

namespace tarvix::test {

struct PaintedText {
    QString Text;
    QPointF Start; // the baseline's start
    double Right = 0;
};

namespace painted_texts_detail {

class RecordingEngine : public QPaintEngine {
public:
    explicit RecordingEngine(std::vector<PaintedText> &texts) : QPaintEngine(QPaintEngine::AllFeatures), texts_(texts) {}
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &state) override
    {
        if (state.state() & QPaintEngine::DirtyTransform)
            transform_ = state.transform();
    }
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
    void drawPath(const QPainterPath &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint *, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF &p, const QTextItem &item) override
    {
        const QPointF start = transform_.map(p);
        const double width = QFontMetricsF(item.font()).horizontalAdvance(item.text());
        texts_.push_back({item.text(), start, transform_.map(p + QPointF(width, 0)).x()});
    }
    Type type() const override { return QPaintEngine::User; }

private:
    std::vector<PaintedText> &texts_;
    QTransform transform_;
};

class RecordingDevice : public QPaintDevice {
public:
    RecordingDevice(const QWidget *widget, std::vector<PaintedText> &texts) : widget_(widget), engine_(texts) {}
    QPaintEngine *paintEngine() const override { return &engine_; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return widget_->width();
        case PdmHeight:
            return widget_->height();
        case PdmWidthMM:
            return widget_->widthMM();
        case PdmHeightMM:
            return widget_->heightMM();
        case PdmNumColors:
            return 1 << 24;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmPhysicalDpiX:
            return widget_->logicalDpiX();
        case PdmDpiY:
        case PdmPhysicalDpiY:
            return widget_->logicalDpiY();
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    const QWidget *widget_;
    mutable RecordingEngine engine_;
};

} // namespace painted_texts_detail

// Every text run the widget paints now, in the order painted.
inline std::vector<PaintedText> PaintedTexts(QWidget *widget)
{
    std::vector<PaintedText> texts;
    painted_texts_detail::RecordingDevice device(widget, texts);
    widget->render(&device, QPoint(), QRegion(), QWidget::DrawChildren);
    return texts;
}

} // namespace tarvix::test
