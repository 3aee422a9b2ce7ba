#pragma once

#include <QImage>
#include <QPointF>
#include <QRect>

#include <vector>

// A picture turned about its horizontal centre line, seen in perspective, as QPainter draws it
// under translate(centre) and rotate(degrees, Qt::XAxis) with smooth pixmap transform. A turn
// about that axis keeps rows rows: every target row samples one pair of source rows, stretched by
// one factor, so the cost is one pass over the covered rows instead of a projective fill.
class OxTurnedImage
{
public:
    // source: premultiplied ARGB32; inked: the part of it that is not transparent (its pixels
    // outside are transparent, and are read beside the ink); origin: where its top-left corner lies in the
    // turned coordinates, whose origin is centre in the target. A null source still gives bounds(). Edges:
    // how the picture meets what lies around it. Antialiased pictures carry their own transparent rim and
    // fade into it; Aliased ones cover the target pixels whose centres they cover and repeat their edge
    // pixels, as QPainter fills without antialiasing.
    enum Edges
    {
        Antialiased,
        Aliased
    };

    OxTurnedImage(const QImage& source, const QRect& inked, QPointF origin, QPointF centre, double degrees,
                  Edges edges = Antialiased);

    // The band of target rows the picture covers, cut to target (empty when it is edge-on).
    QRect bounds(const QRect& target) const;

    // Where a picture's rows change: for each pair of neighbouring rows, the columns k where
    // pixel k of either row differs from pixel k + 1, gathered into stretches of changes no more
    // than Near columns apart, as along antialiased edges. Between the stretches the two rows
    // mixed are constant. Made once per picture, it spares every frame the search for runs of
    // equal pixels and the mixing of whole rows.
    static constexpr int Near = 4;
    struct Breaks
    {
        // First and last column of each stretch, ascending for each pair, which ends in 0xffff twice.
        std::vector<quint16> columns;
        std::vector<quint32> pairStart;  // rows y and y + 1 (y from -1): [pairStart[y + 1], pairStart[y + 2])
        bool grey = false;               // every pixel's blue, green and red alike, as the card's
    };
    static Breaks breaksOf(const QImage& source);
    void setBreaks(const Breaks& breaks)
    {
        _breaks = breaks.pairStart.size() == size_t(_source.height()) + 2 ? &breaks : nullptr;
    }

    // Blends the picture over the pixels of area of target (premultiplied ARGB32 or RGB32), whose
    // pixel at is where the target point (0, 0) lies.
    void blendOnto(QImage& target, const QRect& area, QPoint at = QPoint()) const;

private:
    const QImage& _source;
    QRect _inked;
    QPointF _origin;
    QPointF _centre;
    double _sin = 0.0;
    double _cos = 1.0;
    Edges _edges = Antialiased;
    const Breaks* _breaks = nullptr;
};
