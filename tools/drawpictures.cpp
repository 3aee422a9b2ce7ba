// Draws the key and exit pictures of the resource bundle into resources/images, and the
// program's icon (the lit clock key at 256 pixels) into packaging/.
//   tonvik_drawpictures [OUTDIR [SHEET.png]]      (with OUTDIR, the icon goes there too)
// SHEET.png, when given, gets a contact sheet of every picture at 1:1 and 4:1 for a look.

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVector>

#include <array>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

// Paints round key buttons, a halt button and an icon with QPainter and writes them as PNG files.
// For each entry of Looks and each entry of Keys, main has drawKey lay rim, face and glyph over
// each other, then passes the image to saveUncompressed, which builds the PNG bytes itself. The
// icon and the optional contact sheet go through Qt's own PNG writer instead. Glyph functions
// share one 60 x 60 coordinate grid centred on (30, 30). Their numbers are literals, so changing
// KeySize alone would not move them.
constexpr int KeySize = 60;
constexpr double Pi = 3.14159265358979323846;

// One look of a key button: face gradient, rim and glyph colour.
struct Look
{
    // Goes between the key's name and ".png" in the file name: "play" with ".hover" becomes
    // tonvik.play.hover.png.
    const char* suffix;
    // Looks fills these by position, so the order here must match its initialisers.
    QColor faceTop, faceBottom, rimTop, rimBottom, glyph;
};

// The order matters: main takes Looks[1] for the icon, and the contact sheet shows one row per
// look in this order.
const Look Looks[] = {
    {"", QColor(84, 84, 84), QColor(40, 40, 40), QColor(120, 120, 120), QColor(18, 18, 18),
     QColor(226, 226, 226)},
    {".checked", QColor(255, 216, 112), QColor(214, 146, 36), QColor(255, 236, 170), QColor(120, 78, 12),
     QColor(58, 38, 8)},
    {".hover", QColor(146, 146, 146), QColor(98, 98, 98), QColor(190, 190, 190), QColor(52, 52, 52),
     QColor(252, 252, 252)},
};

using Glyph = std::function<void(QPainter&, const QColor&)>;

// Round caps and joins reach half the pen width beyond the given points, so glyphs come out larger
// than their coordinates: a 3 wide pen adds 1.5 on each side.
QPen strokePen(const QColor& colour, double width)
{
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Leaves the painter without a pen and with the brush set; glyphAlarm draws its clapper in that
// state.
void fillPath(QPainter& p, const QColor& colour, const QPainterPath& path)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(path);
}

// Filled and stroked in the same colour: the round pen joins are what blunt the triangle's
// corners.
void glyphPlay(QPainter& p, const QColor& c)
{
    QPainterPath path;
    path.moveTo(24, 18);
    path.lineTo(43, 30);
    path.lineTo(24, 42);
    path.closeSubpath();
    p.setPen(strokePen(c, 3));
    p.setBrush(c);
    p.drawPath(path);
}

void glyphPause(QPainter& p, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(20, 18, 7.5, 24), 2, 2);
    p.drawRoundedRect(QRectF(32.5, 18, 7.5, 24), 2, 2);
}

void glyphStop(QPainter& p, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(19.5, 19.5, 21, 21), 3, 3);
}

void glyphAlarm(QPainter& p, const QColor& c)
{
    QPainterPath bell;
    bell.moveTo(16.5, 39);
    bell.cubicTo(20.5, 36, 21, 33, 21, 28);
    bell.cubicTo(21, 21.5, 25, 17.5, 30, 17.5);
    bell.cubicTo(35, 17.5, 39, 21.5, 39, 28);
    bell.cubicTo(39, 33, 39.5, 36, 43.5, 39);
    bell.closeSubpath();
    bell.addEllipse(QPointF(30, 15.5), 2.5, 2.5);
    fillPath(p, c, bell);
    // The clapper's circle spans y 39 to 46, so it just touches the bell's lower edge at 39.
    p.setBrush(c);
    p.drawEllipse(QPointF(30, 42.5), 3.5, 3.5);
}

