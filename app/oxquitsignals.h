#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM and SIGINT into a signal on the GUI thread, so that a stop by systemd or Ctrl+C
// ends the event loop and the window's destructor still writes the settings and closes the
// daemon connection. The handler only writes the signal number into a pipe (async-signal-safe).
class OxQuitSignals : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(OxQuitSignals)

public:
    // Installs the handlers; one object per process. The previous handlers come back on deletion.
    explicit OxQuitSignals(QObject* parent = nullptr);
    ~OxQuitSignals() override;

    bool isInstalled() const { return _notifier != nullptr; }

signals:
    void quitRequested(int signalNumber);

private slots:
    void onSignalReady();

private:
    QSocketNotifier* _notifier = nullptr;
};
