/*
 * Checks the answers a playback watch gives for a snapshot of the player: wait, reopen the source
 * or give up. The tables start from a stream that has been playing or from a first start and
 * change a few fields per row, so those changes show which rule the row pins. The time bounds come
 * from the class's own constants, and the rows on either side of a bound move with it. A last test
 * checks how the pause between reopens grows. The functions under test are static and get plain
 * values, so no player, clock or network is involved.
 */
#include "pages/oxplaywatch.h"

#include "support/testmain.h"

#include <QtTest>

using Action = OxPlayWatch::Action;
using Report = OxPlayWatch::Report;
// Needed before addColumn and QFETCH can carry these types, and it has to stand at global scope,
// outside the namespace below.
Q_DECLARE_METATYPE(OxPlayWatch::Report)
Q_DECLARE_METATYPE(OxPlayWatch::Action)

namespace {
// A live stream that plays as it should: audio flowing, the position moving.
Report healthyStream()
{
    Report r;
    r.state = QMediaPlayer::PlayingState;
    r.status = QMediaPlayer::BufferedMedia;
    r.live = true;
    // This is what sets these reports apart from a first start. An EndOfMedia with it set leads to
    // Reopen, the same end without it to GiveUp.
    r.heard = true;
    r.buffersSeen = true;
    r.positionMoved = true;
    r.quietMs = 30;
    r.settledMs = 60000;
    return r;
}

// A first start of a live stream, prerolled, before any audio.
Report freshStart(int settledMs)
{
    Report r;
    r.state = QMediaPlayer::PlayingState;
    r.status = QMediaPlayer::BufferedMedia;
    r.live = true;
    // Quiet for as long as the status has been settled: no audio since then. The fields for audio
    // and movement keep the defaults of Report.
    r.quietMs = settledMs;
    r.settledMs = settledMs;
    return r;
}

// Takes the base report by value, so a row's change stays in its own copy and the shared base can
// serve the next row.
Report with(Report r, const std::function<void(Report&)>& change)
{
    change(r);
    return r;
}
}  // namespace

