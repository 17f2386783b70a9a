#pragma once
// A one-line value label that never asks its window for the room of its whole text: a text
// wider than the label shows its start with "…" at the end, and the whole text as the label's
// tooltip. A login of 128 characters or a long name thus leaves the window at the screen's
// size, its buttons on the screen, and still reads whole on hovering.

#include <utility>

#include <QLabel>

class QFontMetrics;

namespace tarvix {

class TElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit TElidedLabel(QWidget *parent = nullptr);

    // What the label shows of its text at its present width.
    QString ShownText() const;
    // Whether the text is cut at the present width.
    bool Elided() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    int TextRoom() const;
    void UpdateTip();
    QString tipSet_;
};

// Two texts drawn on one line, `gap` pixels apart, in `room` pixels: both whole when they fit;
// otherwise the first keeps at least half the room (more when the second needs less) and each
// shows its start with "…". A login of 128 characters thus never hides the e-mail beside it.
std::pair<QString, QString> ElideSideBySide(const QFontMetrics &firstFont, const QString &first,
                                            const QFontMetrics &secondFont, const QString &second, int gap, int room);

} // namespace tarvix
