// config.ini as the main window reads and writes it.
#include "app/main.h"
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
    void failedSaveIsLoggedAndRetried();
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
    QFile::remove(file);
    QDir().rmdir(file);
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

void TestSettingsWindow::failedSaveIsLoggedAndRetried()
{
    QVERIFY(QDir().mkdir(file)); // a folder where the file should be: no write can succeed
    MainWindow window;
    window.checkBox_4->setChecked(false);
    QVERIFY(window.textBrowser->toPlainText().contains(QStringLiteral("config.ini 保存失败")));
    QVERIFY(QDir().rmdir(file));
    window.checkBox_5->setChecked(false);
    QCOMPARE(readConfig(), config("", 0, "", 0, -3, "[0, 0, 2, 2]"));
}

QTEST_MAIN(TestSettingsWindow)
#include "tst_settingswindow.moc"
