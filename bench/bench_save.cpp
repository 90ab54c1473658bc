// BM_SaveBesideManyFiles: config.ini saved as on every keystroke, in a folder
// that also holds range(0) other files (config.ini linked into a busy folder).
// A save looks through the folder for copies of killed saves once per run, so
// the count beside it costs the first save, not each one.
#include "base/localfile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

void BM_SaveBesideManyFiles(benchmark::State &state)
{
    QTemporaryDir dir;
    const int others = int(state.range(0));
    for (int i = 0; i < others; ++i) {
        const QByteArray name = QFile::encodeName(dir.filePath(QStringLiteral("file%1").arg(i)));
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            state.SkipWithError("cannot make the files beside the target");
            return;
        }
        ::close(fd);
    }
    const QString path = dir.filePath(QStringLiteral("config.ini"));
    const QByteArray content = "[保留]\n关键词 = 手机\n开关 = 2\n";
    for (auto _ : state) {
        const Expected<void> saved = LocalFile::replace(path, content, -1);
        if (!saved) {
            state.SkipWithError(qPrintable(saved.reason()));
            return;
        }
    }
}

} // namespace

BENCHMARK(BM_SaveBesideManyFiles)->Arg(0)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
