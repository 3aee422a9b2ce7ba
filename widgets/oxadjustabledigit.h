#pragma once

#include "widgets/oxflipdigit.h"

// A flip digit the user sets: a press on the upper half counts up, on the lower half down, and
// holding the press repeats the step. Steps beyond the range are reported so a page can carry.
class OxAdjustableDigit : public OxFlipDigit
{
    Q_OBJECT
    Q_DISABLE_COPY(OxAdjustableDigit)

public:
    explicit OxAdjustableDigit(QWidget* parent = nullptr);
    ~OxAdjustableDigit() override;

    void setValue(int n) override;

signals:
    void valueOverflow(int value);
    void valueChanged(int newValue);

protected:
    void timerEvent(QTimerEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void stopRepeat();

    bool _initialDelay = false;
    int _step = 0;
    int _timerId = -1;
};