void glyphClock(QPainter& p, const QColor& c)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(strokePen(c, 3));
    p.drawEllipse(QPointF(30, 30), 13.5, 13.5);
    p.setPen(strokePen(c, 3.2));
    p.drawLine(QPointF(30, 30), QPointF(30, 21));
    p.drawLine(QPointF(30, 30), QPointF(36.5, 33.5));
    p.setPen(strokePen(c, 2));
    // Counts in hours, so a step of 3 marks 12, 3, 6 and 9. Sine for x and minus cosine for y
    // start at the top and run clockwise: i = 3 gives a quarter turn and a tick from (40, 30) to
    // (41, 30).
    for (int i = 0; i < 12; i += 3) {
        const double a = i * Pi / 6;
        p.drawLine(QPointF(30 + 10 * std::sin(a), 30 - 10 * std::cos(a)),
                   QPointF(30 + 11 * std::sin(a), 30 - 11 * std::cos(a)));
    }
}

void glyphSender(QPainter& p, const QColor& c)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(strokePen(c, 2.6));
    // Lattice mast on two legs.
    p.drawLine(QPointF(30, 24), QPointF(23, 45));
    p.drawLine(QPointF(30, 24), QPointF(37, 45));
    // The braces end on the legs: at y 34.5 the legs stand at x 26.5 and 33.5, at y 40 at about
    // 24.7 and 35.3. Moving a leg means working these out again.
    p.drawLine(QPointF(26.5, 34.5), QPointF(33.5, 34.5));
    p.drawLine(QPointF(26.5, 34.5), QPointF(35.3, 40));
    p.drawLine(QPointF(33.5, 34.5), QPointF(24.7, 40));
    // Waves leaving the top.
    p.drawArc(QRectF(30 - 7, 20 - 7, 14, 14), -40 * 16, 80 * 16);
    // QPainter takes angles in sixteenths of a degree, counterclockwise from three o'clock. The
    // right wave runs from -40 to 40 degrees, and this one from 140 to 220 is its mirror image.
    p.drawArc(QRectF(30 - 7, 20 - 7, 14, 14), 140 * 16, 80 * 16);
    p.drawArc(QRectF(30 - 12.5, 20 - 12.5, 25, 25), -35 * 16, 70 * 16);
    p.drawArc(QRectF(30 - 12.5, 20 - 12.5, 25, 25), 145 * 16, 70 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(30, 20), 3, 3);
}

void glyphSongs(QPainter& p, const QColor& c)
{
    QPainterPath note;
    for (const QPointF& head : {QPointF(23, 40), QPointF(37.5, 37)}) {
        QPainterPath ellipse;
        // Built around the origin because the transform turns the points first and moves them
        // afterwards; each head thus tilts about its own centre.
        ellipse.addEllipse(QPointF(0, 0), 5, 3.6);
        QTransform t;
        t.translate(head.x(), head.y());
        t.rotate(-22);
        note.addPath(t.map(ellipse));
    }
    // Each stem starts 2.6 right of its head's centre and ends at that centre's height: 20.5 +
    // 19.5 = 40 here, 17.5 + 19.5 = 37 for the other.
    note.addRect(QRectF(25.6, 20.5, 2.6, 19.5));
    note.addRect(QRectF(40.1, 17.5, 2.6, 19.5));
    QPainterPath beam;
    beam.moveTo(25.6, 19);
    beam.lineTo(42.7, 15.5);
    beam.lineTo(42.7, 21.5);
    beam.lineTo(25.6, 25);
    beam.closeSubpath();
    note.addPath(beam);
    // Heads, stems and beam overlap, and the default odd-even rule would leave holes there. The
    // rule must be set before simplified(), which uses it to merge the parts into one outline.
    note.setFillRule(Qt::WindingFill);
    fillPath(p, c, note.simplified());
}

void glyphUsb(QPainter& p, const QColor& c)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(strokePen(c, 2.6));
    p.drawLine(QPointF(30, 19), QPointF(30, 42));
    QPainterPath left;
    left.moveTo(30, 37);
    left.lineTo(22.5, 31.5);
    left.lineTo(22.5, 27);
    p.drawPath(left);
    QPainterPath right;
    right.moveTo(30, 33);
    right.lineTo(37.5, 28);
    right.lineTo(37.5, 24);
    p.drawPath(right);
    // The solid ends come after the lines so that they cover the round line caps.
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    QPainterPath head;
    head.moveTo(30, 13.5);
    head.lineTo(34.5, 20.5);
    head.lineTo(25.5, 20.5);
    head.closeSubpath();
    p.drawPath(head);
    p.drawEllipse(QPointF(30, 43.5), 3.8, 3.8);
    p.drawEllipse(QPointF(22.5, 25), 3, 3);
    p.drawRect(QRectF(35, 19.5, 5, 5));
}

