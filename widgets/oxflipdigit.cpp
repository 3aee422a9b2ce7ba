#include "widgets/oxflipdigit.h"

#include "widgets/oxturnedimage.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QLinearGradient>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QtMath>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>

namespace {
int clamped(int n, int from, int to)
{
    return std::max(std::min(n, to), from);
}

// The part of a digits pixmap that is not fully transparent, with a transparent margin, so that
// smooth sampling along its edges reads what it reads in the whole pixmap.
QRect inkRect(const QImage& picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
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

// The card text: two digits, a leading zero below 10.
QString digitsText(int value)
{
    QString text = QString::number(value);
    if (text.size() == 1)
        text.prepend(QLatin1Char('0'));
    return text;
}

// One digit as it appears in its place of a pair, cut to its ink.
struct DigitPicture
{
    QImage image;
    QPoint at;
};

// The twenty pictures (ten digits, left and right place) of one face, size and font; a pair is
// the sum of two of them. Shared by all digits that look alike, as the clock's three do.
struct DigitPictures
{
    bool tabular = false;  // the pair splits at its middle: equal advances, no kerning, no overhang
    std::array<DigitPicture, 20> pictures;
    std::array<bool, 20> made{};
};

std::shared_ptr<DigitPictures> digitPictures(const QString& key, const QFont& font)
{
    static QHash<QString, std::shared_ptr<DigitPictures>> cache;
    auto found = cache.constFind(key);
    if (found != cache.constEnd())
        return found.value();
    if (cache.size() >= 8)  // a few sizes and faces at most; a resize storm must not pile up
        cache.clear();
    auto pictures = std::make_shared<DigitPictures>();
    const QFontMetricsF metrics(font);
    const qreal advance = metrics.horizontalAdvance(QLatin1Char('0'));
    pictures->tabular = advance > 0;
    for (int d = 0; d <= 9 && pictures->tabular; ++d) {
        const QChar digit(QLatin1Char(char('0' + d)));
        const QRectF box = metrics.boundingRect(digit);
        pictures->tabular =
            metrics.horizontalAdvance(digit) == advance && box.left() >= 0 && box.right() <= advance;
        for (int e = 0; e <= 9 && pictures->tabular; ++e)
            pictures->tabular = metrics.horizontalAdvance(digitsText(10 * d + e)) == 2 * advance;
    }
    cache.insert(key, pictures);
    return pictures;
}
}  // namespace

OxFlipDigit::OxFlipDigit(QWidget* parent) : QWidget(parent), _timeLine(600)
{
    _timeLine.setFrameRange(0, 100);
    _timeLine.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&_timeLine, &QTimeLine::frameChanged, this, &OxFlipDigit::onFrameChanged);
    connect(&_timeLine, &QTimeLine::finished, this, qOverload<>(&QWidget::update));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_NoSystemBackground);
}

OxFlipDigit::~OxFlipDigit() = default;

void OxFlipDigit::setValue(int n)
{
    if (n == _value)
        return;
    _value = clamped(n, _rangeFrom, _rangeTo);
    invalidatePixmap();
    update();
}

void OxFlipDigit::flipTo(int n)
{
    if (n == _value)
        return;
    _lastPixmap = digitsPixmap();
    _value = clamped(n, _rangeFrom, _rangeTo);
    _lastInk = _ink;
    preparePixmap();
    _timeLine.stop();
    _timeLine.start();
    if (_transition == Flip)
        prepareFlip();
    // The first frame changes the still ground too; later ones only their band.
    _band = rect();
    update();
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
    invalidatePixmap();
    update();
}

void OxFlipDigit::hideEvent(QHideEvent*)
{
    // Nobody sees the rest of a turn: the still card is what shows when it comes back.
    if (_timeLine.state() == QTimeLine::Running) {
        _timeLine.stop();
        update();
    }
}

const QPixmap& OxFlipDigit::digitsPixmap()
{
    if (_pixmapStale)
        preparePixmap();
    return _pixmap;
}

