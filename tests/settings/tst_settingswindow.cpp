// config.ini as the main window reads and writes it.
#include "app/main.h"
#include "catalogue/productlist.h"
#include "settings/formsettings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRadioButton>
#include <QTest>
#include <QTextBrowser>
#include <QTextEdit>

#include <sys/stat.h>

class TestSettingsWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void startingWithoutFileShowsFormStateAndWritesNothing();
    void startingLeavesFileUntouched();
    void unreadableFileFallsBackAndIsLeftAlone();
    void everyChangeRewritesTheFile();
    void emptyKeywordBoxUnchecksItsFilter();
    void partialCategoryRoundTrips();
    void clickOnChosenSortButtonWritesAgain();
    void failedSaveIsLoggedOnceAndRetried();
    void rejectedFileIsKeptAsideAtTheFirstSave_data();
    void rejectedFileIsKeptAsideAtTheFirstSave();
    void earlierBackupIsNeverReplaced();
    void saveRemovesOnlyItsOwnLeftovers();
    void windowFileAndFilterShareTheFormValues();
};

namespace {

const QString file = QStringLiteral("config.ini");

QByteArray readConfig()
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeConfig(const QByteArray &content)
{
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

QByteArray config(const char *include, int on, const char *exclude, int off, int sort,
                  const char *categories)
{
    return QStringLiteral("[保留]\n关键词 = %1\n开关 = %2\n\n[排除]\n关键词 = %3\n开关 = %4\n\n"
                          "[排序]\n方式 = %5\n\n[分类]\n选择 = %6\n\n")
        .arg(QString::fromUtf8(include))
        .arg(on)
        .arg(QString::fromUtf8(exclude))
        .arg(off)
        .arg(sort)
        .arg(QString::fromUtf8(categories))
        .toUtf8();
}

} // namespace

void TestSettingsWindow::init()
{
    // config.ini and its backups, whatever kind of file they are
    const QStringList names = QDir().entryList({QStringLiteral("config.ini*")},
                                               QDir::AllEntries | QDir::System | QDir::Hidden);
    for (const QString &name : names) {
        if (!QFile::remove(name))
            QDir(name).removeRecursively();
    }
}

void TestSettingsWindow::startingWithoutFileShowsFormStateAndWritesNothing()
{
    MainWindow window;
    QVERIFY(!QFile::exists(file));
    QVERIFY(window.textEdit->toPlainText().isEmpty());
    QVERIFY(!window.checkBox->isChecked());
    QCOMPARE(window.buttonGroup->checkedId(), -3);
    QVERIFY(window.checkBox_7->isChecked());
    QVERIFY(window.textBrowser->toPlainText().isEmpty());
}

void TestSettingsWindow::startingLeavesFileUntouched()
{
    // hand-written: comments, other order, other sections, a key in capitals
    const QByteArray content =
        "; mine\n[分类]\n选择 = [0, 2, 2, 0, 9]\n[排序]\n方式 = -2\n[其他]\nx = y\n"
        "[排除]\n关键词 = 壳,膜\n开关 = 7\n[保留]\n关键词 = 手机,耳机\n开关 = 2\n";
    writeConfig(content);
    const QDateTime modified = QFileInfo(file).lastModified();
    MainWindow window;
    QCOMPARE(readConfig(), content);
    QCOMPARE(QFileInfo(file).lastModified(), modified);
    QCOMPARE(window.textEdit->toPlainText(), QStringLiteral("手机\n耳机"));
    QVERIFY(window.checkBox->isChecked());
    QCOMPARE(window.textEdit_2->toPlainText(), QStringLiteral("壳\n膜"));
    QVERIFY(window.checkBox_2->isChecked());
    QCOMPARE(window.buttonGroup->checkedId(), -2);
    QVERIFY(!window.checkBox_4->isChecked());
    QVERIFY(window.checkBox_5->isChecked());
    QVERIFY(!window.checkBox_7->isChecked());
    QVERIFY(window.textBrowser->toPlainText().isEmpty());

    // the first change writes the whole file in its own form; 7 is written as 2
    window.checkBox_6->setChecked(false);
    QCOMPARE(readConfig(), config("手机,耳机", 2, "壳,膜", 2, -2, "[0, 2, 0, 0]"));
}

void TestSettingsWindow::unreadableFileFallsBackAndIsLeftAlone()
{
    const QByteArray content = "[保留]\n关键词 = a\n开关 = x\n[保留]\n";
    writeConfig(content);
    MainWindow window;
    QCOMPARE(window.textBrowser->toPlainText().count(QStringLiteral("config.ini")), 1);
    QVERIFY(!window.checkBox->isChecked());
    QVERIFY(window.textEdit->toPlainText().isEmpty());
    QCOMPARE(window.buttonGroup->checkedId(), -3);
    QCOMPARE(readConfig(), content);
}

void TestSettingsWindow::everyChangeRewritesTheFile()
{
    MainWindow window;
    QTest::keyClicks(window.textEdit, QStringLiteral("ab"));
    QCOMPARE(readConfig(), config("ab", 0, "", 0, -3, "[2, 2, 2, 2]"));
    QTest::keyClick(window.textEdit, Qt::Key_Backspace);
    QCOMPARE(readConfig(), config("a", 0, "", 0, -3, "[2, 2, 2, 2]"));
    window.textEdit->insertPlainText(QStringLiteral("手"));
    window.checkBox->setChecked(true);
    window.textEdit->append(QStringLiteral("耳机 %"));
    QTest::mouseClick(window.radioButton, Qt::LeftButton);
    window.checkBox_5->setChecked(false);
    QCOMPARE(readConfig(), config("a手,耳机 %%", 2, "", 0, -2, "[2, 0, 2, 2]"));

    // and it all comes back at the next start
    MainWindow again;
    QCOMPARE(again.textEdit->toPlainText(), QStringLiteral("a手\n耳机 %"));
    QVERIFY(again.checkBox->isChecked());
    QCOMPARE(again.buttonGroup->checkedId(), -2);
    QVERIFY(!again.checkBox_5->isChecked());
}

void TestSettingsWindow::emptyKeywordBoxUnchecksItsFilter()
{
    MainWindow window;
    window.textEdit_2->setPlainText(QStringLiteral("壳"));
    window.checkBox_2->setChecked(true);
    QCOMPARE(readConfig(), config("", 0, "壳", 2, -3, "[2, 2, 2, 2]"));
    window.textEdit_2->clear();
    QVERIFY(!window.checkBox_2->isChecked());
    QCOMPARE(readConfig(), config("", 0, "", 0, -3, "[2, 2, 2, 2]"));

    // checking a filter whose keyword box is empty does not stick
    QTest::mouseClick(window.checkBox, Qt::LeftButton);
    QVERIFY(!window.checkBox->isChecked());
    QCOMPARE(readConfig(), config("", 0, "", 0, -3, "[2, 2, 2, 2]"));
}

void TestSettingsWindow::partialCategoryRoundTrips()
{
    writeConfig(config("", 0, "", 0, -3, "[2, 1, 0, 2]"));
    MainWindow window;
    QCOMPARE(window.checkBox_5->checkState(), Qt::PartiallyChecked);
    QVERIFY(window.checkBox_5->isTristate());
    window.checkBox_6->setChecked(true);
    QCOMPARE(readConfig(), config("", 0, "", 0, -3, "[2, 1, 2, 2]"));
}

void TestSettingsWindow::clickOnChosenSortButtonWritesAgain()
{
    MainWindow window;
    window.checkBox_4->setChecked(false);
    const QByteArray before = readConfig();
    QFile::remove(file);
    QTest::mouseClick(window.radioButton_2, Qt::LeftButton); // already chosen
    QCOMPARE(readConfig(), before);
}

void TestSettingsWindow::failedSaveIsLoggedOnceAndRetried()
{
    // A working folder that is gone: no file can be made in it, not even as root.
    const QString home = QDir::currentPath();
    QVERIFY(QDir().mkdir(QStringLiteral("gone")));
    MainWindow window;
    QVERIFY(QDir::setCurrent(QStringLiteral("gone")));
    QVERIFY(QDir(home).rmdir(QStringLiteral("gone")));
    const QString failure = QStringLiteral("config.ini 保存失败");
    window.checkBox_4->setChecked(false);
    QTest::keyClicks(window.textEdit, QStringLiteral("abcde"));
    QCOMPARE(window.textBrowser->toPlainText().count(failure), 1);

    QVERIFY(QDir::setCurrent(home));
    window.checkBox_5->setChecked(false);
    QCOMPARE(readConfig(), config("abcde", 0, "", 0, -3, "[0, 0, 2, 2]"));

    // failing again after a success is said again
    QVERIFY(QDir().mkdir(QStringLiteral("gone")));
    QVERIFY(QDir::setCurrent(QStringLiteral("gone")));
    QVERIFY(QDir(home).rmdir(QStringLiteral("gone")));
    window.checkBox_6->setChecked(false);
    QVERIFY(QDir::setCurrent(home));
    QCOMPARE(window.textBrowser->toPlainText().count(failure), 2);
}

void TestSettingsWindow::rejectedFileIsKeptAsideAtTheFirstSave_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");

