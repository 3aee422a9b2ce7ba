#pragma once

#include "framework/oxdialwidget.h"

#include <QPushButton>

// A push button that can be a dial-focus page's target: draws the mark, reports every click.
class OxDialButton : public QPushButton, public OxDialWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(OxDialButton)

public:
    explicit OxDialButton(QWidget* parent = nullptr);

signals:
    void widgetClicked(OxDialWidget* widget);

protected:
    void paintEvent(QPaintEvent* event) override;
};
