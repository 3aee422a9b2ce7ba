#include "framework/oxcontrol.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>

namespace {
constexpr int FadeMilliseconds = 650;

QPropertyAnimation* makeFade(QGraphicsOpacityEffect* effect, double from, double to)
{
    auto* animation = new QPropertyAnimation(effect, "opacity");
    animation->setDuration(FadeMilliseconds);
    animation->setStartValue(from);
    animation->setEndValue(to);
    return animation;
}
}  // namespace

OxControl::OxControl(QWidget* parent, QSettings* settings)
    : QWidget(parent), _settings(settings), _opacityEffect(new QGraphicsOpacityEffect),
      _fadeInAnimation(makeFade(_opacityEffect, 0.0, 1.0)),
      _fadeOutAnimation(makeFade(_opacityEffect, 1.0, 0.0))
{
    connect(_fadeOutAnimation, &QPropertyAnimation::finished, _fadeOutAnimation, [this] { hide(); });
    hide();
}

OxControl::~OxControl()
{
    // Deleting an installed effect detaches it from the widget first.
    delete _opacityEffect;
    delete _fadeInAnimation;
    delete _fadeOutAnimation;
}

void OxControl::fadeIn()
{
    // A fade-out still running would hide the page at its end, after it has come back.
    _fadeOutAnimation->stop();
    onShow();
    show();
    setGraphicsEffect(_opacityEffect);
    _fadeInAnimation->start();
}

void OxControl::fadeOut()
{
    _fadeInAnimation->stop();
    onHide();
    setGraphicsEffect(_opacityEffect);
    _fadeOutAnimation->start();
}
