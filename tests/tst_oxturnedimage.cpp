/*
 * Holds OxTurnedImage to a slow reference, bit for bit. A noisy source picture is turned about a
 * horizontal axis in perspective and blended onto a patterned ground twice: by plainTurn, one
 * pixel at a time, and by the class. The class then repeats the work with its list of changes
 * prepared beforehand, and once more in two parts on a larger image. Because the images must be
 * equal and not merely alike, every truncation and rounding step in the helpers belongs to the
 * rule, and changing one here means changing the class too.
 */
#include "widgets/oxturnedimage.h"

#include "support/testmain.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QtMath>

#include <cmath>

namespace {

// A picture that changes at almost every column in some bands and not at all in others, with
// opaque, translucent and transparent pixels: long runs and long stretches of changes in one row.
QImage stripedNoise(QSize size, bool rim)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // The fixed seed gives the same picture on every run, so a failure can be repeated.
    QRandomGenerator random(7);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const QRgb flat = qPremultiply(qRgba(200, 40 + y, 90, 255));
        for (int x = 0; x < size.width(); ++x) {
            // Blocks of 23 by 17 pixels, one in three of them flat: in the top rows columns 0 to
            // 22 are flat, 23 to 68 noisy, 69 to 91 flat again.
            const bool noisy = (x / 23 + y / 17) % 3 != 0;
            const int alpha = int(random.bounded(4)) == 0   ? 0
                              : int(random.bounded(3)) == 0 ? 255
                                                            : 40 + int(random.bounded(200));
            line[x] = noisy ? qPremultiply(qRgba(int(random.bounded(256)), int(random.bounded(256)),
                                                 int(random.bounded(256)), alpha))
                            : flat;
        }
    }
    if (rim) {
        // Antialiased pictures bring a transparent border of their own.
        QPainter painter(&image);
        // In the default mode a transparent pen would change nothing; Source makes it overwrite
        // the outermost pixels.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setPen(Qt::transparent);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRect(QPoint(0, 0), size - QSize(1, 1)));
    }
    return image;
}

// The same picture with blue, green and red alike, as the card and its digits are.
QImage greyed(const QImage& picture)
{
    QImage image = picture;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int g = qGreen(line[x]);
            // Green is no larger than alpha in a premultiplied pixel, so the grey one is still
            // valid.
            line[x] = qRgba(g, g, g, qAlpha(line[x]));
        }
    }
    return image;
}

QImage ground(QSize size, bool grey)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const int g = (y * 5) & 255;
            image.setPixel(x, y, grey ? qRgb(g, g, g) : qRgb((x * 7) & 255, g, ((x + y) * 3) & 255));
        }
    return image;
}

// The sampling rule pixel by pixel, the plain way: every target row samples one pair of source
// rows mixed by its fraction, stretched along the row, and put over the target.
quint32 mixed(quint32 a, quint32 b, quint32 t)
{
    // Each channel, alpha included, is weighted in 256ths and cut down, not rounded: 100 and 200
    // with t = 64 give (19200 + 12800) >> 8 = 125. With t = 0 the result is exactly a.
    quint32 out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= ((((a >> shift) & 255) * (256 - t) + ((b >> shift) & 255) * t) >> 8) << shift;
    return out;
}

quint32 over(quint32 p, quint32 under)
{
    const quint32 alpha = p >> 24;
    if (alpha == 0)
        return under;
    // Premultiplied source-over: p plus what its alpha lets through of the ground. The shifts
    // stand in for a rounded division by 255: 200 under alpha 155 gives c = 20000, and (20000 + 78
    // + 128) >> 8 = 78.
    quint32 out = p;
    for (int shift = 0; shift < 32; shift += 8) {
        const quint32 c = ((under >> shift) & 255) * (255 - alpha);
        out += (((c + (c >> 8) + 128) >> 8) & 255) << shift;
    }
    return out;
}

void plainTurn(const QImage& source, QPointF origin, QPointF centre, double degrees, bool aliased,
               QImage& target)
{
    const double s = degrees == 90 ? 1.0 : std::sin(qDegreesToRadians(degrees));
    const double c = degrees == 90 ? 0.0 : std::cos(qDegreesToRadians(degrees));
    const int width = source.width();
    const int height = source.height();
    for (int y = 0; y < target.height(); ++y) {
        const double u = y + 0.5 - centre.y();
        // Undoes the perspective: a point at height local on the picture appears at u = local * c
        // / w, with w = 1 - local * s / 1024. Solved for local this is the line below; w then also
        // scales the columns of the row.
        const double local = u / (c + u * s / 1024.0);
        const double w = 1.0 - local * s / 1024.0;
        if (w <= 0.0)
            continue;
        const double sy = local - origin.y() - 0.5;
        int y0 = int(std::floor(sy));
        int y1 = y0 + 1;
        if (aliased) {
            // Aliased edges are hard: a row counts only if its centre falls inside the picture,
            // and neighbours beyond the edge repeat it. Antialiased ones mix with transparent
            // pixels outside instead.
            if (sy < -0.5 || sy >= height - 0.5)
                continue;
            y0 = std::max(y0, 0);
            y1 = std::min(y1, height - 1);
        }
        const quint32 dy = quint32((sy - std::floor(sy)) * 256.0);
        const auto at = [&](int row, int x) -> quint32 {
            if (aliased)
                x = std::max(0, std::min(x, width - 1));
            if (row < 0 || row >= height || x < 0 || x >= width)
                return 0;
            return source.pixel(x, row);
        };
        const auto rowAt = [&](int x) { return mixed(at(y0, x), at(y1, x), dy); };
        const double a = (0.5 - centre.x()) * w - origin.x() - 0.5;
        // The target columns whose source position a + w * x lies from -1 up to, but not
        // including, width. At 0 degrees the test has a = -10 and w = 1, so columns 9 to 240;
        // aliased edges start at 10.
        int first = std::max(0, int(std::ceil((-1 - a) / w)));
        int last = std::min(target.width() - 1, int(std::ceil((width - a) / w)) - 1);
        if (aliased) {
            first = std::max(first, int(std::ceil((-0.5 - a) / w)));
            last = std::min(last, int(std::ceil((width - 0.5 - a) / w)) - 1);
        }
        // Positions run in 16.16 fixed point and the rounded step is added up along the row;
        // working out each position afresh could give other fractions.
        const qint64 step = std::llround(w * 65536.0);
        qint64 fx = std::llround((a + w * first) * 65536.0);
        for (int x = first; x <= last; ++x, fx += step) {
            const int x0 = int(fx >> 16);
            // Rounding can carry a position just past the limits worked out above. It only grows
            // along the row, so the far side can end the loop.
            if (x0 < -1)
                continue;
            if (x0 >= width)
                break;
            const quint32 p = mixed(rowAt(x0), rowAt(x0 + 1), quint32(fx >> 8) & 255);
            target.setPixel(x, y, over(p, target.pixel(x, y)));
        }
    }
}

}  // namespace

