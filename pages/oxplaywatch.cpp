#include "pages/oxplaywatch.h"

OxPlayWatch::Action OxPlayWatch::decide(const Report& report)
{
    if (report.state == QMediaPlayer::PausedState)
        return Action::Wait;
    const bool ended = report.state == QMediaPlayer::StoppedState || report.failed ||
                       report.status == QMediaPlayer::EndOfMedia ||
                       report.status == QMediaPlayer::InvalidMedia;
    // GStreamer can leave a pipeline paused for good after it prerolled: the player says it plays,
    // but neither audio nor the position comes. Loading or stalled is waiting for data, not stuck.
    const bool prerolled =
        report.status == QMediaPlayer::BufferedMedia || report.status == QMediaPlayer::LoadedMedia;
    const bool stuck =
        prerolled && !report.buffersSeen && !report.positionMoved && report.settledMs >= StuckMilliseconds;
    if (report.live && report.heard) {
        // A station that played goes on: dropped, failed, stalled, or a reopen that never sounds.
        if (ended || stuck || report.quietMs >= SilenceMilliseconds)
            return Action::Reopen;
        return Action::Wait;
    }
    // A file that ends, or a first start that fails: a wrong address is never retried for ever.
    if (ended)
        return Action::GiveUp;
    if (stuck)
        return report.reopens < MaxStartReopens ? Action::Reopen : Action::GiveUp;
    if (!report.heard && report.state == QMediaPlayer::PlayingState && report.quietMs >= StartMilliseconds)
        return Action::GiveUp;
    return Action::Wait;
}

bool OxPlayWatch::silent(const Report& report)
{
    return report.state == QMediaPlayer::PlayingState && report.quietMs >= SilenceMilliseconds;
}

int OxPlayWatch::pauseBeforeReopen(int attempt)
{
    if (attempt < 0)
        attempt = 0;
    if (attempt >= 6)  // 64 s and more
        return MaxPauseMilliseconds;
    return 1000 << attempt;
}
