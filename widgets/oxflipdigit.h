#pragma once

#include "framework/oxdialwidget.h"
#include "widgets/oxturnedimage.h"

#include <QImage>
#include <QPixmap>
#include <QRegion>
#include <QTimeLine>
#include <QWidget>

#include <vector>

class QPainter;

// A two-digit number on a split-flap card that animates a change of value.
class OxFlipDigit : public QWidget, public OxDialWidget, public OxRangeValue
{
    Q_OBJECT
    Q_DISABLE_COPY(OxFlipDigit)

public:
    enum FlipMode
    {
        Slide,
        Flip,
        Rotate
    };
    Q_ENUM(FlipMode)

    explicit OxFlipDigit(QWidget* parent = nullptr);
    ~OxFlipDigit() override;

    void setTransition(FlipMode mode) { _transition = mode; }
    FlipMode transition() const { return _transition; }

    // True while a change of value is being animated.
    bool isAnimating() const { return _timeLine.state() == QTimeLine::Running; }

    void onDialDeltaChanged(int delta) override;

public slots:
    void setValue(int n) override;
    void flipTo(int n);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

    void drawFrame(QPainter* painter, const QRect& r);
    QPixmap drawDigits(int value, const QRect& rect);
    void preparePixmap();
    // The digits' pixmap is made anew when it is next painted or turned, so a digit nobody sees
    // (a hidden page, a size the layout passes through) makes none.
    void invalidatePixmap() { _pixmapStale = true; }
    // The digits' pixmap for the current value and size, made now if it is out of date.
    const QPixmap& digitsPixmap();

    void paintStatic();
    void paintSlide();
    void paintFlip();
    void paintRotate();

    QString _fontFamily = QStringLiteral("Grado Gradoo Nf");
    double _pixmapScale = 2.7;
    double _fontScale = 0.85;
    FlipMode _transition = Slide;
    QPixmap _pixmap;  // out of date while _pixmapStale: read it through digitsPixmap()
    QPixmap _lastPixmap;
    QTimeLine _timeLine;

private:
    // The card frame on a black ground, aliased [0] and antialiased [1], drawn once per size.
    const QPixmap& cardPixmap(bool antialiased);
    // A digit pair, or one digit of it in its place (0 left, 1 right), rendered as drawDigits does.
    QPixmap renderDigits(int value, int place, const QRect& rect);
    // The antialiased card frame alone, with a transparent rim of one pixel, drawn once per size.
    const QImage& cardFace();
    // The pictures a flip turns and the still part under them, made once per change of value.
    void prepareFlip();
    // The rows the current frame of a turning transition paints over its still ground.
    QRect turningBand() const;
    void onFrameChanged();
    // A frame is put together straight on the painter's device where it is an image the turned
    // pictures can be blended onto, else in _frame over the rows of band the paint event asks
    // for, the rest of what it asks for being the still ground, shown as it is.
    void startFrame(QPainter& painter, const QImage& ground, const QRect& band);
    void blendRows(const OxTurnedImage& turned, int top, int bottom);
    void showFrame(QPainter& painter);
    // The painter's device, if its pixels can be written directly; then where the widget's
    // origin lies on it and the part of the widget the painter may paint.
    QImage* writableDevice(QPainter& painter, QPoint* at, QRegion* allowed) const;

    QPixmap _cardPixmaps[3];  // [2]: antialiased, its lower half drawn a second time, as a flip does
    QImage _cardFace;
    QRect _ink;  // inked part of _pixmap
    QRect _lastInk;

    // Turning transitions: the cards with their digits, rimmed like cardFace(), the still ground
    // (the new upper half over the old lower half) and the frame being put together.
    QImage _lastFace;
    QImage _face;
    OxTurnedImage::Breaks _lastFaceBreaks;
    OxTurnedImage::Breaks _faceBreaks;
    QImage _flipGround;
    qint64 _flipKeys[2] = {0, 0};  // the digit pixmaps the flip pictures were made from
    QImage _rotateGround;          // the still card of Rotate, in the frame's format
    struct Digits
    {
        qint64 key = 0;  // cacheKey() of the digit pixmap
        QImage image;
        OxTurnedImage::Breaks breaks;
    };
    Digits _rotateDigits[2];  // _lastPixmap and _pixmap as Rotate samples them
    const Digits& rotateDigits(bool old);
    QImage _frame;
    const QImage* _ground = nullptr;
    QRect _paintRows;           // of the paint event being served
    QRect _frameRows;           // of them, the ones the turning pictures cover
    QImage* _device = nullptr;  // the painter's device, written directly
    QPoint _deviceAt;
    QRegion _deviceRegion;
    QRect _band;  // painted by the last frame
    bool _pixmapStale = true;
};