void OxFlipDigit::preparePixmap()
{
    _pixmapStale = false;
    // An empty widget has nothing to render; a font of pixel size 0 would only warn.
    if (width() <= 0 || height() <= 0) {
        _pixmap = QPixmap();
        _ink = QRect();
        return;
    }
    QFont font;
    font.setFamily(_fontFamily);
    font.setPixelSize(int(_pixmapScale * _fontScale * height()));
    // Keyed by the face actually used, should the family be missing or registered late.
    const QString key = QStringLiteral("%1/%2/%3x%4/%5")
                            .arg(QFontInfo(font).family())
                            .arg(font.pixelSize())
                            .arg(width())
                            .arg(height())
                            .arg(_pixmapScale);
    std::shared_ptr<DigitPictures> pictures = digitPictures(key, font);

    QImage digits(size(), QImage::Format_ARGB32_Premultiplied);
    digits.fill(Qt::transparent);
    // A range set wider than two digits (or below zero) falls back to rendering the whole text.
    if (!pictures->tabular || _value < 0 || _value > 99) {
        QPainter painter(&digits);
        painter.drawPixmap(0, 0, drawDigits(_value, rect()));
        painter.end();
        _ink = inkRect(digits);
        _pixmap = QPixmap::fromImage(digits);
        return;
    }

    // The pair rendered whole is the sum of its digits rendered apart, each in its place: the
    // glyphs never reach the middle, and the smooth scale is a weighted sum of source pixels.
    const QString text = digitsText(_value);
    QPainter painter(&digits);
    painter.setCompositionMode(QPainter::CompositionMode_Plus);
    _ink = QRect();
    for (int place = 0; place < 2; ++place) {
        const int index = 10 * place + text.at(place).digitValue();
        DigitPicture& picture = pictures->pictures[size_t(index)];
        if (!pictures->made[size_t(index)]) {
            QImage alone(size(), QImage::Format_ARGB32_Premultiplied);
            alone.fill(Qt::transparent);
            QPainter p(&alone);
            p.drawPixmap(0, 0, renderDigits(text.at(place).digitValue(), place, rect()));
            p.end();
            const QRect ink = inkRect(alone);
            picture.image = alone.copy(ink);
            picture.at = ink.topLeft();
            pictures->made[size_t(index)] = true;
        }
        if (picture.image.isNull())
            continue;
        painter.drawImage(picture.at, picture.image);
        _ink |= QRect(picture.at, picture.image.size());
    }
    painter.end();
    _pixmap = QPixmap::fromImage(digits);
}

QPixmap OxFlipDigit::drawDigits(int value, const QRect& rect)
{
    return renderDigits(value, -1, rect);
}

