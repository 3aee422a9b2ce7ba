#pragma once

#include "widgets/oxbarwidget.h"

// The volume bar: a wedge of bars in a dark frame, filled from the left up to the value.
class OxVolumeWidget : public OxBarWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(OxVolumeWidget)

public:
    explicit OxVolumeWidget(QWidget* parent);

public slots:
    void onDialDeltaChanged(int delta) override;

signals:
    // A left-button drag has ended; value is the level it left. Lets the owner set the master
    // volume once per drag.
    void valueDragged(int value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    // The bars shown for a value and the geometry they are laid out in.
    struct Layout
    {
        int barWidth = 0;
        int first = 0;  // left edge of the first bar
        int bars = 0;   // bars drawn for the value
    };
    Layout layout(int value) const;
    // Repaints the bars that appear or disappear since the value was `from`.
    void updateBars(int from);

    int _margin = 2;
    bool _mousePressed = false;
};
