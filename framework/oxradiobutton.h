#pragma once

#include <QIcon>
#include <QPushButton>

// A key button of the main window: knows its picture key and shows the lit picture as its icon
// while the left dial points at it.
class OxRadioButton : public QPushButton
{
    Q_OBJECT
    Q_DISABLE_COPY(OxRadioButton)

public:
    explicit OxRadioButton(QWidget* parent = nullptr);

    virtual void setKey(const QString& key);
    virtual void unHover();
    virtual void hover();

    QString hoverIcon() const { return _hoverIcon; }

private:
    QString _hoverIcon;
    QIcon _hoverPicture;
};
