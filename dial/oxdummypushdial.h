#pragma once

// An on-screen stand-in for one rotary encoder: a wrapping dial with a push button under it.

#include "ui_oxdummypushdial.h"

#include <QWidget>

class OxDummyPushDial : public QWidget, private Ui_OxDummyPushDial
{
    Q_OBJECT
    Q_DISABLE_COPY(OxDummyPushDial)

public:
    explicit OxDummyPushDial(QWidget* parent = nullptr);

    QPushButton* pushButton() const { return _button; }
    QDial* dial() const { return _dial; }
};