// place -1 draws the whole pair; 0 or 1 only its left or right digit, the other clipped away.
QPixmap OxFlipDigit::renderDigits(int value, int place, const QRect& rect)
{
    const QString text = place < 0    ? digitsText(value)
                         : place == 0 ? digitsText(10 * value)
                                      : digitsText(value);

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
    const int middle = work.width() / 2;
    if (place == 0)
        painter.setClipRect(0, 0, middle, work.height());
    else if (place == 1)
        painter.setClipRect(middle, 0, work.width() - middle, work.height());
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

void OxFlipDigit::paintEvent(QPaintEvent* event)
{
    digitsPixmap();
    _paintRows = event->rect() & rect();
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

const QImage& OxFlipDigit::cardFace()
{
    if (_cardFace.size() != size() + QSize(2, 2)) {
        _cardFace = QImage(size() + QSize(2, 2), QImage::Format_ARGB32_Premultiplied);
        _cardFace.fill(Qt::transparent);
        QPainter painter(&_cardFace);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(1, 1);
        drawFrame(&painter, rect());
    }
    return _cardFace;
}

void OxFlipDigit::prepareFlip()
{
    if (_flipKeys[0] == _lastPixmap.cacheKey() && _flipKeys[1] == _pixmap.cacheKey() &&
        _flipGround.size() == size())
        return;
    const auto face = [this](const QPixmap& digits) {
        QImage card = cardFace().copy();
        QPainter painter(&card);
        painter.drawPixmap(1, 1, digits);
        return card;
    };
    // The card that came in last time is the one that goes now.
    if (_flipKeys[1] == _lastPixmap.cacheKey() && _face.size() == cardFace().size()) {
        _lastFace = _face;
        _lastFaceBreaks = std::move(_faceBreaks);
    } else {
        _lastFace = face(_lastPixmap);
        _lastFaceBreaks = OxTurnedImage::breaksOf(_lastFace);
    }
    _face = face(_pixmap);
    _faceBreaks = OxTurnedImage::breaksOf(_face);
    _flipKeys[0] = _lastPixmap.cacheKey();
    _flipKeys[1] = _pixmap.cacheKey();

    // What the card shows around the turning flap: the new card, its lower half covered again
    // by the old one. The card's own lines are the same for both: only the digits differ.
    const int cy = height() / 2;
    const QRect lower(QPoint(0, cy), QPoint(width() - 1, 2 * cy - 1));
    QPixmap& split = _cardPixmaps[2];
    if (split.size() != size()) {
        split = cardPixmap(true);
        split.detach();
        QPainter painter(&split);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipRect(lower);
        drawFrame(&painter, rect());
    }
    _flipGround = QImage(size(), QImage::Format_RGB32);
    QPainter painter(&_flipGround);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawPixmap(0, 0, split);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setClipRegion(QRegion(rect()).subtracted(lower));
    painter.drawPixmap(_ink.topLeft(), _pixmap, _ink);
    painter.setClipRect(lower);
    painter.drawPixmap(_lastInk.topLeft(), _lastPixmap, _lastInk);
}

QRect OxFlipDigit::turningBand() const
{
    const int f = _timeLine.currentFrame();
    const QRect r = rect();
    const QPointF centre(width() / 2, height() / 2);
    if (_transition == Rotate) {
        const bool old = f <= 50;
        const int angle = old ? (-180 * f) / 100 : 180 - (180 * f) / 100;
        const QImage none;
        return OxTurnedImage(none, old ? _lastInk : _ink, -centre, centre, angle, OxTurnedImage::Aliased)
            .bounds(r);
    }
    if (_transition == Flip) {
        const int cy = height() / 2;
        const QRect face(0, 0, width() + 2, height() + 2);
        const QPointF origin = -centre - QPointF(1, 1);
        const QImage none;
        if (f <= 50) {
            // The flap above the middle, and the odd last row that the old lower half leaves.
            const QRect band = OxTurnedImage(none, face, origin, centre, (-180 * f) / 100).bounds(r);
            const QRect upper = band & QRect(0, 0, width(), cy);
            const QRect below = band & QRect(0, 2 * cy, width(), height() - 2 * cy);
            return upper | below;
        }
        const QRect band = OxTurnedImage(none, face, origin, centre, 180 - (180 * f) / 100).bounds(r);
        return band & QRect(0, cy, width(), cy);
    }
    return r;
}

void OxFlipDigit::onFrameChanged()
{
    digitsPixmap();  // the band follows the ink of the size shown now
    // The still ground is the same in every frame of a turn: only what the flap covered before
    // or covers now is painted again.
    const QRect band = _timeLine.state() == QTimeLine::Running ? turningBand() : rect();
    update(_band | band);
    _band = band;
}

const OxFlipDigit::Digits& OxFlipDigit::rotateDigits(bool old)
{
    const QPixmap& pixmap = old ? _lastPixmap : _pixmap;
    Digits& mine = _rotateDigits[old ? 0 : 1];
    const Digits& other = _rotateDigits[old ? 1 : 0];
    if (mine.key != pixmap.cacheKey()) {
        if (other.key == pixmap.cacheKey()) {
            mine = other;  // the digits that came in last time go now
        } else {
            mine.key = pixmap.cacheKey();
            mine.image = pixmap.toImage();
            mine.breaks = OxTurnedImage::breaksOf(mine.image);
        }
    }
    return mine;
}

QImage* OxFlipDigit::writableDevice(QPainter& painter, QPoint* at, QRegion* allowed) const
{
    // The device's own pixels, where writing them is what the painter would do: an image of a
    // format the turned pictures blend onto, unscaled, moved by whole pixels, fully opaque.
    QPaintEngine* engine = painter.paintEngine();
    QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image)
        return nullptr;
    auto* image = static_cast<QImage*>(device);
    if ((image->format() != QImage::Format_ARGB32_Premultiplied && image->format() != QImage::Format_RGB32) ||
        image->devicePixelRatioF() != 1.0 || painter.opacity() != 1.0 ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return nullptr;
    const QTransform transform = painter.deviceTransform();
    if (transform.type() > QTransform::TxTranslate || transform.dx() != std::floor(transform.dx()) ||
        transform.dy() != std::floor(transform.dy()))
        return nullptr;
    *at = QPoint(int(transform.dx()), int(transform.dy()));
    // What the painter may paint, in the widget's coordinates.
    QRegion region(_paintRows);
    if (painter.hasClipping())
        region &= painter.clipRegion();
    QRegion onDevice = region.translated(*at) & image->rect();
    if (!engine->systemClip().isEmpty())
        onDevice &= engine->systemClip();
    *allowed = onDevice.translated(-*at);
    return image;
}

void OxFlipDigit::startFrame(QPainter& painter, const QImage& ground, const QRect& band)
{
    _ground = &ground;
    _frameRows = QRect(0, band.top(), width(), band.height()) & _paintRows;
    _device = writableDevice(painter, &_deviceAt, &_deviceRegion);
    if (_device) {
        // The still ground goes straight to the device and the turning pictures over it there.
        painter.drawImage(_paintRows.topLeft(), ground, _paintRows);
        return;
    }
    if (_frame.size() != ground.size() || _frame.format() != ground.format())
        _frame = QImage(ground.size(), ground.format());
    // Only the rows the turning picture covers: the rest shows the ground itself.
    if (_frameRows.isEmpty())
        return;
    // Row by row: a copy of a few hundred bytes is a plain loop of vector moves everywhere.
    const qsizetype line = ground.bytesPerLine();
    uchar* to = _frame.bits();
    const uchar* from = ground.constBits();
    for (qsizetype at = line * _frameRows.top(); at < line * (_frameRows.bottom() + 1); at += line)
        std::memcpy(to + at, from + at, size_t(line));
}

void OxFlipDigit::blendRows(const OxTurnedImage& turned, int top, int bottom)
{
    if (bottom <= top)
        return;
    const QRect rows = QRect(0, top, width(), bottom - top) & _frameRows;
    if (rows.isEmpty())
        return;
    if (!_device) {
        turned.blendOnto(_frame, rows);
        return;
    }
    for (const QRect& part : _deviceRegion)
        turned.blendOnto(*_device, part & rows, _deviceAt);
}

void OxFlipDigit::showFrame(QPainter& painter)
{
    if (_device)
        return;
    if (_frameRows.isEmpty()) {
        painter.drawImage(_paintRows.topLeft(), *_ground, _paintRows);
        return;
    }
    const QRect above(_paintRows.left(), _paintRows.top(), _paintRows.width(),
                      _frameRows.top() - _paintRows.top());
    const QRect below(QPoint(_paintRows.left(), _frameRows.bottom() + 1), _paintRows.bottomRight());
    if (!above.isEmpty())
        painter.drawImage(above.topLeft(), *_ground, above);
    painter.drawImage(_frameRows.topLeft(), _frame, _frameRows);
    if (!below.isEmpty())
        painter.drawImage(below.topLeft(), *_ground, below);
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
    prepareFlip();
    const int cy = height() / 2;
    const QPointF centre(width() / 2, cy);
    const QPointF origin = -centre - QPointF(1, 1);  // the faces carry a rim of one pixel
    const int f = _timeLine.currentFrame();
    QPainter painter(this);
    startFrame(painter, _flipGround, turningBand());
    if (f <= 50) {
        // The old card's upper half folds down towards the viewer. Its lower half turns away
        // behind the old lower half, which covers it but for the odd last row of an odd height.
        OxTurnedImage flap(_lastFace, _lastFace.rect(), origin, centre, (-180 * f) / 100);
        flap.setBreaks(_lastFaceBreaks);
        blendRows(flap, 0, cy);
        blendRows(flap, 2 * cy, height());
    } else {
        // The new card's lower half unfolds over the old one.
        OxTurnedImage flap(_face, _face.rect(), origin, centre, 180 - (180 * f) / 100);
        flap.setBreaks(_faceBreaks);
        blendRows(flap, cy, 2 * cy);
    }
    showFrame(painter);
}

void OxFlipDigit::paintRotate()
{
    const int f = _timeLine.currentFrame();
    const bool old = f <= 50;
    const int angle = old ? (-180 * f) / 100 : 180 - (180 * f) / 100;
    const QPointF centre(width() / 2, height() / 2);
    const Digits& digits = rotateDigits(old);
    if (_rotateGround.size() != size())
        _rotateGround = cardPixmap(false).toImage().convertToFormat(QImage::Format_RGB32);
    OxTurnedImage turned(digits.image, old ? _lastInk : _ink, -centre, centre, angle, OxTurnedImage::Aliased);
    turned.setBreaks(digits.breaks);
    const QRect band = turned.bounds(rect());
    QPainter painter(this);
    startFrame(painter, _rotateGround, band);
    blendRows(turned, band.top(), band.bottom() + 1);
    showFrame(painter);
}