    const QByteArray good = config("手机", 2, "", 0, -2, "[2, 2, 2, 2]");
    QTest::newRow("saved with a byte-order mark, as Notepad does")
        << "file" << QByteArray("\xEF\xBB\xBF" + good)
        << QStringLiteral("文件以字节顺序标记（BOM）开头");
    QTest::newRow("duplicate key")
        << "file" << QByteArray(good + "[排序]\n方式 = -3\n") << QStringLiteral("节重复");
    QTest::newRow("empty") << "file" << QByteArray() << QStringLiteral("文件为空");
    QTest::newRow("garbled") << "file" << QByteArray("\x93\xfa\x96\x7b\x8c\xea")
                             << QStringLiteral("第 1 个字节处不是有效的 UTF-8");
    // would take minutes to lay out in the keyword box
    QTest::newRow("keyword of 200 KB")
        << "file" << config(QByteArray(200 * 1024, 'x').constData(), 2, "", 0, -2, "[2, 2, 2, 2]")
        << QStringLiteral("超过 1024 个字符");
    QTest::newRow("keyword of 1 MB")
        << "file" << config(QByteArray(1024 * 1024, 'x').constData(), 2, "", 0, -2, "[2, 2, 2, 2]")
        << QStringLiteral("config.ini 超过 256 KB，未读取");
    QTest::newRow("named pipe") << "fifo" << QByteArray() << QStringLiteral("不是普通文件");
    QTest::newRow("link to /dev/zero")
        << "devzero" << QByteArray() << QStringLiteral("不是普通文件");
    QTest::newRow("folder") << "folder" << QByteArray() << QStringLiteral("不是普通文件");
}

