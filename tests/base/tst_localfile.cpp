// Reading and replacing the program's own files, whatever stands at their names.
#include "base/localfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

Q_DECLARE_METATYPE(LocalFile::ReadResult::Status)

class TestLocalFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void readsOnlyRegularFilesWithinTheLimit_data();
    void readsOnlyRegularFilesWithinTheLimit();
    void removesOnlyTheLeftoversOfSaves();
    void moveAsideNeverReplacesABackup();

private:
    std::unique_ptr<QTemporaryDir> dir;
};

namespace {

void writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(content), qint64(content.size()));
}

} // namespace

void TestLocalFile::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

void TestLocalFile::readsOnlyRegularFilesWithinTheLimit_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<LocalFile::ReadResult::Status>("status");
    QTest::addColumn<QString>("error");

    using S = LocalFile::ReadResult;
    QTest::newRow("regular file") << "regular" << qint64(16) << S::Ok << QString();
    QTest::newRow("exactly the limit") << "regular" << qint64(10) << S::Ok << QString();
    QTest::newRow("one byte over")
        << "regular" << qint64(9) << S::TooLarge << QStringLiteral("f 超过 0 KB，未读取");
    QTest::newRow("link to a regular file") << "link" << qint64(16) << S::Ok << QString();
    QTest::newRow("missing") << "missing" << qint64(16) << S::Missing << QStringLiteral("f 不存在");
    QTest::newRow("dangling link")
        << "dangling" << qint64(16) << S::Missing << QStringLiteral("f 不存在");
    QTest::newRow("folder") << "folder" << qint64(16) << S::NotRegular
                            << QStringLiteral("f 不是普通文件，未读取");
    QTest::newRow("named pipe without writer")
        << "fifo" << qint64(16) << S::NotRegular << QStringLiteral("f 不是普通文件，未读取");
    QTest::newRow("link to /dev/zero")
        << "devzero" << qint64(16) << S::NotRegular << QStringLiteral("f 不是普通文件，未读取");
    QTest::newRow("/proc file whose size reads 0") << "proc" << qint64(4096) << S::Ok << QString();
}

void TestLocalFile::readsOnlyRegularFilesWithinTheLimit()
{
    QFETCH(QString, kind);
    QFETCH(qint64, limit);
    QFETCH(LocalFile::ReadResult::Status, status);
    QFETCH(QString, error);

    const QString path = dir->filePath(QStringLiteral("f"));
    const QByteArray content = "0123456789";
    if (kind == QLatin1String("regular")) {
        writeFile(path, content);
    } else if (kind == QLatin1String("link")) {
        writeFile(dir->filePath(QStringLiteral("target")), content);
        QVERIFY(QFile::link(QStringLiteral("target"), path));
    } else if (kind == QLatin1String("dangling")) {
        QVERIFY(QFile::link(QStringLiteral("nowhere"), path));
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(path));
    } else if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == QLatin1String("devzero")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else if (kind == QLatin1String("proc")) {
        // a regular file whose size says 0 and whose content is read to its end
        QVERIFY(QFile::link(QStringLiteral("/proc/self/status"), path));
    }

    const LocalFile::ReadResult result = LocalFile::readRegular(path, limit);
    QCOMPARE(result.status, status);
    QCOMPARE(result.error, error);
    if (kind == QLatin1String("proc"))
        QVERIFY(result.data.startsWith("Name:"));
    else if (status == LocalFile::ReadResult::Ok)
        QCOMPARE(result.data, content);
    else
        QVERIFY(result.data.isEmpty());
}

void TestLocalFile::removesOnlyTheLeftoversOfSaves()
{
    const QString path = dir->filePath(QStringLiteral("cookie.txt"));
    writeFile(path, "[]");
    const QStringList removed = {QStringLiteral("cookie.txt.AbCdEf"),
                                 QStringLiteral("cookie.txt.zzzzzz")};
    const QStringList kept = {
        QStringLiteral("cookie.txt"),         QStringLiteral("cookie.txt.AbCdE1"),
        QStringLiteral("cookie.txt.AbCdE"),   QStringLiteral("cookie.txt.AbCdEfG"),
        QStringLiteral("cookie.txtXAbCdEf"),  QStringLiteral("config.ini.AbCdEf"),
        QStringLiteral("xcookie.txt.AbCdEf"), QStringLiteral("cookie.txt.bak"),
        QStringLiteral("cookie.txt.LinkEd"),  QStringLiteral("cookie.txt.Folder"),
        QStringLiteral("cookie.txt.PipeXx"),
    };
    for (const QString &name : removed + kept.mid(1, 7))
        writeFile(dir->filePath(name), "copy");
    QVERIFY(QFile::link(QStringLiteral("cookie.txt"),
                        dir->filePath(QStringLiteral("cookie.txt.LinkEd"))));
    QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("cookie.txt.Folder")));
    QCOMPARE(
        ::mkfifo(QFile::encodeName(dir->filePath(QStringLiteral("cookie.txt.PipeXx"))).constData(),
                 0600),
        0);

    LocalFile::removeSaveLeftovers(path);
    QStringList left =
        QDir(dir->path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    QStringList expected = kept;
    left.sort();
    expected.sort();
    QCOMPARE(left, expected);
}

void TestLocalFile::moveAsideNeverReplacesABackup()
{
    const QString path = dir->filePath(QStringLiteral("config.ini"));
    writeFile(path + QStringLiteral(".bak"), "first");
    writeFile(path, "second");
    QString error;
    QCOMPARE(LocalFile::moveAside(path, &error),
             std::optional<QString>(QStringLiteral("config.ini.bak.1")));
    QVERIFY(!QFile::exists(path));

    // a pipe is moved as it is, never opened
    QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    QCOMPARE(LocalFile::moveAside(path, &error),
             std::optional<QString>(QStringLiteral("config.ini.bak.2")));

    QCOMPARE(LocalFile::readRegular(path + QStringLiteral(".bak"), 100).data, QByteArray("first"));
    QCOMPARE(LocalFile::readRegular(path + QStringLiteral(".bak.1"), 100).data,
             QByteArray("second"));
    QCOMPARE(LocalFile::readRegular(path + QStringLiteral(".bak.2"), 100).status,
             LocalFile::ReadResult::NotRegular);

    QVERIFY(!LocalFile::moveAside(path, &error).has_value());
    QVERIFY(!error.isEmpty());
}

QTEST_GUILESS_MAIN(TestLocalFile)
#include "tst_localfile.moc"
