// Taking over a gone till's journal of 10,000, 100,000 and 500,000 draft ids
// (500,000 is near the 4 MB a journal may have), whole and damaged (cut at
// its end, so that every id is salvaged from the bytes). The time must grow
// in line with the file, and the whole take-over of a 4 MB file must end
// well under a second. "window_cpu_ms" is the CPU time the calling (the
// window's) thread spent: the reading and parsing run on a worker.
#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>
#include <time.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>

#include "services/till_journal.h"

namespace {

QByteArray journalWithDrafts(qint64 drafts, bool damaged) {
    QByteArray bytes = R"({"version":1,"drafts":[)";
    bytes.reserve(bytes.size() + drafts * 8);
    for (qint64 id = 1; id <= drafts; ++id) {
        if (id > 1) bytes += ',';
        bytes += QByteArray::number(id);
    }
    // Damaged: the file ends inside the list, after a whole id.
    return damaged ? bytes + ",9" : bytes + "]}";
}

// A damaged journal of `bytes` bytes whose one debt payment's notes hold
// nothing but references cut short: each is named, and each is told apart
// (a credit sale's or a debt payment's) by the entry it stands in.
QByteArray journalOfCutMarks(qint64 bytes) {
    QByteArray file = R"({"version":1,"debt_payments":[{"method":"dinheiro","notes":")";
    const QByteArray mark = "(ref. 0a0b) ";
    file += mark.repeated(std::max<qint64>(1, bytes / mark.size()));
    return file;
}

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

void BM_TillJournalTakeOver(benchmark::State& state, bool damaged) {
    const qint64 drafts = state.range(0);
    const QByteArray bytes = journalWithDrafts(drafts, damaged);
    double windowCpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("caixa-3.json"));
        {
            QFile gone(dir.filePath(QStringLiteral("caixa-3.%1.json").arg(QString(32, u'a'))));
            if (!gone.open(QIODevice::WriteOnly) || gone.write(bytes) != bytes.size()) {
                state.SkipWithError("the journal could not be written");
                return;
            }
        }
        auto journal = std::make_unique<TillJournal>(path);
        state.ResumeTiming();
        const double before = threadCpuMs();
        QCoro::waitFor(journal->takeOverGoneTills());
        windowCpu += threadCpuMs() - before;
        state.PauseTiming();
        if (journal->drafts().size() != TillJournal::kMostEntriesTaken)
            state.SkipWithError("the take-over took another number of drafts");
        journal.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(drafts);
    state.SetBytesProcessed(state.iterations() * bytes.size());
    state.counters["file_kb"] = double(bytes.size()) / 1024;
    state.counters["window_cpu_ms"] = windowCpu / double(state.iterations());
}

void ranges(benchmark::internal::Benchmark* b) {
    b->Arg(10'000)->Arg(100'000)->Arg(500'000)->Complexity(benchmark::oN);
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

// A gone till's damaged file of cut reference marks, taken over: the time
// must grow in line with the file (256 KB to the 4 MB limit).
void BM_TillJournalCutMarks(benchmark::State& state) {
    const QByteArray bytes = journalOfCutMarks(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("caixa-3.json"));
        {
            QFile gone(dir.filePath(QStringLiteral("caixa-3.%1.json").arg(QString(32, u'a'))));
            if (!gone.open(QIODevice::WriteOnly) || gone.write(bytes) != bytes.size()) {
                state.SkipWithError("the journal could not be written");
                return;
            }
        }
        auto journal = std::make_unique<TillJournal>(path);
        state.ResumeTiming();
        QCoro::waitFor(journal->takeOverGoneTills());
        state.PauseTiming();
        if (journal->takeNotices().size() != 1) state.SkipWithError("nothing was told");
        journal.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(state.iterations() * bytes.size());
    state.counters["file_kb"] = double(bytes.size()) / 1024;
}

BENCHMARK(BM_TillJournalCutMarks)
    ->Arg(256 * 1024)
    ->Arg(1024 * 1024)
    ->Arg(TillJournal::kMaxFileBytes - 256)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_CAPTURE(BM_TillJournalTakeOver, whole, false)->Apply(ranges);
BENCHMARK_CAPTURE(BM_TillJournalTakeOver, damaged, true)->Apply(ranges);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