void TestSettingsWindow::rejectedFileIsKeptAsideAtTheFirstSave()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);

    if (kind == QLatin1String("file"))
        writeConfig(content);
    else if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo("config.ini", 0600), 0);
    else if (kind == QLatin1String("devzero"))
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), file));
    else
        QVERIFY(QDir().mkdir(file));
    const bool wasLink = QFileInfo(file).isSymLink();
    const bool wasFolder = QFileInfo(file).isDir();

    // the window comes up, the keywords in the form's own state, and the file is left alone
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QString log = window.textBrowser->toPlainText();
    QVERIFY2(log.contains(QStringLiteral("config.ini 未能完整读取")) && log.contains(reason),
             qPrintable(log));
    QVERIFY(window.textEdit->toPlainText().isEmpty());
    QVERIFY(!QFileInfo::exists(file + QStringLiteral(".bak")));
    if (kind == QLatin1String("file"))
        QCOMPARE(readConfig(), content);

    // the first change keeps the old file beside and writes the form
    const int sortId = window.buttonGroup->checkedId();
    window.checkBox_4->setChecked(false);
    QVERIFY(window.textBrowser->toPlainText().contains(
        QStringLiteral("原 config.ini 已改名为 config.ini.bak 保留")));
    QCOMPARE(readConfig(), config("", 0, "", 0, sortId, "[0, 2, 2, 2]"));
    const QFileInfo backup(file + QStringLiteral(".bak"));
    QCOMPARE(backup.isSymLink(), wasLink);
    QCOMPARE(backup.isDir(), wasFolder);
    if (kind == QLatin1String("file")) {
        QFile kept(backup.filePath());
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), content);
    }

    // the next one only writes
    window.checkBox_5->setChecked(false);
    QCOMPARE(readConfig(), config("", 0, "", 0, sortId, "[0, 0, 2, 2]"));
    QCOMPARE(window.textBrowser->toPlainText().count(QStringLiteral("config.ini.bak")), 1);
}

