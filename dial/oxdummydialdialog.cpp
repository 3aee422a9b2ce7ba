#include "dial/oxdummydialdialog.h"

#include "dial/oxdummypushdial.h"

#include <QDial>
#include <QEvent>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace {
constexpr int Gap = 8;  // pixels between the window's frame and the dialog's
}

OxDummyDialDialog::OxDummyDialDialog(QWidget* parent) : QDialog(parent)
{
    setupUi(this);
    connect(_leftDial->dial(), SIGNAL(valueChanged(int)), this, SLOT(onLeftValueChanged(int)));
    connect(_rightDial->dial(), SIGNAL(valueChanged(int)), this, SLOT(onRightValueChanged(int)));
    // The action comes just before the value change it makes.
    connect(_leftDial->dial(), &QAbstractSlider::actionTriggered, this,
            [this](int action) { _leftMotion.action = action; });
    connect(_rightDial->dial(), &QAbstractSlider::actionTriggered, this,
            [this](int action) { _rightMotion.action = action; });
    _leftDial->dial()->installEventFilter(this);
    _rightDial->dial()->installEventFilter(this);
}

void OxDummyDialDialog::onLeftValueChanged(int value)
{
    emit leftDeltaChanged(stepTo(value, _lastLeft, _leftDial->dial(), _leftMotion));
    _lastLeft = value;
    _leftMotion.action = QAbstractSlider::SliderNoAction;
}

void OxDummyDialDialog::onRightValueChanged(int value)
{
    emit rightDeltaChanged(stepTo(value, _lastRight, _rightDial->dial(), _rightMotion));
    _lastRight = value;
    _rightMotion.action = QAbstractSlider::SliderNoAction;
}

// One step per change, whatever its size.
int OxDummyDialDialog::stepTo(int value, int last, const QDial* dial, const Motion& motion)
{
    switch (motion.action) {
    case QAbstractSlider::SliderSingleStepAdd:
    case QAbstractSlider::SliderPageStepAdd:
    case QAbstractSlider::SliderToMaximum:
        return 1;
    case QAbstractSlider::SliderSingleStepSub:
    case QAbstractSlider::SliderPageStepSub:
    case QAbstractSlider::SliderToMinimum:
        return -1;
    case QAbstractSlider::SliderMove:
        if (!motion.click && dial->wrapping()) {
            // A drag or the wheel moves a little at a time: a jump of more than half the range
            // went round past the ends, the way it was turned.
            const int span = dial->maximum() - dial->minimum() + 1;
            const int change = value - last;
            if (2 * change > span)
                return -1;
            if (-2 * change > span)
                return 1;
        }
        break;
    default:
        break;
    }
    // A click, or a value set from outside, steps the way the value changed; only the move
    // between the two ends is a wrap.
    if (dial->wrapping()) {
        if (last == dial->maximum() && value == dial->minimum())
            return 1;
        if (last == dial->minimum() && value == dial->maximum())
            return -1;
    }
    return value > last ? 1 : -1;
}

void OxDummyDialDialog::showBeside(QWidget* window)
{
    if (_window)
        _window->removeEventFilter(this);
    _window = window;
    setAttribute(Qt::WA_QuitOnClose, false);
    // Where the screen leaves no room beside the window the dialog lies over it: a touch of the
    // window must not bury the dials under it.
    setWindowFlag(Qt::WindowStaysOnTopHint, _window != nullptr);
    if (!_window)
        return;
    _window->installEventFilter(this);
    if (_window->isVisible())
        showPlaced();
}

// The frame's size is known only once the dialog is shown, so it is placed again then. The
// window's Show event comes before the window itself is on the screen, where it would then lie
// over the dialog: the dialog is lifted above it once it is there.
void OxDummyDialDialog::showPlaced()
{
    placeBeside();
    show();
    placeBeside();
    QTimer::singleShot(0, this, [this] {
        if (isVisible() && _window && frameGeometry().intersects(_window->frameGeometry()))
            raise();
    });
}

bool OxDummyDialDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Compared by parent, so that nothing is read of a push dial that is being destroyed.
    const QObject* pushDial = watched->parent();
    if (qobject_cast<QDial*>(watched) && (pushDial == _leftDial || pushDial == _rightDial)) {
        Motion& motion = pushDial == _leftDial ? _leftMotion : _rightMotion;
        motion.action = QAbstractSlider::SliderNoAction;
        motion.click = event->type() == QEvent::MouseButtonPress;
        return QDialog::eventFilter(watched, event);
    }
    if (watched == _window) {
        switch (event->type()) {
        case QEvent::Show:
            showPlaced();
            break;
        case QEvent::Move:
        case QEvent::Resize:
            if (isVisible())
                placeBeside();
            break;
        case QEvent::Hide:
        case QEvent::Close:
            hide();
            break;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Beside the window where the screen has room (right of it, else left), else below or above it.
// A screen as wide as the window (the device's own is 800 wide) leaves no room outside it: then
// the dialog stands at the screen's bottom edge, in the middle, over the lowest part of the window
// (the title bar and version line on the main window), away from the keys at its sides and the
// clock's digits above.
void OxDummyDialDialog::placeBeside()
{
    const QRect frame = _window->frameGeometry();
    const QScreen* screen = _window->screen();
    const QRect area = screen ? screen->availableGeometry() : frame;
    const QSize size = frameGeometry().size();
    const int top = std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - size.height()));
    const int middle = std::max(
        area.left(), std::min(frame.center().x() + 1 - size.width() / 2, area.right() + 1 - size.width()));
    const QPoint places[] = {
        {frame.right() + 1 + Gap, top},
        {frame.left() - Gap - size.width(), top},
        {middle, frame.bottom() + 1 + Gap},
        {middle, frame.top() - Gap - size.height()},
    };
    for (const QPoint& place : places) {
        if (area.contains(QRect(place, size))) {
            move(place);
            return;
        }
    }
    move(middle, area.bottom() + 1 - size.height());
}
