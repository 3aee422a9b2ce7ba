#pragma once

#include "widgets/oxbarwidget.h"

#include <QVector>

// Same alias as the spectrum calculator's; repeating an alias of the same type is allowed.
using OxValVec = QVector<float>;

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
