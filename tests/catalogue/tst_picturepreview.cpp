// The preview's pictures: which bytes count as one, the helper's answer as the
// window reads it, and what the window says when the helper fails it.
#include "catalogue/messages.h"
#include "catalogue/picture.h"
#include "catalogue/picturepreview.h"
#include "tests/support/sessionlog.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <QtEndian>

class TestPicturePreview : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void onlyRasterFormatsCount_data();
    void onlyRasterFormatsCount();
    void answerReadBackAtTheSizeAskedFor();
    void answerThatIsNotTheHelpersIsRefused_data();
    void answerThatIsNotTheHelpersIsRefused();
    void failingHelperBlanksWithOneLine_data();
    void failingHelperBlanksWithOneLine();
    void decoderWarningsLeaveThePicture_data();
    void decoderWarningsLeaveThePicture();
};

namespace {

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray greenPng()
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::green);
    return encoded(image, "PNG");
}

QByteArray header(quint32 verdict, quint32 width, quint32 height)
{
    const quint32 words[] = {verdict, width, height};
    return QByteArray(reinterpret_cast<const char *>(words), sizeof words);
}

} // namespace

void TestPicturePreview::onlyRasterFormatsCount_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("format");

    QTest::newRow("PNG") << greenPng() << QByteArray("png");
    QTest::newRow("JPEG") << QByteArray("\xff\xd8\xff\xe0") << QByteArray("jpeg");
    QTest::newRow("GIF87a") << QByteArray("GIF87a") << QByteArray("gif");
    QTest::newRow("GIF89a") << QByteArray("GIF89a") << QByteArray("gif");
    QTest::newRow("BMP") << QByteArray("BM\x36\x00") << QByteArray("bmp");
    QTest::newRow("WebP") << QByteArray("RIFF\x24\x00\x00\x00WEBPVP8L", 16) << QByteArray("webp");
    // Another RIFF file, and WEBP without RIFF before it.
    QTest::newRow("RIFF WAVE") << QByteArray("RIFF\x24\x00\x00\x00WAVEfmt ", 16) << QByteArray();
    QTest::newRow("WEBP alone") << QByteArray("XXXX\x24\x00\x00\x00WEBPVP8L", 16) << QByteArray();
    QTest::newRow("SVG") << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\"/>")
                         << QByteArray();
    QTest::newRow("gzip (SVGZ)") << QByteArray("\x1f\x8b\x08\x00", 4) << QByteArray();
    QTest::newRow("PNG signature cut short") << QByteArray("\x89PNG\r\n") << QByteArray();
    QTest::newRow("nothing") << QByteArray() << QByteArray();
}

void TestPicturePreview::onlyRasterFormatsCount()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, format);
    QCOMPARE(Picture::formatOf(bytes), format);
}

void TestPicturePreview::answerReadBackAtTheSizeAskedFor()
{
    // The helper's two halves meet in this process: a 40 by 30 picture
    // stretched to the 50 by 20 asked for, as the preview stretches it.
    Picture::Decoded decoded;
    const QSize size(50, 20);
    QVERIFY(Picture::readAnswer(Picture::answer(greenPng(), size), size, &decoded));
    QCOMPARE(decoded.verdict, Picture::Verdict::Shown);
    QCOMPARE(decoded.image.size(), size);
    QCOMPARE(decoded.image.pixelColor(0, 0), QColor(Qt::green));
    QCOMPARE(decoded.image.pixelColor(49, 19), QColor(Qt::green));

    // A header declaring more than 4096 by 4096 is refused with its size.
    QImage wide(5000, 4000, QImage::Format_Mono);
    wide.fill(0);
    QVERIFY(Picture::readAnswer(Picture::answer(encoded(wide, "PNG"), size), size, &decoded));
    QCOMPARE(decoded.verdict, Picture::Verdict::TooLarge);
    QCOMPARE(decoded.size, QSize(5000, 4000));
    QVERIFY(decoded.image.isNull());

    // A PNG signature before bytes that are no PNG.
    QVERIFY(Picture::readAnswer(Picture::answer(greenPng().left(8) + QByteArray(100, 'x'), size),
                                size, &decoded));
    QCOMPARE(decoded.verdict, Picture::Verdict::Undecodable);
}

void TestPicturePreview::answerThatIsNotTheHelpersIsRefused_data()
{
    QTest::addColumn<QByteArray>("answer");

    const QByteArray pixels(10 * 10 * 4, '\x7f');
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("header cut short") << header(0, 10, 10).left(11);
    QTest::newRow("unknown verdict") << header(9, 0, 0);
    QTest::newRow("pixels cut short") << header(0, 10, 10) + pixels.left(399);
    QTest::newRow("pixels too many") << header(0, 10, 10) + pixels + 'x';
    QTest::newRow("another size") << header(0, 20, 5) + pixels;
    QTest::newRow("a size that overflows") << header(0, 0xffffffffU, 0xffffffffU) + pixels;
    QTest::newRow("refusal followed by bytes") << header(2, 5000, 5000) + 'x';
}

