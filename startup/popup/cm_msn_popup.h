#pragma once
// TCmMSNPopUp: a small borderless window that slides out of the taskbar's edge of the screen
// with a gradient or picture background, an icon, a bold title and a text; it stays for
// TimeOut seconds, slides back and frees itself. Several pop-ups cascade away from the edge.
//
// The taskbar edge and the work area come from the screen (the side where the available area
// is cut is the taskbar's); tests may replace both through SetScreenProbe.

#include <functional>

#include <QColor>
#include <QFlags>
#include <QFont>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>

class QLabel;

namespace tarvix {

enum class TOrientation { mbHorizontal, mbVertical };
enum class TMSNImageDrawMethod { dmActualSize, dmTile, dmFit };
enum class TMSNMonitor { mdDesktop, mdPrimary, mdMainForm, mdActiveForm };

enum TCmMSNPopUpOption {
    msnAutoOpenURL = 0x01,
    msnSystemFont = 0x02,
    msnCascadePopups = 0x04,
    msnAllowScroll = 0x08,
    msnAllowHyperlink = 0x10,
};
Q_DECLARE_FLAGS(TCmMSNPopUpOptions, TCmMSNPopUpOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TCmMSNPopUpOptions)

// Taskbar edges: 0 left, 1 top, 2 right, 3 bottom, -1 unknown.
constexpr int kEdgeUnknown = -1, kEdgeLeft = 0, kEdgeTop = 1, kEdgeRight = 2, kEdgeBottom = 3;

// The edge of a taskbar rectangle, by the shell's rule.
int TaskbarEdgeFromRect(const QRect &taskbar);
// A colour of the gradient at `pos` of `extent` (integer multiply-divide per channel).
QColor GradientColorAt(const QColor &from, const QColor &to, int pos, int extent);
// Delphi-style colour number (0x00BBGGRR) as a colour.
QColor ColorFromTColor(quint32 color);

class TCmMSNPopUp;

// One pop-up window; made and freed by TCmMSNPopUp.
class TfrmMSNPopUp : public QWidget {
    Q_OBJECT
public:
    TfrmMSNPopUp(TCmMSNPopUp *component, QWidget *owner, int edge, const QRect &workArea, int offset);
    ~TfrmMSNPopUp() override;

    void ShowPopup();
    int Edge() const { return edge_; }
    int Offset() const { return offset_; }
    // The full-size place the window slides to.
    QRect FinalGeometry() const { return final_; }
    bool Scrolling() const { return tmrScroll_.isActive(); }
    bool ScrollingDown() const { return tmrScrollDown_.isActive(); }
    QTimer &ExitTimer() { return tmrExit_; }
    QLabel *TitleLabel() const { return lblTitle_; }
    QLabel *TextLabel() const { return lblText_; }
    QLabel *GradientImage() const { return imgGradient_; }
    const QPixmap &Background() const { return background_; }

    // One step of each timer (the timers call these).
    void ScrollTick();
    void ExitTick();
    void ScrollDownTick();
    // Closes the window: hidden and freed, or only hidden while a click handler runs.
    void ClosePopup();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void DrawBackground();
    void Click(bool onText, Qt::MouseButton button);
    void ApplyGeometry(const QRect &r);

    QPointer<TCmMSNPopUp> component_;
    int edge_;
    QRect workArea_;
    int offset_;
    QRect final_;
    QRect current_;
    QWidget *pnlBorder_ = nullptr;
    QLabel *imgGradient_ = nullptr;
    QLabel *imgMsn_ = nullptr;
    QLabel *imgIcon_ = nullptr;
    QLabel *lblTitle_ = nullptr;
    QLabel *lblText_ = nullptr;
    QPixmap background_;
    QTimer tmrExit_, tmrScroll_, tmrScrollDown_;
    bool inClick_ = false;
    bool closeAfterClick_ = false;
    bool closed_ = false;
};

class TCmMSNPopUp : public QObject {
    Q_OBJECT
public:
    explicit TCmMSNPopUp(QObject *owner = nullptr);
    ~TCmMSNPopUp() override;

    // ---- properties with their values at construction
    QString Text = QStringLiteral("text");
    QString URL = QStringLiteral("http://www.dravemont.com.br");
    QPixmap IconBitmap;
    int IconLeft = 8, IconTop = 8;
    int TimeOut = 10; // seconds
    int Width = 148, Height = 121;
    QColor GradientColor1 = ColorFromTColor(16764057);
    QColor GradientColor2 = Qt::white;
    TOrientation GradientOrientation = TOrientation::mbVertical;
    QFont Font, HoverFont, TitleFont;
    QString Title = QStringLiteral("title");
    TCmMSNPopUpOptions Options = msnAutoOpenURL | msnCascadePopups | msnAllowScroll | msnAllowHyperlink;
    Qt::Alignment TextAlignment = Qt::AlignHCenter;
    TMSNImageDrawMethod BackgroundDrawMethod = TMSNImageDrawMethod::dmActualSize;
    Qt::CursorShape TextCursor = Qt::ArrowCursor;
    int PopupMarge = 2;
    int PopupStartX = 16, PopupStartY = 2;
    TMSNMonitor DefaultMonitor = TMSNMonitor::mdActiveForm;
    QPixmap BackgroundImage;
    std::function<void(QObject *sender)> OnClick;
    std::function<void(QObject *sender, const QString &url)> OnURLClick;

    int ScrollSpeed() const { return scrollSpeed_; }
    void SetScrollSpeed(int speed) { scrollSpeed_ = qBound(1, speed, 50); }

    // Shows one more pop-up; false when there is no room for another cascaded window.
    bool ShowPopUp();

    int ShowingCount() const { return showing_; }
    QList<TfrmMSNPopUp *> Windows() const;

    // The taskbar edge and the work area; replaced by tests.
    struct ScreenProbe {
        std::function<int()> Edge;
        std::function<QRect()> WorkArea;
    };
    void SetScreenProbe(ScreenProbe probe) { probe_ = std::move(probe); }
    // Opens URL for msnAutoOpenURL; OpenURL by default.
    std::function<bool(const QString &)> OpenPage;

private:
    friend class TfrmMSNPopUp;
    int CurrentEdge() const;
    QRect CurrentWorkArea() const;
    void WindowClosed(TfrmMSNPopUp *window);

    int scrollSpeed_ = 9;
    int showing_ = 0;
    int lastEdge_ = kEdgeUnknown;
    bool edgeSeen_ = false;
    int offset_ = 0;
    ScreenProbe probe_;
    QList<QPointer<TfrmMSNPopUp>> windows_;
};

} // namespace tarvix
