#include "widgets/oxflipdigit.h"

#include <QLinearGradient>
#include <QPainter>
#include <QTransform>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {
int clamped(int n, int from, int to)
{
    return std::max(std::min(n, to), from);
}

// The part of a digits pixmap that is not fully transparent, with a transparent margin, so that
// smooth sampling along its edges reads what it reads in the whole pixmap.
QRect inkRect(const QPixmap& pixmap)
{
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int left = image.width();
    int right = -1;
    int top = image.height();
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) == 0)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0)
        return QRect();
    return QRect(QPoint(left, top), QPoint(right, bottom)).adjusted(-2, -2, 2, 2).intersected(image.rect());
}

// Draws only the inked part of `pixmap`, placed as if the whole were drawn at `origin`, under a
// painter transform that turns the card by `angle` about its horizontal centre line: under a
// perspective transform every painted pixel costs, and the rest of the pixmap is transparent.
// Turned, each painted row samples the pixmap once but spans about 1/cos(angle) of its rows, so
// the transparent margin above and below the ink grows with the squeeze.
void drawInk(QPainter& painter, const QPointF& origin, const QPixmap& pixmap, QRect ink, int angle)
{
    if (ink.isEmpty())
        return;
    const double squeeze = std::abs(std::cos(qDegreesToRadians(double(angle))));
    if (squeeze < 0.05) {
        ink.setTop(0);
        ink.setBottom(pixmap.height() - 1);
    } else {
        const int extra = int(std::ceil(1.0 / squeeze));
        ink = ink.adjusted(0, -extra, 0, extra).intersected(pixmap.rect());
    }
    painter.drawPixmap(origin + ink.topLeft(), pixmap, QRectF(ink));
}
}  // namespace

OxFlipDigit::OxFlipDigit(QWidget* parent) : QWidget(parent), _timeLine(600)
{
    _timeLine.setFrameRange(0, 100);
    _timeLine.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&_timeLine, &QTimeLine::frameChanged, this, qOverload<>(&QWidget::update));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_NoSystemBackground);
}

OxFlipDigit::~OxFlipDigit() = default;

void OxFlipDigit::setValue(int n)
{
    if (n == _value)
        return;
    _value = clamped(n, _rangeFrom, _rangeTo);
    preparePixmap();
    update();
}

void OxFlipDigit::flipTo(int n)
{
    if (n == _value)
        return;
    _value = clamped(n, _rangeFrom, _rangeTo);
    _lastPixmap = _pixmap;
    _lastInk = _ink;
    preparePixmap();
    _timeLine.stop();
    _timeLine.start();
}

void OxFlipDigit::onDialDeltaChanged(int delta)
{
    const int target = clamped(_value + delta, _rangeFrom, _rangeTo);
    if (target == _value)
        return;
    setValue(target);
    update();
}

void OxFlipDigit::resizeEvent(QResizeEvent*)
{
    preparePixmap();
    update();
}

void OxFlipDigit::preparePixmap()
{
    // An empty widget has nothing to render; a font of pixel size 0 would only warn.
    if (width() <= 0 || height() <= 0) {
        _pixmap = QPixmap();
        _ink = QRect();
        return;
    }
    _pixmap = QPixmap(size());
    _pixmap.fill(Qt::transparent);
    QPainter painter(&_pixmap);
    painter.drawPixmap(0, 0, drawDigits(_value, rect()));
    painter.end();
    _ink = inkRect(_pixmap);
}

QPixmap OxFlipDigit::drawDigits(int value, const QRect& rect)
{
    QString text = QString::number(value);
    if (text.size() == 1)
        text.prepend(QLatin1Char('0'));

    QFont font;
    font.setFamily(_fontFamily);
    font.setPixelSize(int(_pixmapScale * _fontScale * rect.height()));

    QPixmap work(qRound(rect.width() * _pixmapScale), qRound(rect.height() * _pixmapScale));
    work.fill(Qt::transparent);

    // The sharp change at the middle gives the glyphs the two tones of a split card.
    QLinearGradient gradient(0, 0, 0, work.height());
    gradient.setColorAt(0.0, QColor(128, 128, 128));
    gradient.setColorAt(0.49, QColor(64, 64, 64));
    gradient.setColorAt(0.51, QColor(128, 128, 128));
    gradient.setColorAt(1.0, QColor(16, 16, 16));
    QPen pen;
    pen.setBrush(gradient);

    QPainter painter(&work);
    painter.setFont(font);
    painter.setPen(pen);
    QRect textRect = work.rect();
    textRect.setTop(-100);  // glyphs sit a little above the centre, as on a real card
    painter.drawText(textRect, Qt::AlignCenter, text);
    painter.end();

    return work.scaledToWidth(width(), Qt::SmoothTransformation);
}

