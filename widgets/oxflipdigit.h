#pragma once

#include "framework/oxdialwidget.h"

#include <QPixmap>
#include <QTimeLine>
#include <QWidget>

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

    void drawFrame(QPainter* painter, const QRect& r);
    QPixmap drawDigits(int value, const QRect& rect);
    void preparePixmap();

    void paintStatic();
    void paintSlide();
    void paintFlip();
    void paintRotate();

    QString _fontFamily = QStringLiteral("Grado Gradoo Nf");
    double _pixmapScale = 2.7;
    double _fontScale = 0.85;
    FlipMode _transition = Slide;
    QPixmap _pixmap;
    QPixmap _lastPixmap;
    QTimeLine _timeLine;

private:
    // The card frame on a black ground, aliased [0] and antialiased [1], drawn once per size.
    const QPixmap& cardPixmap(bool antialiased);
    QPixmap _cardPixmaps[2];
    QRect _ink;  // inked part of _pixmap
    QRect _lastInk;
};
