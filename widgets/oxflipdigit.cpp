#include "widgets/oxflipdigit.h"

#include <QLinearGradient>
#include <QPainter>
#include <QTransform>

#include <algorithm>

namespace {
int clamped(int n, int from, int to)
{
    return std::max(std::min(n, to), from);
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
        return;
    }
    _pixmap = QPixmap(size());
    _pixmap.fill(Qt::transparent);
    QPainter painter(&_pixmap);
    painter.drawPixmap(0, 0, drawDigits(_value, rect()));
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
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
    }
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

void OxFlipDigit::paintStatic()
{
    QPainter painter(this);
    drawFrame(&painter, rect());
    painter.drawPixmap(0, 0, _pixmap);
}

void OxFlipDigit::paintSlide()
{
    const QRect r = rect();
    const int f = _timeLine.currentFrame();
    QPainter painter(this);
    painter.fillRect(r, Qt::black);
    drawFrame(&painter, r);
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
    drawFrame(&painter, r);
    painter.drawPixmap(0, 0, _pixmap);

    QTransform transform;
    transform.translate(cx, cy);
    if (f <= 50) {
        // The old card's upper half folds down towards the viewer...
        transform.rotate((-180 * f) / 100, Qt::XAxis);
        painter.setTransform(transform);
        drawFrame(&painter, centred);
        painter.drawPixmap(-cx, -cy, _lastPixmap);
        painter.resetTransform();
        painter.setClipRect(lower);
        drawFrame(&painter, r);
        painter.drawPixmap(0, 0, _lastPixmap);
    } else {
        // ...and the new card's lower half unfolds over the old one.
        painter.setClipRect(lower);
        drawFrame(&painter, r);
        painter.drawPixmap(0, 0, _lastPixmap);
        transform.rotate(180 - (180 * f) / 100, Qt::XAxis);
        painter.setTransform(transform);
        drawFrame(&painter, centred);
        painter.drawPixmap(-cx, -cy, _pixmap);
    }
}

void OxFlipDigit::paintRotate()
{
    const QRect r = rect();
    const int f = _timeLine.currentFrame();
    QPainter painter(this);
    drawFrame(&painter, r);
    painter.setClipRect(r);
    const bool old = f <= 50;
    const int angle = old ? (-180 * f) / 100 : 180 - (180 * f) / 100;
    QTransform transform;
    transform.translate(width() / 2, height() / 2);
    transform.rotate(angle, Qt::XAxis);
    painter.setTransform(transform);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(-width() / 2, -height() / 2, old ? _lastPixmap : _pixmap);
}