void glyphDown(QPainter& p, const QColor& c)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(strokePen(c, 3.6));
    QPainterPath arc;
    arc.moveTo(41, 42);
    arc.lineTo(41, 31);
    // The arc's box spans x 22 to 41, so it starts above the line just drawn and sweeps 180
    // degrees over the top to (22, 30.5), inside the arrow head that is drawn next.
    arc.arcTo(QRectF(22, 21, 19, 19), 0, 180);
    p.drawPath(arc);
    QPainterPath head;
    head.moveTo(16, 29);
    head.lineTo(29, 29);
    head.lineTo(22.5, 38.5);
    head.closeSubpath();
    p.setPen(strokePen(c, 1.5));
    p.setBrush(c);
    p.drawPath(head);
}

// Shared by the shutdown key and the halt button; bar and ring scale with the radius, the stroke
// width is given separately.
void drawPower(QPainter& p, const QColor& c, const QPointF& centre, double radius, double width)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(strokePen(c, width));
    // Starts at 125 degrees and sweeps 290, ending at 415, which is 55: a gap of 70 degrees
    // centred on the top, where the bar passes through.
    p.drawArc(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), 125 * 16, 290 * 16);
    p.drawLine(QPointF(centre.x(), centre.y() - radius * 1.32),
               QPointF(centre.x(), centre.y() - radius * 0.22));
}

void glyphShutdown(QPainter& p, const QColor& c)
{
    drawPower(p, c, QPointF(30, 31.5), 11.5, 3.6);
}

void glyphSetup(QPainter& p, const QColor& c)
{
    QPainterPath gear;
    gear.addEllipse(QPointF(30, 30), 10.5, 10.5);
    for (int i = 0; i < 8; ++i) {
        QPainterPath tooth;
        // The tooth reaches from 7 to 15 units from the centre, well into the disc of radius 10.5,
        // so the union leaves no seam.
        tooth.addRoundedRect(QRectF(-3, -15, 6, 8), 1.2, 1.2);
        QTransform t;
        t.translate(30, 30);
        t.rotate(i * 45);
        gear = gear.united(t.map(tooth));
    }
    QPainterPath hole;
    hole.addEllipse(QPointF(30, 30), 4.5, 4.5);
    // The hole is cut out of the shape, not painted over, so the face's gradient shows through it.
    fillPath(p, c, gear.subtracted(hole));
}

void glyphBluetooth(QPainter& p, const QColor& c)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(strokePen(c, 3));
    // One unbroken line, so every bend gets a round join: a diagonal down, in to the foot, up the
    // stem, out to the right and down the other diagonal.
    QPainterPath rune;
    rune.moveTo(22, 23.5);
    rune.lineTo(37.5, 36.5);
    rune.lineTo(30, 44);
    rune.lineTo(30, 16);
    rune.lineTo(37.5, 23.5);
    rune.lineTo(22, 36.5);
    p.drawPath(rune);
}

void glyphWeekday(QPainter& p, const QColor& c)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(strokePen(c, 2.4));
    p.drawRoundedRect(QRectF(18.5, 20, 23, 22), 2.5, 2.5);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRect(QRectF(18.5, 20, 23, 6));
    // The rings have the band's colour, so only their part above the sheet's top edge stands out.
    p.drawRoundedRect(QRectF(22.5, 15.5, 3, 7), 1.5, 1.5);
    p.drawRoundedRect(QRectF(34.5, 15.5, 3, 7), 1.5, 1.5);
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col)
            p.drawRect(QRectF(22 + col * 6, 29.5 + row * 6, 4, 4));
}

// The name becomes part of the file name, and the order sets the contact sheet's columns.
const QVector<QPair<const char*, Glyph>> Keys = {
    {"play", glyphPlay},         {"pause", glyphPause}, {"stop", glyphStop},
    {"alarm", glyphAlarm},       {"clock", glyphClock}, {"sender", glyphSender},
    {"songs", glyphSongs},       {"usb", glyphUsb},     {"down", glyphDown},
    {"shutdown", glyphShutdown}, {"setup", glyphSetup}, {"bluetooth", glyphBluetooth},
    {"weekday", glyphWeekday},
};

