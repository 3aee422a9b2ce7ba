#pragma once

#include "framework/oxdialwidget.h"

#include <QAbstractButton>
#include <QBrush>
#include <QHash>

class QPropertyAnimation;

// An on/off switch: a rounded track with a round thumb that slides right when checked.
class OxToggleSwitch : public QAbstractButton, public OxDialWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(OxToggleSwitch)
    Q_PROPERTY(int _offset READ offset WRITE setOffset)

public:
    // The defaults are the alarm page's radii; the form creates the switch with its parent only.
    explicit OxToggleSwitch(QWidget* parent = nullptr, int trackRadius = 16, int thumbRadius = 20);

    QSize sizeHint() const override;

    int offset() const { return int(_offset); }
    void setOffset(int offset);

public slots:
    void setChecked(bool checked);

signals:
    void widgetClicked(OxDialWidget* widget);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    double _offset;      // x of the thumb centre
    double _baseOffset;  // y of the thumb centre, and its x when off
    double _margin;      // inset of the track when the thumb is the larger
    double _trackRadius;
    double _thumbRadius;
    double _opacity = 0.5;
    QPropertyAnimation* _animation = nullptr;
    QHash<bool, double> _endOffset;
    QHash<bool, QBrush> _trackBrush;
    QHash<bool, QBrush> _thumbBrush;
};
