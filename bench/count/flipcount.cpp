// Paints N rounds of frames of a flip digit at the clock's size, for instruction counts
// (tools/countflip.sh): flipcount N blit|flip|rotate [ms]. A round of flip or rotate
// is one frame at each of 100 moments spread over the animation, or 100 frames of the moment ms;
// a round of blit is 100 plain draws of the digits' pixmap, the floor the frames are measured
// against.
#include "widgets/oxflipdigit.h"

#include <QApplication>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <cstring>

namespace {

const QSize ClockDigit(254, 215);
constexpr int Moments = 100;

class CountDigit : public OxFlipDigit
{
public:
    explicit CountDigit(FlipMode mode)
    {
        resize(ClockDigit);
        setTransition(mode);
        setValue(59);
        flipTo(0);
    }

    void setTime(int ms) { _timeLine.setCurrentTime(ms); }
    int duration() const { return _timeLine.duration(); }
    const QPixmap& digits() { return digitsPixmap(); }
};

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/gradogradoonf.regular.ttf"));
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 0;
    const char* what = argc > 2 ? argv[2] : "flip";
    const bool blit = std::strcmp(what, "blit") == 0;
    const int moment = argc > 3 ? std::atoi(argv[3]) : -1;
    CountDigit digit(std::strcmp(what, "rotate") == 0 ? OxFlipDigit::Rotate : OxFlipDigit::Flip);
    // The backing store of the window is an image of this format.
    QImage image(ClockDigit, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    // One frame outside the count: the resize and the pictures made once per change of value.
    digit.render(&image);
    for (int r = 0; r < rounds; ++r)
        for (int m = 0; m < Moments; ++m) {
            if (blit) {
                QPainter painter(&image);
                painter.drawPixmap(0, 0, digit.digits());
            } else {
                digit.setTime(moment >= 0 ? moment : m * digit.duration() / Moments);
                digit.render(&image);
            }
        }
    return qGray(image.pixel(ClockDigit.width() / 2, ClockDigit.height() / 2)) == 256 ? 1 : 0;
}