// A key drawn at another size scales the vectors, not the pixels (the program's icon).
QImage drawKey(const Look& look, const Glyph& glyph, int size = KeySize)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels; without this the corners around the disc would hold
    // garbage.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Everything below stays in 60-unit coordinates, gradients included; at 256 pixels one unit is
    // about 4.27 pixels.
    p.scale(double(size) / KeySize, double(size) / KeySize);
    const QPointF centre(30, 30);

    QLinearGradient rim(0, 2, 0, 58);
    rim.setColorAt(0, look.rimTop);
    rim.setColorAt(1, look.rimBottom);
    p.setPen(Qt::NoPen);
    p.setBrush(rim);
    p.drawEllipse(centre, 28.5, 28.5);

    QLinearGradient face(0, 4, 0, 56);
    face.setColorAt(0, look.faceTop);
    face.setColorAt(1, look.faceBottom);
    p.setBrush(face);
    // Radius 26.5 over 28.5 leaves a ring of the rim 2 units wide.
    p.drawEllipse(centre, 26.5, 26.5);

    // The painter arrives with no pen and the face gradient as brush, so each glyph has to set the
    // pen and brush it needs.
    glyph(p, look.glyph);
    return image;
}

QImage drawHalt()
{
    QImage image(166, 157, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF outer(1.5, 1.5, 163, 154);

    QLinearGradient rim(0, outer.top(), 0, outer.bottom());
    rim.setColorAt(0, QColor(255, 120, 104));
    rim.setColorAt(1, QColor(110, 10, 8));
    p.setPen(Qt::NoPen);
    p.setBrush(rim);
    p.drawRoundedRect(outer, 26, 26);

    QLinearGradient face(0, outer.top() + 4, 0, outer.bottom() - 4);
    face.setColorAt(0, QColor(236, 58, 44));
    face.setColorAt(1, QColor(168, 22, 16));
    p.setBrush(face);
    // The inset of 4 also comes off the corner radius, 26 to 22, which keeps the rim equally wide
    // around the corners.
    p.drawRoundedRect(outer.adjusted(4, 4, -4, -4), 22, 22);

    // Centred at y 83, below the picture's middle of 78.5, because the bar rises 1.32 x 40 = 52.8
    // above the centre while the ring reaches only 40 below it.
    drawPower(p, QColor(48, 12, 10), QPointF(83, 83), 40, 13);
    return image;
}

bool save(const QImage& image, const QString& path)
{
    if (image.save(path, "PNG"))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

// The CRC-32 that PNG requires, one table lookup per byte. The table is built once, on the first
// call.
quint32 crc32(const QByteArray& bytes)
{
    static const auto table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 c = 0xffffffffu;
    for (const char b : bytes)
        c = table[(c ^ quint8(b)) & 0xff] ^ (c >> 8);
    // The final inversion belongs to the standard, like the all-ones start; for the four bytes
    // "IEND" alone the result is the familiar ae426082.
    return c ^ 0xffffffffu;
}

// Writes length, type, data and checksum. The length counts the data only, while the checksum
// covers type and data. The type must have four characters, and the stream must keep QDataStream's
// default big-endian order, which is PNG's.
void appendChunk(QDataStream& out, const char* type, const QByteArray& data)
{
    const QByteArray typed = QByteArray(type, 4) + data;
    out << quint32(data.size());
    // Raw, because streaming a QByteArray with << would put a length of its own in front.
    out.writeRawData(typed.constData(), typed.size());
    out << crc32(typed);
}

// The bundle's pictures: the window's style sheets decode twenty keys before its first frame,
// and libpng reads a PNG without compression and without row filters in half the time (about
// 1 ms of the radio's start here), at 14 instead of 3 kB a key. The package compresses them.
bool saveUncompressed(const QImage& image, const QString& path)
{
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);  // PNG's straight alpha
    QByteArray rows;
    for (int y = 0; y < rgba.height(); ++y) {
        rows.append('\0');  // filter type None
        // Four bytes a pixel after the filter byte: a 60 pixel key gives 241 bytes a row and 14460
        // in all.
        rows.append(reinterpret_cast<const char*>(rgba.constScanLine(y)), rgba.width() * 4);
    }
    QByteArray header, density, png;
    // The casts fix the field sizes, as a plain int would be written as four bytes. The header is
    // 13 bytes: size, 8 bits a channel, colour type 6 (RGBA), then compression, filter and
    // interlace methods 0.
    QDataStream(&header, QIODevice::WriteOnly) << quint32(rgba.width()) << quint32(rgba.height()) << quint8(8)
                                               << quint8(6) << quint8(0) << quint8(0) << quint8(0);
    QDataStream(&density, QIODevice::WriteOnly)
        << quint32(rgba.dotsPerMeterX()) << quint32(rgba.dotsPerMeterY()) << quint8(1);
    QDataStream out(&png, QIODevice::WriteOnly);
    out.writeRawData("\x89PNG\r\n\x1a\n", 8);
    appendChunk(out, "IHDR", header);
    appendChunk(out, "pHYs", density);
    // qCompress puts a four-byte length before the zlib stream, which PNG readers would reject,
    // hence mid(4). Level 0 stores the bytes without compressing them.
    appendChunk(out, "IDAT", qCompress(rows, 0).mid(4));  // a zlib stream of stored blocks
    appendChunk(out, "IEND", QByteArray());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(png) == png.size())
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

// Expects the keys look by look, each look in the order of Keys, as main appends them; the index r
// * columns + c relies on it.
QImage contactSheet(const QVector<QImage>& keys, const QImage& halt)
{
    const int columns = Keys.size();
    const int rows = int(std::size(Looks));
    const int small = KeySize + 4;
    const int big = 4 * KeySize + 8;
    // With 13 keys and 3 looks, small cells need 13 x 64 = 832 pixels and enlargements 4 x 248 =
    // 992, so the wider one sets the column where the halt picture starts. The height has room for
    // exactly three enlarged rows; a fourth look needs more.
    QImage sheet(qMax(columns * small, 4 * big) + halt.width() + 8, rows * small + 3 * big + 8,
                 QImage::Format_ARGB32);
    sheet.fill(Qt::black);
    QPainter p(&sheet);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            p.drawImage(c * small + 2, r * small + 2, keys[r * columns + c]);
    p.drawImage(qMax(columns * small, 4 * big) + 4, 2, halt);
    // 4:1 enlargements: each look of a few keys, pixel by pixel.
    const int top = rows * small + 4;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 4; ++c) {
            // Each row moves on by four keys: columns 0 to 3, then 4 to 7, then 8 to 11. The
            // modulo keeps the column in range if there are fewer keys.
            const QImage key = keys[r * columns + (c + r * 4) % columns];
            p.drawImage(c * big + 4, top + r * big,
                        key.scaled(4 * KeySize, 4 * KeySize, Qt::IgnoreAspectRatio, Qt::FastTransformation));
        }
    return sheet;
}

}  // namespace

