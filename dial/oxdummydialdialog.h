#pragma once

// Two on-screen dials for machines without the encoders: each value change of a dial is one step,
// +1 or -1, like a detent of the hardware dial.

#include "ui_oxdummydialdialog.h"

#include <QDialog>

class OxDummyPushDial;

class OxDummyDialDialog : public QDialog, private Ui_OxDummyDialDialog
{
    Q_OBJECT
    Q_DISABLE_COPY(OxDummyDialDialog)

public:
    explicit OxDummyDialDialog(QWidget* parent = nullptr);

    OxDummyPushDial* leftDial() const { return _leftDial; }
    OxDummyPushDial* rightDial() const { return _rightDial; }

    // Shows the dialog next to the window whenever the window is shown, follows its moves and
    // hides with it. The dialog never keeps the program running on its own.
    void showBeside(QWidget* window);

signals:
    void leftDeltaChanged(int);
    void rightDeltaChanged(int);

public slots:
    void onLeftValueChanged(int);
    void onRightValueChanged(int);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What moved a dial, noted as its input arrives: a key or the wheel says its own way, a drag
    // goes round continuously, a click jumps to where it lands.
    struct Motion
    {
        int action = 0;  // QAbstractSlider::SliderAction
        bool click = false;
    };

    static int stepTo(int value, int last, const QDial* dial, const Motion& motion);
    void showPlaced();
    void placeBeside();

    int _lastLeft = 0;
    int _lastRight = 0;
    Motion _leftMotion;
    Motion _rightMotion;
    QWidget* _window = nullptr;
};