class TestOxPlayWatch : public QObject
{
    Q_OBJECT

private slots:
    void decide_data()
    {
        QTest::addColumn<Report>("report");
        QTest::addColumn<Action>("action");

        const Report playing = healthyStream();
        QTest::addRow("stream playing for a minute") << playing << Action::Wait;
        // Ten minutes without audio are far beyond any bound a playing stream would get, yet a
        // pause is the user's wish and must not trigger a reopen.
        QTest::addRow("stream paused by the user, long silent") << with(playing, [](Report& r) {
            r.state = QMediaPlayer::PausedState;
            r.quietMs = 600000;
        }) << Action::Wait;
        // quietMs is still 30 here, so the end of a live stream is acted on at once and not after
        // the silence bound.
        QTest::addRow("stream closed by its server") << with(playing, [](Report& r) {
            r.state = QMediaPlayer::StoppedState;
            r.status = QMediaPlayer::EndOfMedia;
        }) << Action::Reopen;
        QTest::addRow("stream fails with a network error while it plays")
            << with(playing, [](Report& r) { r.failed = true; }) << Action::Reopen;
        // This row and the next pin the edge: one millisecond under the bound still waits, the
        // bound itself already reopens.
        QTest::addRow("stream stalled just under the silence bound") << with(playing, [](Report& r) {
            r.status = QMediaPlayer::StalledMedia;
            r.quietMs = OxPlayWatch::SilenceMilliseconds - 1;
        }) << Action::Wait;
        QTest::addRow("stream stalled for the silence bound") << with(playing, [](Report& r) {
            r.status = QMediaPlayer::StalledMedia;
            r.quietMs = OxPlayWatch::SilenceMilliseconds;
        }) << Action::Reopen;
        // heard stays true from the base report. That makes this a reconnect, which is tried
        // again, where a first start that hangs in loading is given up.
        QTest::addRow("reconnect whose server accepts and never answers") << with(playing, [](Report& r) {
            r.status = QMediaPlayer::LoadingMedia;
            r.buffersSeen = r.positionMoved = false;
            r.quietMs = OxPlayWatch::SilenceMilliseconds;
            r.settledMs = OxPlayWatch::SilenceMilliseconds;
        }) << Action::Reopen;
        // The status claims buffered media, but neither audio buffers nor a moving position back
        // it up, so it counts as stuck.
        QTest::addRow("reconnect prerolled without audio: stuck") << with(playing, [](Report& r) {
            r.buffersSeen = r.positionMoved = false;
            r.quietMs = r.settledMs = OxPlayWatch::StuckMilliseconds;
        }) << Action::Reopen;

        QTest::addRow("first start prerolled, quiet for a moment") << freshStart(1000) << Action::Wait;
        QTest::addRow("first start prerolled without audio: stuck")
            << freshStart(OxPlayWatch::StuckMilliseconds) << Action::Reopen;
        // The same report as in the row before, except that the reopens have reached their
        // maximum. The bound is inclusive: at MaxStartReopens no further one is made.
        QTest::addRow("stuck start after its last reopen")
            << with(freshStart(OxPlayWatch::StuckMilliseconds),
                    [](Report& r) { r.reopens = OxPlayWatch::MaxStartReopens; })
            << Action::GiveUp;
        // A minute after the status settled, which would be stuck without audio. Buffers that were
        // seen rule that out, and they do so for a file as well, as live is off.
        QTest::addRow("start with audio flowing, status settled long ago")
            << with(freshStart(60000),
                    [](Report& r) {
                        r.buffersSeen = r.heard = true;
                        r.live = false;
                        r.quietMs = 20;
                    })
            << Action::Wait;
        // A moving position is enough on its own to show that the start worked, even though
        // buffersSeen is left unset.
        QTest::addRow("start whose position moves without probed audio") << with(freshStart(60000),
                                                                                 [](Report& r) {
                                                                                     r.positionMoved = true;
                                                                                     r.quietMs = 300;
                                                                                 })
                                                                         << Action::Wait;
        // While loading, StartMilliseconds is the bound. One millisecond before it the watch
        // waits, and the next row gives up exactly at it.
        QTest::addRow("first start still loading, silent for a while")
            << with(freshStart(OxPlayWatch::StartMilliseconds - 1),
                    [](Report& r) { r.status = QMediaPlayer::LoadingMedia; })
            << Action::Wait;
        QTest::addRow("first start loading without audio for its bound")
            << with(freshStart(OxPlayWatch::StartMilliseconds),
                    [](Report& r) { r.status = QMediaPlayer::LoadingMedia; })
            << Action::GiveUp;
        // Stalling before the first audio is held to the same bound as loading.
        QTest::addRow("first start stalled while buffering for its bound")
            << with(freshStart(OxPlayWatch::StartMilliseconds),
                    [](Report& r) { r.status = QMediaPlayer::StalledMedia; })
            << Action::GiveUp;
        // Given up after 10 ms, without a reopen: a failure before any audio is final, while the
        // same flag on a stream that was heard leads to Reopen.
        QTest::addRow("wrong address at the first start: refused") << with(freshStart(10), [](Report& r) {
            r.state = QMediaPlayer::StoppedState;
            r.status = QMediaPlayer::InvalidMedia;
            r.failed = true;
        }) << Action::GiveUp;
        QTest::addRow("first start closed by the server before any audio")
            << with(freshStart(10),
                    [](Report& r) {
                        r.state = QMediaPlayer::StoppedState;
                        r.status = QMediaPlayer::EndOfMedia;
                    })
            << Action::GiveUp;
        // Only live differs from the stream closed by its server, and it turns Reopen into GiveUp:
        // the end of a file is its natural end.
        QTest::addRow("file played to its end") << with(playing, [](Report& r) {
            r.live = false;
            r.state = QMediaPlayer::StoppedState;
            r.status = QMediaPlayer::EndOfMedia;
        }) << Action::GiveUp;
        // Silence may be part of a recording, so the silence bound must not reopen a file whose
        // position moves.
        QTest::addRow("file that is silent on its own keeps playing") << with(playing, [](Report& r) {
            r.live = false;
            r.quietMs = 600000;
        }) << Action::Wait;
    }

    // Qt Test runs this once per row of decide_data, which it finds by the name with _data added.
    void decide()
    {
        QFETCH(Report, report);
        QFETCH(Action, action);
        QCOMPARE(OxPlayWatch::decide(report), action);
    }

    void silentOnlyWhilePlaying_data()
    {
        QTest::addColumn<Report>("report");
        QTest::addColumn<bool>("silent");
        const Report playing = healthyStream();
        QTest::addRow("audio flowing") << playing << false;
        // The bound is inclusive here too, in line with the rows for decide.
        QTest::addRow("no audio for the bound")
            << with(playing, [](Report& r) { r.quietMs = OxPlayWatch::SilenceMilliseconds; }) << true;
        QTest::addRow("paused is not silence") << with(playing, [](Report& r) {
            r.state = QMediaPlayer::PausedState;
            r.quietMs = 600000;
        }) << false;
    }

    void silentOnlyWhilePlaying()
    {
        QFETCH(Report, report);
        QFETCH(bool, silent);
        QCOMPARE(OxPlayWatch::silent(report), silent);
    }

    // Doubles from one second: attempt 5 gives 32000, and attempt 6 would give 64000 but is held
    // at 60000.
    void pausesGrowToAMinute()
    {
        QList<int> pauses;
        for (int attempt = 0; attempt < 9; ++attempt)
            pauses << OxPlayWatch::pauseBeforeReopen(attempt);
        QCOMPARE(pauses, (QList<int>{1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000, 60000}));
        // Doubling a million times would overflow an int, so the cap has to hold for any large
        // attempt and not just for the first few past it.
        QCOMPARE(OxPlayWatch::pauseBeforeReopen(1000000), 60000);
    }
};

TONVIK_TEST_MAIN(TestOxPlayWatch)
#include "tst_oxplaywatch.moc"
