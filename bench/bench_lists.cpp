// Showing the list pages on large inputs: a songs folder of 10 000 MP3 files and a station file of
// 10 000 stations. One iteration is what a page change does before the fade: the page fills its
// list, then draws its first frame.

#include "bench/benchmain.h"
#include "pages/oxsendercontrol.h"
#include "pages/oxsongscontrol.h"

#include <QFile>
#include <QListWidget>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {
constexpr int Entries = 10000;

QString entryName(int i)
{
    return QStringLiteral("Artist %1 - Title of song number %2").arg(i % 97).arg(i);
}

void showPage(benchmark::State& state, OxListControl& page)
{
    page.resize(800, 255);
    for (auto _ : state) {
        page.onShow();
        benchmark::DoNotOptimize(page.grab());
    }
    state.counters["rows"] = page.contentView()->count();
}

void BM_ShowSongsPage(benchmark::State& state)
{
    QTemporaryDir dir;
    for (int i = 0; i < Entries; ++i) {
        QFile file(dir.filePath(entryName(i) + (i % 2 ? ".mp3" : ".MP3")));
        if (!file.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot make the songs folder");
            return;
        }
    }
    QSettings settings;
    settings.setValue(QStringLiteral("SongsPath"), dir.path());
    OxSongsControl page(nullptr, &settings);
    showPage(state, page);
}
BENCHMARK(BM_ShowSongsPage)->Unit(benchmark::kMillisecond);

void BM_ShowSenderPage(benchmark::State& state)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("stations.csv")));
    if (!file.open(QIODevice::WriteOnly)) {
        state.SkipWithError("cannot write the station file");
        return;
    }
    for (int i = 0; i < Entries; ++i)
        file.write((entryName(i) + QStringLiteral(";http://radio%1.example/live.mp3\n").arg(i)).toUtf8());
    file.close();
    QSettings settings;
    settings.setValue(QStringLiteral("SenderFile"), file.fileName());
    OxSenderControl page(nullptr, &settings);
    showPage(state, page);
}
BENCHMARK(BM_ShowSenderPage)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return runPageBenchmarks(argc, argv);
}