void TestPicturePreview::answerThatIsNotTheHelpersIsRefused()
{
    QFETCH(QByteArray, answer);
    Picture::Decoded decoded;
    QVERIFY(!Picture::readAnswer(answer, QSize(10, 10), &decoded));
    QVERIFY(decoded.image.isNull());
}

void TestPicturePreview::failingHelperBlanksWithOneLine_data()
{
    // A stand-in helper, as a shell script; empty: none at the path.
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QString>("log");

    QTest::newRow("missing") << QByteArray()
                             << QStringLiteral(
                                    "无法启动图片解码程序 {helper}（程序不存在），不予显示");
    QTest::newRow("never answers")
        << QByteArray("exec sleep 60") << CatalogueMessages::pictureStopped(PicturePreview::waitMs);
    QTest::newRow("crashes") << QByteArray("kill -SEGV $$")
                             << CatalogueMessages::pictureHelperFailed();
    QTest::newRow("fails") << QByteArray("exit 1") << CatalogueMessages::pictureHelperFailed();
    QTest::newRow("answers nonsense")
        << QByteArray("echo nonsense") << CatalogueMessages::pictureHelperFailed();
    QTest::newRow("answers without end")
        << QByteArray("exec cat /dev/zero") << CatalogueMessages::pictureHelperFailed();
}

void TestPicturePreview::failingHelperBlanksWithOneLine()
{
    QFETCH(QByteArray, script);
    QFETCH(QString, log);

    QTemporaryDir dir;
    const QString helper = dir.filePath(QStringLiteral("varnick-picture"));
    if (!script.isEmpty()) {
        QFile file(helper);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + script + '\n');
        file.close();
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::ExeOwner));
    }
    const PicturePreview::Shown shown = PicturePreview::decode(helper, greenPng(), QSize(222, 222));
    QVERIFY(shown.image.isNull());
    QCOMPARE(shown.log, QString(log).replace(QStringLiteral("{helper}"), helper));

    // Bytes that are no picture never reach the helper: nothing is said.
    const PicturePreview::Shown none =
        PicturePreview::decode(helper, QByteArrayLiteral("<html>"), QSize(222, 222));
    QVERIFY(none.image.isNull());
    QVERIFY(none.log.isEmpty());
}

void TestPicturePreview::decoderWarningsLeaveThePicture_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("debugPlugins");

    // Red above, blue fading in below it: big enough that most of the JPEG is
    // its pixels.
    QImage image(256, 192, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y, QColor(200, 40, 40 + y + (x % 7)));
    image.setText(QStringLiteral("Comment"), QStringLiteral("made by the test"));
    // libpng warns of a bad check sum in a text chunk, drops the chunk and
    // decodes the rest.
    QByteArray badText = encoded(image, "PNG");
    const int text = badText.indexOf("tEXt");
    QVERIFY(text > 4);
    const int textLength = qFromBigEndian<quint32>(badText.constData() + text - 4);
    badText[text + 4 + textLength] = static_cast<char>(badText[text + 4 + textLength] ^ 0xff);
    QTest::newRow("PNG with a bad text chunk") << badText << QByteArray();
    // libjpeg warns of the early end and fills in what is missing.
    const QByteArray jpeg = encoded(image, "JPEG");
    QTest::newRow("JPEG cut short") << jpeg.left(jpeg.size() * 2 / 3) << QByteArray();
    // Qt's own plugin loader, asked to, writes to standard error.
    QTest::newRow("plugin loader speaks") << encoded(image, "PNG") << QByteArray("1");
}

void TestPicturePreview::decoderWarningsLeaveThePicture()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, debugPlugins);

    // This process's standard error a regular file, as a desktop session's log
    // is; the helper is the one beside the program.
    PicturePreview::Shown shown;
    qint64 written = -1;
    {
        SessionLog log;
        QVERIFY(log.isRedirected());
        if (!debugPlugins.isEmpty())
            qputenv("QT_DEBUG_PLUGINS", debugPlugins);
        shown = PicturePreview::decode(PicturePreview::helperPath(), bytes, QSize(32, 24));
        qunsetenv("QT_DEBUG_PLUGINS");
        written = log.written();
    }

    QCOMPARE(shown.log, QString());
    QCOMPARE(shown.image.size(), QSize(32, 24));
    const QColor corner = shown.image.pixelColor(0, 0);
    QVERIFY2(qAbs(corner.red() - 200) < 20 && qAbs(corner.green() - 40) < 20 &&
                 qAbs(corner.blue() - 40) < 20,
             qPrintable(corner.name()));
    QCOMPARE(written, 0);
}

QTEST_GUILESS_MAIN(TestPicturePreview)
#include "tst_picturepreview.moc"