class TestOxTurnedImage : public QObject
{
    Q_OBJECT

private slots:
    void blendsAsThePlainRule_data()
    {
        QTest::addColumn<int>("degrees");
        QTest::addColumn<bool>("antialiased");
        QTest::addColumn<bool>("greyPicture");
        QTest::addColumn<bool>("greyGround");
        const struct
        {
            const char* name;
            bool picture;
            bool ground;
        } kinds[] = {{"colour", false, false}, {"grey", true, true}, {"grey on colour", true, false}};
        for (int degrees : {-89, -60, -30, -7, 0, 5, 33, 61, 88})
            for (bool antialiased : {false, true})
                for (const auto& kind : kinds)
                    QTest::addRow("%d degrees, %s, %s", degrees, antialiased ? "antialiased" : "aliased",
                                  kind.name)
                        << degrees << antialiased << kind.picture << kind.ground;
    }

    // Runs filled at once and stretches of changes four pixels at a time, grey pixels two
    // channels for four where all are grey: the same pixels as the rule applied pixel by pixel.
    void blendsAsThePlainRule()
    {
        QFETCH(int, degrees);
        QFETCH(bool, antialiased);
        QFETCH(bool, greyPicture);
        QFETCH(bool, greyGround);
        const QSize size(231, 97);
        const QImage noise = stripedNoise(size, antialiased);
        const QImage picture = greyPicture ? greyed(noise) : noise;
        // Whole-number halves put the centre at (125, 68) and the origin at (-115, -48), so at 0
        // degrees the picture's corner lies at (10, 20), with ground left on all sides.
        const QPointF centre(size.width() / 2 + 10, size.height() / 2 + 20);
        const QPointF origin = -QPointF(size.width() / 2, size.height() / 2);
        QImage expected = ground(size + QSize(20, 40), greyGround);
        plainTurn(picture, origin, centre, degrees, !antialiased, expected);

        const OxTurnedImage::Edges edges = antialiased ? OxTurnedImage::Antialiased : OxTurnedImage::Aliased;
        OxTurnedImage turned(picture, picture.rect(), origin, centre, degrees, edges);
        QImage shown = ground(expected.size(), greyGround);
        const QRect band = turned.bounds(shown.rect());
        turned.blendOnto(shown, band);
        QCOMPARE(shown, expected);

        // With the changes listed once, as the digits keep them.
        const OxTurnedImage::Breaks breaks = OxTurnedImage::breaksOf(picture);
        QCOMPARE(breaks.grey, greyPicture);
        turned.setBreaks(breaks);
        QImage listed = ground(expected.size(), greyGround);
        turned.blendOnto(listed, band);
        QCOMPARE(listed, expected);

        // Parts of the rows on a larger image, placed off its origin: each part as in the whole.
        const QPoint at(13, 7);
        QImage placed(expected.size() + QSize(30, 20), QImage::Format_RGB32);
        placed.fill(Qt::darkCyan);
        QPainter(&placed).drawImage(at, ground(expected.size(), greyGround));
        const QImage untouched = placed;
        // The parts share no column, so no pixel is blended twice. The second starts three rows
        // below the band's top and runs three rows past its end.
        const QRect parts[] = {QRect(0, band.top(), 70, band.height() / 2),
                               QRect(70, band.top() + 3, expected.width() - 70, band.height())};
        for (const QRect& part : parts)
            turned.blendOnto(placed, part, at);
        for (int y = 0; y < placed.height(); ++y)
            for (int x = 0; x < placed.width(); ++x) {
                const QPoint p = QPoint(x, y) - at;
                const bool inside = parts[0].contains(p) || parts[1].contains(p);
                const QRgb wanted = inside ? expected.pixel(p) : untouched.pixel(x, y);
                if (placed.pixel(x, y) != wanted)
                    QFAIL(qPrintable(QStringLiteral("pixel %1, %2").arg(x).arg(y)));
            }
    }
};

TONVIK_TEST_MAIN(TestOxTurnedImage)
#include "tst_oxturnedimage.moc"
