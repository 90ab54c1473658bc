// BM_PicturePreview: what the window waits for and keeps when the preview
// decodes a picture through its helper, beside BM_PictureInProcess, the
// baseline of a decode inside the window's process (in a forked copy of this
// process, so that a picture that crashes the decoder cannot end the run).
// The pictures are those of tests/support/pictures.py plus a plain 400 by 400
// JPEG, the size the store serves; the target is 0.5 s of wait at most.
// Counters: peak_kb, the growth of the process's peak memory (for a crash, the
// peak itself); kept_kb, what it holds afterwards beyond what it held before;
// shown, 1 when the picture was; crashed, 1 when the decode ended the process.
#include "catalogue/picturepreview.h"
#include "tests/support/pictures.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QImageReader>

#include <benchmark/benchmark.h>

#include <chrono>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QStringList hostileKinds = {QStringLiteral("ztxt-bomb"), QStringLiteral("jpeg-scans"),
                                  QStringLiteral("png16-4096"), QStringLiteral("png8-4096")};

QByteArray photo()
{
    QImage image(400, 400, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 255 / 400, y * 255 / 400, (x ^ y) & 0xff));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

const QHash<QString, QByteArray> &pictures()
{
    static const QHash<QString, QByteArray> made = [] {
        const Expected<QHash<QString, QByteArray>> generated = TestPictures::generate(hostileKinds);
        if (!generated)
            qWarning("the hostile pictures were not made: %s", qPrintable(generated.reason()));
        QHash<QString, QByteArray> all = generated.valueOr({});
        all.insert(QStringLiteral("photo-400"), photo());
        return all;
    }();
    return made;
}

const QSize shownSize(222, 222);

void BM_PicturePreview(benchmark::State &state, const QString &kind)
{
    const QByteArray bytes = pictures().value(kind);
    const QString helper = PicturePreview::helperPath();
    qint64 peak = 0;
    qint64 kept = 0;
    bool shown = false;
    for (auto _ : state) {
        TestPictures::resetPeakMemory();
        const qint64 keptBefore = TestPictures::memoryKb("VmRSS");
        const qint64 peakBefore = TestPictures::memoryKb("VmHWM");
        const PicturePreview::Shown result = PicturePreview::decode(helper, bytes, shownSize);
        shown = !result.image.isNull();
        benchmark::DoNotOptimize(result);
        peak = qMax(peak, TestPictures::memoryKb("VmHWM") - peakBefore);
        kept = TestPictures::memoryKb("VmRSS") - keptBefore;
    }
    state.counters["peak_kb"] = static_cast<double>(peak);
    state.counters["kept_kb"] = static_cast<double>(kept);
    state.counters["shown"] = shown;
}

// The decode as the window did it before the helper: the header's size, then
// the whole picture, then a pixmap-sized copy.
bool decodeInProcess(const QByteArray &bytes, const char *format)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    const QSize size = reader.size();
    if (size.isValid() && qint64{size.width()} * size.height() > 4096LL * 4096)
        return false;
    const QImage image = reader.read();
    return !image.convertToFormat(QImage::Format_ARGB32_Premultiplied).isNull();
}

void BM_PictureInProcess(benchmark::State &state, const QString &kind, const char *format)
{
    const QByteArray bytes = pictures().value(kind);
    qint64 peak = 0;
    qint64 kept = 0;
    bool shown = false;
    bool crashed = false;
    for (auto _ : state) {
        int ends[2];
        if (::pipe(ends) != 0) {
            state.SkipWithError("pipe");
            break;
        }
        QElapsedTimer clock;
        clock.start();
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(ends[0]);
            const qint64 before = TestPictures::memoryKb("VmRSS");
            const bool decoded = decodeInProcess(bytes, format);
            const qint64 result[] = {decoded, before, TestPictures::memoryKb("VmRSS")};
            (void)!::write(ends[1], result, sizeof result);
            ::_exit(0);
        }
        ::close(ends[1]);
        qint64 result[3] = {0, 0, 0};
        const bool reported = ::read(ends[0], result, sizeof result) == sizeof result;
        ::close(ends[0]);
        int status = 0;
        struct rusage usage = {};
        ::wait4(pid, &status, 0, &usage);
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        crashed = !reported || !WIFEXITED(status);
        shown = reported && result[0] != 0;
        peak = reported ? qMax(peak, usage.ru_maxrss - result[1]) : usage.ru_maxrss;
        kept = reported ? result[2] - result[1] : 0;
    }
    state.counters["peak_kb"] = static_cast<double>(peak);
    state.counters["kept_kb"] = static_cast<double>(kept);
    state.counters["shown"] = shown;
    state.counters["crashed"] = crashed;
}

void registerPictures()
{
    const struct
    {
        const char *kind;
        const char *format;
    } all[] = {{"photo-400", "jpeg"},
               {"png8-4096", "png"},
               {"png16-4096", "png"},
               {"jpeg-scans", "jpeg"},
               {"ztxt-bomb", "png"}};
    for (const auto &picture : all) {
        const QString kind = QString::fromLatin1(picture.kind);
        benchmark::RegisterBenchmark(
            (std::string("BM_PicturePreview/") + picture.kind).c_str(),
            [kind](benchmark::State &state) { BM_PicturePreview(state, kind); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(kind == QLatin1String("photo-400") ? 50 : 5);
        const char *format = picture.format;
        benchmark::RegisterBenchmark(
            (std::string("BM_PictureInProcess/") + picture.kind).c_str(),
            [kind, format](benchmark::State &state) { BM_PictureInProcess(state, kind, format); })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1);
    }
}

const int registered = (registerPictures(), 0);

} // namespace
