#include "widgets/oxturnedimage.h"

#include <QtMath>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {
// QTransform's distance from the eye to the plane for its perspective rotations.
constexpr double InverseEyeDistance = 1.0 / 1024.0;

// std::llround() without the call into the library: v less trunc(v) is exact.
inline qint64 rounded(double v)
{
    qint64 r = qint64(v);
    const double f = v - double(r);
    r += f >= 0.5 ? 1 : f <= -0.5 ? -1 : 0;
    return r;
}

// a and b mixed as (256 - t) : t, each premultiplied channel apart.
inline quint32 mix(quint32 a, quint32 b, quint32 t)
{
    const quint32 it = 256 - t;
    const quint32 rb = (((a & 0xff00ff) * it + (b & 0xff00ff) * t) >> 8) & 0xff00ff;
    const quint32 ag = (((a >> 8) & 0xff00ff) * it + ((b >> 8) & 0xff00ff) * t) & 0xff00ff00;
    return rb | ag;
}

// x times a / 255, each channel apart, rounded as QPainter's source-over rounds it.
inline quint32 byteMul(quint32 x, quint32 a)
{
    quint32 t = (x & 0xff00ff) * a;
    t = ((t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    quint32 u = ((x >> 8) & 0xff00ff) * a;
    u = (u + ((u >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return t | u;
}

// The pixel p over the pixel under it, as QPainter's source-over puts it. A transparent p is
// all zero and byteMul(x, 255) is x: no pixel needs a case of its own.
inline quint32 over(quint32 p, quint32 under)
{
    return p + byteMul(under, 255 - (p >> 24));
}

// Four pixels side by side (SSE2 on x86-64, NEON on ARM), and their channels as 16-bit lanes:
// blue and green in the first of each pixel's two, red and alpha in the second.
using Lanes = quint32 __attribute__((vector_size(16)));
using Channels = quint16 __attribute__((vector_size(16)));

inline Lanes load4(const quint32* p)
{
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store4(quint32* p, Lanes v)
{
    std::memcpy(p, &v, sizeof v);
}

// mix() of four pixels at once, t in both lanes of each pixel: the products stay below 2^16.
inline Lanes mix4(Lanes a, Lanes b, Channels t)
{
    const Channels a16 = Channels(a);
    const Channels b16 = Channels(b);
    const Channels it = 256 - t;
    const Channels low = ((a16 & 0xff) * it + (b16 & 0xff) * t) >> 8;
    const Channels high = ((a16 >> 8) * it + (b16 >> 8) * t) >> 8;
    return Lanes(low | (high << 8));
}

// over() of four pixels at once.
inline Lanes over4(Lanes p, Lanes under)
{
    const Lanes alpha = p >> 24;
    const Lanes ia = 255 - alpha;
    const Channels a = Channels(ia | (ia << 16));
    const Channels x = Channels(under);
    Channels low = (x & 0xff) * a;
    low = (low + (low >> 8) + 0x80) >> 8;
    Channels high = (x >> 8) * a;
    high = (high + (high >> 8) + 0x80) >> 8;
    return p + Lanes(low | (high << 8));
}

// Grey pixels, blue, green and red alike, as green and alpha in the 16-bit lanes: mixed and put
// over grey pixels, they give what all four channels give, with half the work.
inline Channels greyOf(Lanes p)
{
    return Channels(p) >> 8;
}

inline bool allGrey(Lanes p)
{
    const Lanes apart = (p ^ (p >> 8)) & 0xffff;
    quint64 halves[2];
    std::memcpy(halves, &apart, sizeof halves);
    return (halves[0] | halves[1]) == 0;
}

inline Channels mixGrey(Channels a, Channels b, Channels t)
{
    return (a * (256 - t) + b * t) >> 8;
}

inline Channels overGrey(Channels p, Channels under)
{
    const Lanes ia = 255 - (Lanes(p) >> 16);
    Channels x = under * Channels(ia | (ia << 16));
    x = (x + (x >> 8) + 0x80) >> 8;
    return p + x;
}

inline Lanes fromGrey(Channels c)
{
    const Lanes ga = Lanes(c);
    const Lanes g = ga & 0xff;
    return (ga << 8) | g | (g << 16);
}

// n target pixels covered by p: stored four at a time where it is opaque, as the card mostly is.
inline void fill(quint32* out, int n, quint32 p)
{
    const quint32 alpha = p >> 24;
    if (alpha == 0 || n <= 0)
        return;
    if (alpha != 255) {
        for (int k = 0; k < n; ++k)
            out[k] = p + byteMul(out[k], 255 - alpha);
        return;
    }
    const Lanes four = {p, p, p, p};
    if (n < 4) {
        for (int k = 0; k < n; ++k)
            out[k] = p;
        return;
    }
    // Sixteen a round, then the last four stored where they end, over some already stored.
    int k = 0;
    for (; k + 16 <= n; k += 16) {
        store4(out + k, four);
        store4(out + k + 4, four);
        store4(out + k + 8, four);
        store4(out + k + 12, four);
    }
    for (; k + 4 < n; k += 4)
        store4(out + k, four);
    store4(out + n - 4, four);
}
}  // namespace

OxTurnedImage::OxTurnedImage(const QImage& source, const QRect& inked, QPointF origin, QPointF centre,
                             double degrees, Edges edges)
    : _source(source), _inked(source.isNull() ? inked : inked.intersected(source.rect())), _origin(origin),
      _centre(centre), _edges(edges)
{
    // The exact values QTransform takes at the quarter turns, so that edge-on is edge-on.
    if (degrees == 90.0 || degrees == -270.0) {
        _sin = 1.0;
        _cos = 0.0;
    } else if (degrees == 270.0 || degrees == -90.0) {
        _sin = -1.0;
        _cos = 0.0;
    } else if (degrees == 180.0) {
        _sin = 0.0;
        _cos = -1.0;
    } else {
        _sin = std::sin(qDegreesToRadians(degrees));
        _cos = std::cos(qDegreesToRadians(degrees));
    }
}

OxTurnedImage::Breaks OxTurnedImage::breaksOf(const QImage& source)
{
    const int width = source.width();
    const int height = std::max(source.height(), 0);
    // The columns where each row changes. Most of a row repeats its left neighbour: four pixels
    // are compared with their neighbours at once.
    std::vector<quint16> changes;
    std::vector<quint32> rowStart(size_t(height) + 1, 0u);
    // Whether blue, green and red are alike everywhere is seen on the way: the pixels that
    // differ from their neighbours, and the neighbours of runs.
    quint64 apart = 0;
    for (int y = 0; y < height; ++y) {
        rowStart[size_t(y)] = quint32(changes.size());
        const auto* line = reinterpret_cast<const quint32*>(source.constScanLine(y));
        for (int x = 0; x + 1 < width;) {
            if (x + 5 <= width) {
                quint64 here[2];
                quint64 right[2];
                std::memcpy(here, line + x, sizeof here);
                std::memcpy(right, line + x + 1, sizeof right);
                if (((here[0] ^ right[0]) | (here[1] ^ right[1])) == 0) {
                    apart |= here[0] ^ (here[0] >> 8);
                    x += 4;
                    continue;
                }
            }
            apart |= line[x] ^ (line[x] >> 8);
            if (line[x] != line[x + 1])
                changes.push_back(quint16(x));
            ++x;
        }
        if (width > 0)
            apart |= line[width - 1] ^ (line[width - 1] >> 8);
    }
    rowStart[size_t(height)] = quint32(changes.size());

    // Those of each pair of rows merged, and gathered into stretches.
    Breaks breaks;
    breaks.grey = (apart & 0x0000ffff0000ffffu) == 0;
    breaks.pairStart.reserve(size_t(height) + 2);
    for (int y = -1; y < height; ++y) {
        breaks.pairStart.push_back(quint32(breaks.columns.size()));
        const quint16* upper = changes.data() + (y >= 0 ? rowStart[size_t(y)] : 0);
        const quint16* upperEnd = changes.data() + (y >= 0 ? rowStart[size_t(y) + 1] : 0);
        const quint16* lower = changes.data() + (y + 1 < height ? rowStart[size_t(y) + 1] : 0);
        const quint16* lowerEnd = changes.data() + (y + 1 < height ? rowStart[size_t(y) + 2] : 0);
        int first = -1;
        int last = -1;
        while (upper != upperEnd || lower != lowerEnd) {
            int column;
            if (lower == lowerEnd || (upper != upperEnd && *upper <= *lower))
                column = *upper++;
            else
                column = *lower++;
            if (first >= 0 && column <= last + Near) {
                last = std::max(last, column);
                continue;
            }
            if (first >= 0) {
                breaks.columns.push_back(quint16(first));
                breaks.columns.push_back(quint16(last));
            }
            first = last = column;
        }
        if (first >= 0) {
            breaks.columns.push_back(quint16(first));
            breaks.columns.push_back(quint16(last));
        }
        // Beyond every column: the walk needs no end test.
        breaks.columns.push_back(0xffff);
        breaks.columns.push_back(0xffff);
    }
    breaks.pairStart.push_back(quint32(breaks.columns.size()));
    return breaks;
}

QRect OxTurnedImage::bounds(const QRect& target) const
{
    if (_inked.isEmpty() || _cos == 0.0)
        return QRect();
    // One transparent row beyond the ink on either side still picks up some of it.
    double ends[2] = {_origin.y() + _inked.top() - 1.0, _origin.y() + _inked.bottom() + 2.0};
    for (double& y : ends) {
        const double w = 1.0 - y * _sin * InverseEyeDistance;
        if (w <= 0.0)
            return target;
        y = _centre.y() + y * _cos / w;
    }
    const int top = int(std::floor(std::min(ends[0], ends[1]))) - 1;
    const int bottom = int(std::ceil(std::max(ends[0], ends[1]))) + 1;
    return QRect(target.left(), top, target.width(), bottom - top + 1).intersected(target);
}

void OxTurnedImage::blendOnto(QImage& target, const QRect& area, QPoint at) const
{
    if (_source.isNull() || _inked.isEmpty() || _cos == 0.0 || area.isEmpty())
        return;
    const QRect clipped = area & target.rect().translated(-at);
    if (clipped.isEmpty())
        return;
    Breaks own;
    if (!_breaks)
        own = breaksOf(_source);
    const Breaks& breaks = _breaks ? *_breaks : own;
    const bool grey = breaks.grey;
    const std::vector<quint32> none(size_t(_source.width()), 0u);
    // Positions in 16.16 fixed point fit 32 bits (and four 32-bit lanes) for any picture of this
    // program.
    const bool vectors = _source.width() < 16384 && target.width() < 16384;
    const int left = _inked.left();
    const int right = _inked.right();
    const int sourceWidth = _source.width();
    const int sourceHeight = _source.height();
    // Sampling beyond the picture repeats its edge where the edges are aliased; beyond the ink
    // everything is transparent, and so are the picture's own pixels there.
    const bool repeatLeft = _edges == Aliased && left == 0;
    const bool repeatRight = _edges == Aliased && right == sourceWidth - 1;
    const uchar* sourceBits = _source.constBits();
    const qsizetype sourceLine = _source.bytesPerLine();
    uchar* targetBits = target.bits();
    const qsizetype targetLine = target.bytesPerLine();
    const int targetRight = target.width() - 1 - at.x();

    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        // Undo the projection for the centre of the target row: local row, then its stretch.
        const double u = y + 0.5 - _centre.y();
        const double denominator = _cos + u * _sin * InverseEyeDistance;
        if (denominator == 0.0)
            continue;
        const double local = u / denominator;
        const double w = 1.0 - local * _sin * InverseEyeDistance;
        if (w <= 0.0)
            continue;
        const double sy = local - _origin.y() - 0.5;
        int y0 = int(std::floor(sy));
        int y1 = y0 + 1;
        if (_edges == Aliased) {
            if (sy < -0.5 || sy >= sourceHeight - 0.5)
                continue;
            y0 = std::max(y0, 0);
            y1 = std::min(y1, sourceHeight - 1);
        }
        if (y1 < _inked.top() || y0 > _inked.bottom())
            continue;
        const quint32 dy = quint32((sy - std::floor(sy)) * 256.0);
        const bool hasUpper = y0 >= _inked.top() && y0 <= _inked.bottom();
        const bool hasLower = y1 >= _inked.top() && y1 <= _inked.bottom() && dy != 0;
        // A missing row reads as transparent.
        const auto* upper =
            hasUpper ? reinterpret_cast<const quint32*>(sourceBits + sourceLine * y0) : none.data();
        const auto* lower =
            hasLower ? reinterpret_cast<const quint32*>(sourceBits + sourceLine * y1) : none.data();
        const Channels dy4 = Channels{} + quint16(dy);
        // The mixed row, also before and after the picture.
        const quint32 beforeInk = repeatLeft ? mix(upper[left], lower[left], dy) : 0u;
        const quint32 afterInk = repeatRight ? mix(upper[right], lower[right], dy) : 0u;
        const auto mixedAt = [&](int j) {
            return j < 0 ? beforeInk : j >= sourceWidth ? afterInk : mix(upper[j], lower[j], dy);
        };

        // Along the row the source position grows linearly: sx = a + b * x, b the stretch.
        const double b = w;
        const double a = (0.5 - _centre.x()) * w - _origin.x() - 0.5;
        int first = std::max(0, int(std::ceil((left - 1 - a) / b)));
        int last = std::min(targetRight, int(std::ceil((right + 1 - a) / b)) - 1);
        if (_edges == Aliased) {
            first = std::max(first, int(std::ceil((-0.5 - a) / b)));
            last = std::min(last, int(std::ceil((sourceWidth - 0.5 - a) / b)) - 1);
        }
        const qint64 step = rounded(b * 65536.0);
        // Positions step from the row's first pixel, whatever part of the row is asked for: a
        // part painted alone matches the same part of the whole row.
        qint64 fx = rounded((a + b * first) * 65536.0);
        if (first < clipped.left()) {
            fx += (clipped.left() - first) * step;
            first = clipped.left();
        }
        last = std::min(last, clipped.right());
        while (first <= last && (fx >> 16) < left - 1) {
            ++first;
            fx += step;
        }
        if (first > last || step <= 0)
            continue;

        auto* out = reinterpret_cast<quint32*>(targetBits + targetLine * (y + at.y())) + at.x();
        const Lanes steps = Lanes{0, 1, 2, 3} * quint32(step);
        int x = first;
        // The target pixels left of source column k: how many there are from x on.
        const auto before = [&](int k) {
            const qint64 ahead = qint64(k) * 65536 - fx + step - 1;
            if (ahead < step)
                return 0;
            // A 32-bit division where the positions allow: 32-bit ARM has none of 64 bits.
            return int(std::min<qint64>(vectors ? int(ahead) / int(step) : ahead / step, last - x + 1));
        };

        // The mixed row is constant between the columns where either source row changes: those
        // runs fill the target at once, and only the target pixels that sample across a change
        // are mixed, four at a time where they can. Beyond the ink it changes only where the
        // picture's edge is repeated.
        const quint16* stretch = breaks.columns.data() + breaks.pairStart[size_t(y0) + 1];
        while (stretch[1] < left)
            stretch += 2;
        // A repeated edge continues the row; a transparent one changes it where the ink is not.
        bool breakBefore = !repeatLeft && (upper[left] | lower[left]) != 0;
        bool breakAfter = !repeatRight && (upper[right] | lower[right]) != 0;
        quint32 run = beforeInk;  // the mixed row from the last change to column k
        for (;;) {
            // The next columns k to end where the mixed row may change.
            int k;
            int end;
            if (breakBefore) {
                k = end = left - 1;
                breakBefore = false;
            } else if (stretch[0] != 0xffff) {
                k = std::max(int(stretch[0]), left - 1);
                end = stretch[1];
                stretch += 2;
            } else if (breakAfter) {
                k = end = right;
                breakAfter = false;
            } else {
                // The last run, up to the end of the picture.
                fill(out + x, before(right + 1), run);
                break;
            }
            // Stretches nearer than Near belong together. The row's end mark, beyond every column,
            // stops the list here: past it lie the next row's stretches.
            while (stretch[0] <= end + Near) {
                end = std::max(end, int(stretch[1]));
                stretch += 2;
            }
            if (breakAfter && end >= right - Near) {
                end = right;
                breakAfter = false;
            }
            end = std::min(end, right);

            const int n = before(k);
            fill(out + x, n, run);
            x += n;
            fx += n * step;
            for (int dense = before(end + 1); dense > 0;) {
                const int i = int(fx >> 16);
                const int i3 = int((fx + 3 * step) >> 16);
                if (vectors && x + 3 <= last) {
                    // The two source rows at the columns each pixel samples and at the next.
                    Lanes u0;
                    Lanes l0;
                    Lanes u1;
                    Lanes l1;
                    if (i3 == i + 3 && i >= 0 && i3 < sourceWidth - 1) {
                        // Four neighbouring columns, as a stretch about one samples them.
                        u0 = load4(upper + i);
                        l0 = load4(lower + i);
                        u1 = load4(upper + i + 1);
                        l1 = load4(lower + i + 1);
                    } else {
                        // Each its own, the picture's edge repeated or transparent beyond it.
                        const int i1 = int((fx + step) >> 16);
                        const int i2 = int((fx + 2 * step) >> 16);
                        const auto at = [&](const quint32* row, int j) {
                            return j < 0              ? (repeatLeft ? row[0] : 0u)
                                   : j >= sourceWidth ? (repeatRight ? row[sourceWidth - 1] : 0u)
                                                      : row[j];
                        };
                        u0 = Lanes{at(upper, i), at(upper, i1), at(upper, i2), at(upper, i3)};
                        l0 = Lanes{at(lower, i), at(lower, i1), at(lower, i2), at(lower, i3)};
                        u1 = Lanes{at(upper, i + 1), at(upper, i1 + 1), at(upper, i2 + 1), at(upper, i3 + 1)};
                        l1 = Lanes{at(lower, i + 1), at(lower, i1 + 1), at(lower, i2 + 1), at(lower, i3 + 1)};
                    }
                    const Lanes t = ((quint32(fx) + steps) >> 8) & 0xff;
                    const Channels tx = Channels(t | (t << 16));
                    const Lanes under = load4(out + x);
                    if (grey && allGrey(under)) {
                        const Channels m = mixGrey(mixGrey(greyOf(u0), greyOf(l0), dy4),
                                                   mixGrey(greyOf(u1), greyOf(l1), dy4), tx);
                        store4(out + x, fromGrey(overGrey(m, greyOf(under))));
                    } else {
                        store4(out + x, over4(mix4(mix4(u0, l0, dy4), mix4(u1, l1, dy4), tx), under));
                    }
                    x += 4;
                    fx += 4 * step;
                    dense -= 4;
                } else {
                    out[x] = over(mix(mixedAt(i), mixedAt(i + 1), quint32(fx >> 8) & 0xff), out[x]);
                    ++x;
                    fx += step;
                    --dense;
                }
            }
            if (x > last || end >= right)
                break;
            run = end + 1 < sourceWidth ? mix(upper[end + 1], lower[end + 1], dy) : afterInk;
        }
    }
}