void OxFlipDigit::drawFrame(QPainter* painter, const QRect& r)
{
    const int x = r.x();
    const int y = r.y();
    const int w = r.width();
    const int h = r.height();
    const int bottom = y + h - 1;

    QLinearGradient gradient(x, y, x, bottom);
    gradient.setColorAt(0.0, QColor(245, 245, 245));
    gradient.setColorAt(0.49, QColor(192, 192, 192));
    gradient.setColorAt(0.51, QColor(245, 245, 245));
    gradient.setColorAt(1.0, QColor(192, 192, 192));
    painter->setPen(Qt::NoPen);
    painter->setBrush(gradient);
    painter->drawRoundedRect(x, y, w, h, 15, 15, Qt::RelativeSize);

    painter->setPen(QColor(181, 181, 181));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(x + 1, y + 4, w - 2, h - 8, 15, 15, Qt::RelativeSize);

    const int m = y + h / 2 - 1;
    painter->setPen(QColor(159, 159, 159));
    painter->drawLine(x, m, x + w - 1, m);
}

void OxFlipDigit::paintEvent(QPaintEvent*)
{
    // Every painter starts with the card on its black ground over the whole widget, which is
    // what filling with black and then drawing the frame would leave.
    if (_timeLine.state() == QTimeLine::Running) {
        switch (_transition) {
        case Slide:
            paintSlide();
            break;
        case Flip:
            paintFlip();
            break;
        case Rotate:
            paintRotate();
            break;
        }
    } else {
        paintStatic();
    }
    drawMark(this);
}

const QPixmap& OxFlipDigit::cardPixmap(bool antialiased)
{
    QPixmap& card = _cardPixmaps[antialiased ? 1 : 0];
    if (card.size() != size()) {
        card = QPixmap(size());
        card.fill(Qt::black);
        QPainter painter(&card);
        painter.setRenderHint(QPainter::Antialiasing, antialiased);
        drawFrame(&painter, rect());
    }
    return card;
}

void OxFlipDigit::paintStatic()
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, cardPixmap(false));
    painter.drawPixmap(0, 0, _pixmap);
}

void OxFlipDigit::paintSlide()
{
    const QRect r = rect();
    const int f = _timeLine.currentFrame();
    QPainter painter(this);
    painter.drawPixmap(0, 0, cardPixmap(false));
    painter.setClipRect(r);
    const int d = height() * f / 100;
    painter.drawPixmap(0, d, _lastPixmap);
    painter.drawPixmap(0, d - height(), _pixmap);
}

void OxFlipDigit::paintFlip()
{
    const QRect r = rect();
    const int cx = width() / 2;
    const int cy = height() / 2;
    const QRect lower(QPoint(0, cy), QPoint(width() - 1, 2 * cy - 1));
    const QRect centred = r.translated(-cx, -cy);
    const int f = _timeLine.currentFrame();

    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.drawPixmap(0, 0, cardPixmap(true));
    painter.drawPixmap(0, 0, _pixmap);

    QTransform transform;
    transform.translate(cx, cy);
    if (f <= 50) {
        // The old card's upper half folds down towards the viewer. Of the lower half, the part
        // that is painted over again below needs no folding card: all but the rounded corners.
        const int angle = (-180 * f) / 100;
        QRegion folding = QRegion(r).subtracted(lower);
        const int cornerWidth = width() * 15 / 200 + 2;
        const int cornerHeight = height() * 15 / 200 + 2;
        folding += QRect(0, 2 * cy - cornerHeight, cornerWidth, cornerHeight);
        folding += QRect(width() - cornerWidth, 2 * cy - cornerHeight, cornerWidth, cornerHeight);
        painter.setClipRegion(folding);
        transform.rotate(angle, Qt::XAxis);
        painter.setTransform(transform);
        drawFrame(&painter, centred);
        drawInk(painter, QPointF(-cx, -cy), _lastPixmap, _lastInk, angle);
        painter.resetTransform();
        painter.setClipRect(lower);
        drawFrame(&painter, r);
        painter.drawPixmap(0, 0, _lastPixmap);
    } else {
        // The new card's lower half unfolds over the old one.
        const int angle = 180 - (180 * f) / 100;
        painter.setClipRect(lower);
        drawFrame(&painter, r);
        painter.drawPixmap(0, 0, _lastPixmap);
        transform.rotate(angle, Qt::XAxis);
        painter.setTransform(transform);
        drawFrame(&painter, centred);
        drawInk(painter, QPointF(-cx, -cy), _pixmap, _ink, angle);
    }
}

void OxFlipDigit::paintRotate()
{
    const QRect r = rect();
    const int f = _timeLine.currentFrame();
    QPainter painter(this);
    painter.drawPixmap(0, 0, cardPixmap(false));
    painter.setClipRect(r);
    const bool old = f <= 50;
    const int angle = old ? (-180 * f) / 100 : 180 - (180 * f) / 100;
    QTransform transform;
    transform.translate(width() / 2, height() / 2);
    transform.rotate(angle, Qt::XAxis);
    painter.setTransform(transform);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    drawInk(painter, QPointF(-width() / 2, -height() / 2), old ? _lastPixmap : _pixmap, old ? _lastInk : _ink,
            angle);
}
