#pragma once

// Mix-ins on which all left-dial handling rests. None is a QObject; each sits beside a Qt base.

#include <QPen>

class QWidget;

// Everything that can receive the left dial: a push and a signed turn.
class OxDialHandler
{
public:
    virtual ~OxDialHandler() = default;
    virtual void onDialPushed();
    virtual void onDialDeltaChanged(int delta);

    bool acceptDial() const { return _acceptDial; }
    void setAcceptDial(bool accept) { _acceptDial = accept; }

protected:
    bool _acceptDial = true;
};

// One control of a dial-focus page: can be the page's current target (highlighted, drawn with
// the mark) and can take over the dial's turns (dial input).
class OxDialWidget : public OxDialHandler
{
public:
    static const QPen MarkPen1;  // highlighted
    static const QPen MarkPen2;  // highlighted with dial input

    ~OxDialWidget() override = default;

    bool isHighlighted() const { return _highlighted; }
    void setHightlighted(bool highlighted) { _highlighted = highlighted; }
    bool hasDialInput() const { return _dialInput; }
    void setDialInput(bool dialInput) { _dialInput = dialInput; }
    void toggleDialInput() { setDialInput(!hasDialInput()); }
    const QPen& getPen() const { return hasDialInput() ? MarkPen2 : MarkPen1; }

    // Paints the mark over the widget's content; called last in the widget's paint event.
    virtual void drawMark(QWidget* widget);

protected:
    bool _highlighted = false;
    bool _dialInput = false;
};

// An int bounded to an inclusive range; the range is stored as given and not ordered.
class OxRangeValue
{
public:
    virtual ~OxRangeValue() = default;
    virtual void setValue(int v);
    virtual void setRange(int from, int to);

    int value() const { return _value; }
    int rangeFrom() const { return _rangeFrom; }
    int rangeTo() const { return _rangeTo; }

protected:
    int _rangeFrom = 0;
    int _rangeTo = 99;
    int _value = 0;
};

// The wrap rule of every dial walk: remainder with the sign of the dividend, a negative result
// becoming the last index. n must be positive.
int oxWrapIndex(int index, int delta, int n);
