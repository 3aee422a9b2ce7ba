#pragma once

#include "framework/oxdialwidget.h"

#include <QPointer>
#include <QWidget>

class QGraphicsOpacityEffect;
class QPropertyAnimation;
class QSettings;

// Base of every full-screen page: shared settings, 650 ms cross-fades and show/hide hooks.
class OxControl : public QWidget, public OxDialHandler
{
    Q_OBJECT
    Q_DISABLE_COPY(OxControl)

public:
    OxControl(QWidget* parent, QSettings* settings);
    ~OxControl() override;

    virtual void fadeIn();
    virtual void fadeOut();

    QSettings* settings() const { return _settings; }

public slots:
    virtual void onShow() {}
    virtual void onHide() {}

private:
    QSettings* _settings = nullptr;
    // Installed on the page, which owns it from then on: the pointer notices if the page drops it.
    QPointer<QGraphicsOpacityEffect> _opacityEffect;
    QPropertyAnimation* _fadeInAnimation = nullptr;
    QPropertyAnimation* _fadeOutAnimation = nullptr;
};
