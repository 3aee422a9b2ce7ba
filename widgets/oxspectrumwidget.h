#pragma once

#include "audio/oxfftcalc.h"
#include "widgets/oxbarwidget.h"

// 16 bars whose heights follow values between 0 and 1.
class OxSpectrumWidget : public OxBarWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(OxSpectrumWidget)

public:
    explicit OxSpectrumWidget(QWidget* parent);

    void clearValueList();
    const OxValVec& values() const { return _values; }

public slots:
    void onValueListChanged(const OxValVec& freshdata);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Blocks lit in bar j for the current values and geometry.
    int litBlocks(int j) const;
    int barWidth() const;
    // Counts the lit blocks of every bar afresh if the layout changed since; true if it did.
    bool countBars();
    // Schedules a repaint of the bars whose number of lit blocks changed, and only of them.
    void updateChangedBars();

    OxValVec _values;
    QVector<int> _lit;          // blocks lit per bar when last scheduled
    QVector<int> _litGeometry;  // the geometry _lit was counted for
};
