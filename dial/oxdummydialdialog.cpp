#include "dial/oxdummydialdialog.h"

#include "dial/oxdummypushdial.h"

#include <QEvent>
#include <QScreen>

#include <algorithm>

namespace {
constexpr int Gap = 8;  // pixels between the window's frame and the dialog's
}

OxDummyDialDialog::OxDummyDialDialog(QWidget* parent) : QDialog(parent)
{
    setupUi(this);
    connect(_leftDial->dial(), SIGNAL(valueChanged(int)), this, SLOT(onLeftValueChanged(int)));
    connect(_rightDial->dial(), SIGNAL(valueChanged(int)), this, SLOT(onRightValueChanged(int)));
}

void OxDummyDialDialog::onLeftValueChanged(int value)
{
    emit leftDeltaChanged(stepTo(value, _lastLeft, _leftDial->dial()));
    _lastLeft = value;
}

void OxDummyDialDialog::onRightValueChanged(int value)
{
    emit rightDeltaChanged(stepTo(value, _lastRight, _rightDial->dial()));
    _lastRight = value;
}

// One step per change, whatever its size. A wrapping dial that jumps more than half its range has
// gone round past its ends, so the step follows the way it was turned: 99 to 0 is forwards.
int OxDummyDialDialog::stepTo(int value, int last, const QDial* dial) const
{
    int change = value - last;
    if (dial->wrapping()) {
        const int span = dial->maximum() - dial->minimum() + 1;
        if (2 * change > span)
            change -= span;
        else if (-2 * change > span)
            change += span;
    }
    return change > 0 ? 1 : -1;
}

void OxDummyDialDialog::showBeside(QWidget* window)
{
    if (_window)
        _window->removeEventFilter(this);
    _window = window;
    setAttribute(Qt::WA_QuitOnClose, false);
    if (!_window)
        return;
    _window->installEventFilter(this);
    if (_window->isVisible()) {
        placeBeside();
        show();
    }
}

bool OxDummyDialDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _window) {
        switch (event->type()) {
        case QEvent::Show:
            placeBeside();
            show();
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

// Right of the window if the screen has room there, else left of it, else at the screen's edge.
void OxDummyDialDialog::placeBeside()
{
    const QRect frame = _window->frameGeometry();
    const QScreen* screen = _window->screen();
    const QRect area = screen ? screen->availableGeometry() : frame;
    const QSize size = frameGeometry().size();
    QPoint place(frame.right() + 1 + Gap, frame.top());
    if (place.x() + size.width() > area.right() + 1) {
        place.setX(frame.left() - Gap - size.width());
        if (place.x() < area.left())
            place.setX(area.right() + 1 - size.width());
    }
    place.setY(std::max(area.top(), std::min(place.y(), area.bottom() + 1 - size.height())));
    move(place);
}