int main(int argc, char** argv)
{
    // Must come before the QGuiApplication, which picks its platform when constructed; offscreen
    // needs no display. A platform set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QDir out(args.value(1, QStringLiteral(TONVIK_IMAGES_DIR)));
    if (!QDir().mkpath(out.path()))
        return 1;

    bool ok = true;
    QVector<QImage> drawn;
    for (const Look& look : Looks)
        for (const auto& key : Keys) {
            const QImage image = drawKey(look, key.second);
            drawn.append(image);
            // The call stands before "&& ok" so that it runs even after an earlier failure: one
            // unwritable file does not stop the rest, but the exit code still becomes 1.
            ok = saveUncompressed(
                     image, out.filePath(QStringLiteral("tonvik.%1%2.png").arg(key.first, look.suffix))) &&
                 ok;
        }
    const QImage halt = drawHalt();
    ok = saveUncompressed(halt, out.filePath(QStringLiteral("tonvik.halt.png"))) && ok;
    const QString iconPath = args.size() > 1 ? out.filePath(QStringLiteral("tonvik.png"))
                                             : QStringLiteral(TONVIK_PACKAGING_DIR "/tonvik.png");
    // Drawn anew at 256 pixels, so its edges are as sharp as those of the small keys.
    ok = save(drawKey(Looks[1], glyphClock, 256), iconPath) && ok;
    if (args.size() > 2)
        ok = save(contactSheet(drawn, halt), args.at(2)) && ok;
    return ok ? 0 : 1;
}