void TestSettingsWindow::earlierBackupIsNeverReplaced()
{
    QFile earlier(file + QStringLiteral(".bak"));
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier");
    earlier.close();
    writeConfig("[保留]\n关键词 = a\n关键词 = b\n");
    MainWindow window;
    window.checkBox_4->setChecked(false);
    QVERIFY(window.textBrowser->toPlainText().contains(QStringLiteral("config.ini.bak.1")));
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    QCOMPARE(earlier.readAll(), QByteArray("earlier"));
    QFile kept(file + QStringLiteral(".bak.1"));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("[保留]\n关键词 = a\n关键词 = b\n"));
}

void TestSettingsWindow::saveRemovesOnlyItsOwnLeftovers()
{
    // what a save killed between linking its copy and renaming it leaves
    for (const char *name : {"config.ini.QxWbTz", "config.ini.bak", "config.ini.Qx1bTz"}) {
        QFile f(QString::fromLatin1(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[保留]\n");
    }
    MainWindow window;
    window.checkBox_4->setChecked(false);
    QVERIFY(!QFileInfo::exists(QStringLiteral("config.ini.QxWbTz")));
    QVERIFY(QFileInfo::exists(QStringLiteral("config.ini.bak")));
    QVERIFY(QFileInfo::exists(QStringLiteral("config.ini.Qx1bTz")));
    QCOMPARE(readConfig(), config("", 0, "", 0, -3, "[0, 2, 2, 2]"));
}

// What the window shows is what config.ini gets and what the product list's
// filters, sort and category choice take.
void TestSettingsWindow::windowFileAndFilterShareTheFormValues()
{
    MainWindow window;
    window.textEdit->setPlainText(QStringLiteral("耳机\n壳"));
    window.checkBox->setChecked(true);
    window.textEdit_2->setPlainText(QStringLiteral("膜"));
    window.checkBox_2->setChecked(true);
    QTest::mouseClick(window.radioButton, Qt::LeftButton);
    window.checkBox_5->setChecked(false);
    window.checkBox_6->setTristate(true);
    window.checkBox_6->setCheckState(Qt::PartiallyChecked);

    QString error = QStringLiteral("unchanged");
    const FormSettings saved = ConfigFile::parse(readConfig(), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const FormSettings shown = window.formSettings();
    QCOMPARE(shown, saved);
    FormSettings expected;
    expected.includeKeywords = QStringLiteral("耳机\n壳");
    expected.includeSwitch = Qt::Checked;
    expected.excludeKeywords = QStringLiteral("膜");
    expected.excludeSwitch = Qt::Checked;
    expected.sortId = ProductList::ascendingId;
    expected.categories = {{Qt::Checked, Qt::Unchecked, Qt::PartiallyChecked, Qt::Checked}};
    QCOMPARE(shown, expected);

    // only fully checked categories are fetched
    QCOMPARE(window.choose_stata(), (QStringList{QStringLiteral("3"), QStringLiteral("4")}));

    auto row = [](const char *name, const char *price) {
        return ProductRow(QString::fromUtf8(name), Price::fromInteger(QString::fromLatin1(price)),
                          QString(), QString(), QString(), QString());
    };
    const ProductRows delivered = {row("手机壳", "30"), row("耳机", "99"), row("耳机膜", "5"),
                                   row("充电器", "20"), row("钢化壳", "10")};
    auto names = [](const ProductRows &rows) {
        QStringList list;
        for (const ProductRow &r : rows)
            list.append(r.name().toString());
        return list;
    };
    window.filtrate_apply_list(delivered);
    QCOMPARE(
        names(window.filtrated_items),
        (QStringList{QStringLiteral("钢化壳"), QStringLiteral("手机壳"), QStringLiteral("耳机")}));
    QCOMPARE(names(window.filtrated_items), names(ProductList::workingList(delivered, saved)));
}

QTEST_MAIN(TestSettingsWindow)
#include "tst_settingswindow.moc"
