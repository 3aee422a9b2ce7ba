#pragma once

// Runs the mixer's command lines through OxSystem::runShellCommand on a thread of its own, one at
// a time, so that a slow mixer never holds the GUI thread. A line handed over while another runs
// waits; a newer one takes its place, so however fast the levels come the mixer ends at the level
// set last.

#include <QByteArray>
#include <QObject>

#include <memory>
#include <thread>

class OxMixer : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(OxMixer)

public:
    explicit OxMixer(QObject* parent = nullptr);
    // Runs what is still waiting, then ends; leaves a command that hangs behind after two seconds.
    ~OxMixer() override;

    void run(const QByteArray& commandLine);
    int runs() const;  // command lines started so far

private:
    struct State;
    std::shared_ptr<State> _state;
    std::thread _thread;
};
