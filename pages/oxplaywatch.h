#pragma once

#include <QMediaPlayer>

// What the player page does next with the entry it should be playing, decided from what the
// player reports alone: the start watch for a start stuck without audio and the reconnect of a
// live stream that dropped or went silent. No player inside, so every case is a row of a table.
class OxPlayWatch
{
public:
    enum class Action
    {
        Wait,    // leave the player alone
        Reopen,  // open the entry afresh (a live stream that has played waits pauseBeforeReopen() first)
        GiveUp   // let it end: the window hears the stop
    };

    struct Report
    {
        QMediaPlayer::State state = QMediaPlayer::StoppedState;
        QMediaPlayer::MediaStatus status = QMediaPlayer::NoMedia;
        bool failed = false;         // the player reported an error for this opening
        bool live = false;           // an http or https stream, which has no end of its own
        bool heard = false;          // audio came since the user's Play, over all reopens
        bool buffersSeen = false;    // audio came since this opening
        bool positionMoved = false;  // the position moved since this opening
        int quietMs = 0;             // since the last audio buffer or position step, else the opening
        int settledMs = 0;           // since the last change of the media status
        int reopens = 0;             // reopens of a start that has not sounded yet
    };

    // Without audio this long while it should play, a stream counts as silent.
    static constexpr int SilenceMilliseconds = 5000;
    // A start prerolled this long without audio is stuck (long enough for a slow start on a busy
    // board, short enough for an alarm).
    static constexpr int StuckMilliseconds = 4000;
    static constexpr int MaxStartReopens = 3;
    // A first start without audio for this long gives up: a station that answers and then sends
    // nothing leaves GStreamer loading for ever.
    static constexpr int StartMilliseconds = 15000;
    static constexpr int MaxPauseMilliseconds = 60000;

    static Action decide(const Report& report);
    // Silent while the player claims to play: what the user should be told.
    static bool silent(const Report& report);
    // The pause before reconnect attempt 0, 1, 2, ...: 1, 2, 4, ... seconds, at most a minute.
    static int pauseBeforeReopen(int attempt);
};
