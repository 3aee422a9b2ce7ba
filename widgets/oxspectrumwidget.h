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

private:
    OxValVec _values;
};
