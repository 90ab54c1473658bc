// config.ini as the main window reads and writes it.
#include "app/main.h"
#include "base/localfile.h"
#include "catalogue/productlist.h"
#include "settings/configfile.h"
#include "tests/support/catalogue.h"
#include "tests/support/smallfilesystem.h"
#include "tests/support/windowfixture.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextEdit>

#include <sys/stat.h>

// Tests that need a config.ini write it before asking for the window, because it is read when the
// window starts. From then on they change widgets and read the file right after, which works only
// as long as a change is saved at once. A second MainWindow stands for the next start of the
// program.
class TestSettingsWindow : public WindowFixture
{
    Q_OBJECT

private Q_SLOTS:
    // Called by QtTest before each test and before each data row, so rows cannot see one another's
    // files.
    void init();
    void startingWithoutFileShowsFormStateAndWritesNothing();
    void startingLeavesFileUntouched();
    void unreadableFileFallsBackAndIsLeftAlone();
    void emptyFileIsSimplyRewritten();
    void everyChangeRewritesTheFile();
    void emptyKeywordBoxUnchecksItsFilter();
    void partialCategoryRoundTrips();
    void clickOnChosenSortButtonWritesAgain();
    void failedSaveIsLoggedOnceAndRetried();
    void rejectedFileIsKeptAsideAtTheFirstSave_data();
    void rejectedFileIsKeptAsideAtTheFirstSave();
    void earlierBackupIsNeverReplaced();
    void longKeywordCostsOnlyItself();
    void inputBeyondTheBoxIsCutAndReadBackWhole();
    void keystrokePastALimitIsRefused_data();
    void keystrokePastALimitIsRefused();
    void pasteKeepsWholeKeywordsAndUndoGoesBack();
    void saveRemovesOnlyItsOwnLeftovers();
    void fullDiskLeavesTheFileAndSaysSo();
    void windowFileAndFilterShareTheFormValues();
};

namespace {

// A relative name, so it follows the working folder. Tests that change the folder thereby change
// which file the helpers and the window use.
const QString file = QStringLiteral("config.ini");

// Gives an empty array both for an empty file and for one that cannot be opened; a test that cares
// about the difference has to ask for existence itself.
QByteArray readConfig()
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failing check in here marks the test as failed but returns only from this helper, so the
// calling test goes on.
void writeFile(const QString &name, const QByteArray &content)
{
    QFile f(name);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(content), qint64(content.size()));
}

void writeConfig(const QByteArray &content)
{
    writeFile(file, content);
}

// Works in another folder for as long as it lives.
struct WorkingFolder
{
    // home is initialised before the constructor body runs, so it holds the old folder when the
    // new one is set. The destructor also runs when a failed check leaves the test early.
    explicit WorkingFolder(const QString &path) { QDir::setCurrent(path); }
    ~WorkingFolder() { QDir::setCurrent(home); }
    const QString home = QDir::currentPath();
};

// Spells out the expected file without using render, so the two can disagree. Keywords are given
// in file form, with commas for line breaks and percent signs already doubled; a percent sign
// directly before a digit would be taken as a placeholder by a later arg().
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
    // The fixture's own setup has to run as well, because this init() hides it.
    WindowFixture::init();
    // config.ini and its backups, whatever kind of file they are
    const QStringList names = QDir().entryList({QStringLiteral("config.ini*")},
                                               QDir::AllEntries | QDir::System | QDir::Hidden);
    for (const QString &name : names) {
        // remove() deals with files, pipes and links, the link itself and not its target. It fails
        // on a folder, which is then removed with its content.
        if (!QFile::remove(name))
            QDir(name).removeRecursively();
    }
}

void TestSettingsWindow::startingWithoutFileShowsFormStateAndWritesNothing()
{
    MainWindow &window = mainWindow();
    // Asked after the window is up: starting alone must not create the file.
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
    // Together with the content check this also notices a rewrite with identical bytes, as far as
    // the file system's time resolution allows.
    const QDateTime modified = QFileInfo(file).lastModified();
    MainWindow &window = mainWindow();
    QCOMPARE(readConfig(), content);
    QCOMPARE(QFileInfo(file).lastModified(), modified);
    QCOMPARE(window.textEdit->toPlainText(), QStringLiteral("手机\n耳机"));
    QVERIFY(window.checkBox->isChecked());
    QCOMPARE(window.textEdit_2->toPlainText(), QStringLiteral("壳\n膜"));
    // The file has 7 here; a switch other than 0 shows as a checked box.
    QVERIFY(window.checkBox_2->isChecked());
    QCOMPARE(window.buttonGroup->checkedId(), -2);
    // The four states 0, 2, 2, 0 go to checkBox_4 up to checkBox_7 in that order, and the fifth
    // entry, 9, has no box.
    QVERIFY(!window.checkBox_4->isChecked());
    QVERIFY(window.checkBox_5->isChecked());
    QVERIFY(!window.checkBox_7->isChecked());
    QVERIFY(window.textBrowser->toPlainText().isEmpty());

    // the first change writes the whole file in its own form; 7 is written as 2
    window.checkBox_6->setChecked(false);
    // The comment, [其他] and the fifth category are gone, because the file is written anew from the
    // form and not edited in place.
    QCOMPARE(readConfig(), config("手机,耳机", 2, "壳,膜", 2, -2, "[0, 2, 0, 0]"));
}

void TestSettingsWindow::unreadableFileFallsBackAndIsLeftAlone()
{
    // The second [保留] rejects the whole file, so the readable keyword a must not appear in the
    // form either.
    const QByteArray content = "[保留]\n关键词 = a\n开关 = x\n[保留]\n";
    writeConfig(content);
    MainWindow &window = mainWindow();
    // One mention, although the content has two faults: the repeated section and the switch that
    // is not a number.
    QCOMPARE(window.textBrowser->toPlainText().count(QStringLiteral("config.ini")), 1);
    QVERIFY(!window.checkBox->isChecked());
    QVERIFY(window.textEdit->toPlainText().isEmpty());
    QCOMPARE(window.buttonGroup->checkedId(), -3);
    // A file that could not be read must not be replaced by defaults just because the program was
    // started.
    QCOMPARE(readConfig(), content);
}

// An empty file holds nothing that could be lost, so it is treated like a missing one, without a
// log line and without a backup.
void TestSettingsWindow::emptyFileIsSimplyRewritten()
{
    writeConfig(QByteArray());
    MainWindow &window = mainWindow();
    QVERIFY(window.textBrowser->toPlainText().isEmpty());
    QCOMPARE(window.buttonGroup->checkedId(), -3);
    QVERIFY(window.checkBox_7->isChecked());
    window.checkBox_4->setChecked(false);
    QCOMPARE(readConfig(), config("", 0, "", 0, -3, "[0, 2, 2, 2]"));
    // The pattern would also list config.ini.bak, so this shows that no backup was made.
    QCOMPARE(QDir().entryList({QStringLiteral("config.ini*")}, QDir::AllEntries | QDir::Hidden),
             QStringList{file});
    QVERIFY(window.textBrowser->toPlainText().isEmpty());
}

void TestSettingsWindow::everyChangeRewritesTheFile()
{
    MainWindow &window = mainWindow();
    // Each key press is a change of its own; the file read next must already hold the last one.
    QTest::keyClicks(window.textEdit, QStringLiteral("ab"));
    QCOMPARE(readConfig(), config("ab", 0, "", 0, -3, "[2, 2, 2, 2]"));
    QTest::keyClick(window.textEdit, Qt::Key_Backspace);
    QCOMPARE(readConfig(), config("a", 0, "", 0, -3, "[2, 2, 2, 2]"));
    window.textEdit->insertPlainText(QStringLiteral("手"));
    // The text has to be there first, since a filter with an empty keyword box does not stay
    // checked.
    window.checkBox->setChecked(true);
    window.textEdit->append(QStringLiteral("耳机 %"));
    QTest::mouseClick(window.radioButton, Qt::LeftButton);
    window.checkBox_5->setChecked(false);
    // append() starts a new paragraph, which becomes the comma, and the typed percent sign is
    // doubled in the file. radioButton stands for sort -2.
    QCOMPARE(readConfig(), config("a手,耳机 %%", 2, "", 0, -2, "[2, 0, 2, 2]"));

    // and it all comes back at the next start
    MainWindow again;
    // The second window has only the file to go by, so this covers reading as well as writing.
    QCOMPARE(again.textEdit->toPlainText(), QStringLiteral("a手\n耳机 %"));
    QVERIFY(again.checkBox->isChecked());
    QCOMPARE(again.buttonGroup->checkedId(), -2);
    QVERIFY(!again.checkBox_5->isChecked());
}

// Covers both ways to the same forbidden state: emptying the box of an active filter, and
// activating a filter whose box is empty.
void TestSettingsWindow::emptyKeywordBoxUnchecksItsFilter()
{
    MainWindow &window = mainWindow();
    window.textEdit_2->setPlainText(QStringLiteral("壳"));
    window.checkBox_2->setChecked(true);
    QCOMPARE(readConfig(), config("", 0, "壳", 2, -3, "[2, 2, 2, 2]"));
    window.textEdit_2->clear();
    // The program clears the check itself, and the file must show both changes, the empty keywords
    // and the switch at 0.
    QVERIFY(!window.checkBox_2->isChecked());
    QCOMPARE(readConfig(), config("", 0, "", 0, -3, "[2, 2, 2, 2]"));

    // checking a filter whose keyword box is empty does not stick
    QTest::mouseClick(window.checkBox, Qt::LeftButton);
    // A real click is used, so this goes the way a user's click does; the check has to be taken
    // back before the file is compared.
    QVERIFY(!window.checkBox->isChecked());
    QCOMPARE(readConfig(), config("", 0, "", 0, -3, "[2, 2, 2, 2]"));
}

void TestSettingsWindow::partialCategoryRoundTrips()
{
    writeConfig(config("", 0, "", 0, -3, "[2, 1, 0, 2]"));
    MainWindow &window = mainWindow();
    // State 1 in the file is the partial check. It can only be kept if the box allows three
    // states, which the next line looks at.
    QCOMPARE(window.checkBox_5->checkState(), Qt::PartiallyChecked);
    QVERIFY(window.checkBox_5->isTristate());
    window.checkBox_6->setChecked(true);
    // Saving another box's change must carry the 1 along rather than round it to 0 or 2.
    QCOMPARE(readConfig(), config("", 0, "", 0, -3, "[2, 1, 2, 2]"));
}

void TestSettingsWindow::clickOnChosenSortButtonWritesAgain()
{
    MainWindow &window = mainWindow();
    window.checkBox_4->setChecked(false);
    const QByteArray before = readConfig();
    // With the file gone, a new write is visible even though its content is the same as before.
    QFile::remove(file);
    // Clicking the chosen button of a group does not toggle it, so a save tied only to toggling
    // would not happen here.
    QTest::mouseClick(window.radioButton_2, Qt::LeftButton); // already chosen
    QCOMPARE(readConfig(), before);
}

void TestSettingsWindow::failedSaveIsLoggedOnceAndRetried()
{
    // A working folder that is gone: no file can be made in it, not even as root.
    const QString home = QDir::currentPath();
    QVERIFY(QDir().mkdir(QStringLiteral("gone")));
    // The window is started while the folder is still in order, so only the later saves fail.
    MainWindow &window = mainWindow();
    QVERIFY(QDir::setCurrent(QStringLiteral("gone")));
    // The process now stands in a removed folder. It is removed by its absolute path, as relative
    // names no longer lead anywhere.
    QVERIFY(QDir(home).rmdir(QStringLiteral("gone")));
    const QString failure = QStringLiteral("config.ini 保存失败");
    window.checkBox_4->setChecked(false);
    QTest::keyClicks(window.textEdit, QStringLiteral("abcde"));
    // One check box and five letters make six failed saves but a single line in the log.
    QCOMPARE(window.textBrowser->toPlainText().count(failure), 1);

    QVERIFY(QDir::setCurrent(home));
    window.checkBox_5->setChecked(false);
    // The letters typed while saving failed are included: each save writes the whole form, so the
    // first one to succeed catches up.
    QCOMPARE(readConfig(), config("abcde", 0, "", 0, -3, "[0, 0, 2, 2]"));

    // failing again after a success is said again
    QVERIFY(QDir().mkdir(QStringLiteral("gone")));
    QVERIFY(QDir::setCurrent(QStringLiteral("gone")));
    QVERIFY(QDir(home).rmdir(QStringLiteral("gone")));
    window.checkBox_6->setChecked(false);
    // Goes back before the comparison, so that a failure there does not leave later tests in the
    // missing folder.
    QVERIFY(QDir::setCurrent(home));
    // The successful save in between ended the silence, so the second run of failures adds its own
    // line.
    QCOMPARE(window.textBrowser->toPlainText().count(failure), 2);
}

void TestSettingsWindow::rejectedFileIsKeptAsideAtTheFirstSave_data()
{
    // kind tells the test how to create config.ini; content is used only for the rows marked
    // "file".
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");

    // A file that would load with keywords, switch and sort set. The rows built on it show that
    // the good values are given up together with the bad ones.
    const QByteArray good = config("手机", 2, "", 0, -2, "[2, 2, 2, 2]");
    QTest::newRow("saved with a byte-order mark, as Notepad does")
        << "file" << QByteArray("\xEF\xBB\xBF" + good)
        << QStringLiteral("文件以字节顺序标记（BOM）开头");
    // good already has [排序], so appending it again repeats the section; that is the reason the log
    // must give.
    QTest::newRow("duplicate key")
        << "file" << QByteArray(good + "[排序]\n方式 = -3\n") << QStringLiteral("节重复");
    QTest::newRow("garbled") << "file" << QByteArray("\x93\xfa\x96\x7b\x8c\xea")
                             << QStringLiteral("第 1 个字节处不是有效的 UTF-8");
    // The size alone stops this file before any of it is read. Compare the 200 KB keyword in
    // longKeywordCostsOnlyItself, which is read and then dropped on its own.
    QTest::newRow("keyword of 1 MB")
        << "file" << config(QByteArray(1024 * 1024, 'x').constData(), 2, "", 0, -2, "[2, 2, 2, 2]")
        << QStringLiteral("config.ini 超过 320 KB，未读取");
    // Opening a pipe for reading waits for a writer, and none comes here, so the kind of file has
    // to be known before its content is read.
    QTest::newRow("named pipe") << "fifo" << QByteArray() << QStringLiteral("不是普通文件");
    // Reading this to its end would never finish, and its reported size gives no hint of that.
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
    // Noted now, because the first save moves the object to another name and its kind must still
    // be the same there.
    const bool wasLink = QFileInfo(file).isSymLink();
    const bool wasFolder = QFileInfo(file).isDir();

    // the window comes up, the keywords in the form's own state, and the file is left alone
    MainWindow &window = mainWindow();
    window.show();
    // Guards against a start that hangs on the pipe or the endless device.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QString log = window.textBrowser->toPlainText();
    // Both parts are needed: the general line that the file was not fully read and the particular
    // reason for this row.
    QVERIFY2(log.contains(QStringLiteral("config.ini 未能完整读取")) && log.contains(reason),
             qPrintable(log));
    QVERIFY(window.textEdit->toPlainText().isEmpty());
    // Starting makes no backup; that waits until something is about to be written.
    QVERIFY(!QFileInfo::exists(file + QStringLiteral(".bak")));
    // Only regular files are read back, since reading the pipe would block the test itself.
    if (kind == QLatin1String("file"))
        QCOMPARE(readConfig(), content);

    // the first change keeps the old file beside and writes the form
    const int sortId = window.buttonGroup->checkedId();
    window.checkBox_4->setChecked(false);
    QVERIFY(window.textBrowser->toPlainText().contains(
        QStringLiteral("原 config.ini 已改名为 config.ini.bak 保留")));
    QCOMPARE(readConfig(), config("", 0, "", 0, sortId, "[0, 2, 2, 2]"));
    const QFileInfo backup(file + QStringLiteral(".bak"));
    // The old object is renamed and not copied: a link is still a link and a folder still a folder
    // under the new name.
    QCOMPARE(backup.isSymLink(), wasLink);
    QCOMPARE(backup.isDir(), wasFolder);
    if (kind == QLatin1String("file")) {
        // The bytes must be the original ones, including those that could not be read as settings,
        // so that the user can repair them by hand.
        QFile kept(backup.filePath());
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), content);
    }

    // the next one only writes
    window.checkBox_5->setChecked(false);
    QCOMPARE(readConfig(), config("", 0, "", 0, sortId, "[0, 0, 2, 2]"));
    // A second backup would carry config.ini.bak in its name as well, so a count of one covers
    // both the message and the number of backups.
    QCOMPARE(window.textBrowser->toPlainText().count(QStringLiteral("config.ini.bak")), 1);
}

void TestSettingsWindow::earlierBackupIsNeverReplaced()
{
    QFile earlier(file + QStringLiteral(".bak"));
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier");
    // Closing puts the bytes on disk and allows the same object to be opened for reading later on.
    earlier.close();
    // The repeated key makes the file unreadable, which is what calls for a backup at the next
    // save.
    writeConfig("[保留]\n关键词 = a\n关键词 = b\n");
    MainWindow &window = mainWindow();
    window.checkBox_4->setChecked(false);
    // With .bak taken, the next free name is used, here .bak.1.
    QVERIFY(window.textBrowser->toPlainText().contains(QStringLiteral("config.ini.bak.1")));
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    // An older backup may be the user's only copy, so finding a new name is not enough: its
    // content must be unchanged as well.
    QCOMPARE(earlier.readAll(), QByteArray("earlier"));
    QFile kept(file + QStringLiteral(".bak.1"));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("[保留]\n关键词 = a\n关键词 = b\n"));
}

void TestSettingsWindow::longKeywordCostsOnlyItself()
{
    // 204,800 bytes: far past the limit for one keyword but still below the size at which the
    // whole file is refused.
    const QByteArray longLine(200 * 1024, 'x');
    const QByteArray before =
        config(("手机," + longLine + ",耳机").constData(), 2, "", 0, -2, "[2, 2, 2, 2]");
    writeConfig(before);
    MainWindow &window = mainWindow();
    const QString kept = QStringLiteral("手机\n耳机");
    // The keywords on both sides of the dropped one remain, joined as neighbours.
    QCOMPARE(window.textEdit->toPlainText(), kept);
    QVERIFY(window.checkBox->isChecked());
    // Sort and switch come from the file too, which sets this apart from a rejected file.
    QCOMPARE(window.buttonGroup->checkedId(), -2);
    QCOMPARE(window.textBrowser->toPlainText().count(QStringLiteral("超过上限")), 1);

    // the first change keeps the file as it was beside, and the filter stays on
    window.checkBox_4->setChecked(false);
    // Incomplete reading is reason enough for a backup, since the save that follows would
    // otherwise destroy the long keyword for good. The limit given here, 1 MB, leaves room for the
    // whole file.
    QCOMPARE(
        LocalFile::readRegular(QStringLiteral("config.ini.bak"), 1 << 20).valueOr(QByteArray()),
        before);
    // The box has line breaks and the file commas, hence the replacement before the comparison.
    QCOMPARE(readConfig(),
             config(kept.toUtf8().replace('\n', ',').constData(), 2, "", 0, -2, "[0, 2, 2, 2]"));
}

void TestSettingsWindow::inputBeyondTheBoxIsCutAndReadBackWhole()
{
    MainWindow &window = mainWindow();
    // both boxes as full as they get, of the characters written widest
    QString wide;
    // Lines of 20 and 1000 characters alternate, all within the limit for one keyword, so only the
    // limit of the box can cut. Every third line is of percent signs, which take two bytes each
    // when written, and the others are of 壳 with three.
    for (int line = 0; wide.size() < ConfigFile::keywordBoxLimit; ++line)
        wide += QString(line % 2 ? 1000 : 20, QChar(line % 3 ? 0x58f3 : '%')) + QLatin1Char('\n');
    // Keeps the uncut text for the widgets, because the next call shortens wide to what the box
    // should end up with.
    QString pasted = wide;
    const bool cut = ConfigFile::fitKeywords(&wide);
    // Makes sure the text was really too long; otherwise the comparisons below would prove
    // nothing.
    QVERIFY(cut);
    window.textEdit->setPlainText(pasted);
    window.textEdit_2->setPlainText(pasted);
    QCOMPARE(window.textEdit->toPlainText(), wide);
    QCOMPARE(window.textEdit_2->toPlainText(), wide);
    const QString said = QStringLiteral("关键词过多：每栏最多 %1 个字符，超出部分的关键词已删除")
                             .arg(ConfigFile::keywordBoxLimit);
    // One line for each of the two boxes and nothing else, although the cut changes the text a
    // second time.
    QCOMPARE(window.textBrowser->toPlainText(), said + QLatin1Char('\n') + said);
    // one keyword too long, pasted into a box within its limit, goes whole
    window.textBrowser->clear();
    // The second keyword of three in its line is 1,029 characters long. It must vanish with one
    // comma, leaving "耳机,电视".
    window.textEdit->setPlainText(QStringLiteral("手机\n耳机,") +
                                  QString(ConfigFile::keywordLimit + 5, QLatin1Char('y')) +
                                  QStringLiteral(",电视"));
    QCOMPARE(window.textEdit->toPlainText(), QStringLiteral("手机\n耳机,电视"));
    QCOMPARE(window.textBrowser->toPlainText(),
             QStringLiteral("关键词过长：每个关键词（以换行或逗号分隔）最多 1024 个字符，"
                            "1 个过长的关键词已整个删除"));
    // The file already has the shortened text, with the line break turned into a comma next to the
    // typed one.
    QVERIFY(readConfig().startsWith("[保留]\n关键词 = 手机,耳机,电视\n"));
    window.textEdit->setPlainText(wide);

    // Confirms that a really large file is about to be read, so the silent start below means
    // something.
    QVERIFY(readConfig().size() > 200 * 1024);
    MainWindow again;
    // An empty log shows that text cut to fit the box is not cut or complained about again on
    // loading.
    QVERIFY(again.textBrowser->toPlainText().isEmpty());
    QCOMPARE(again.textEdit->toPlainText(), wide);
    QCOMPARE(again.textEdit_2->toPlainText(), wide);
}

// A keystroke is refused before it lands when it would take a keyword or the
// box past its limit, whatever kind of keystroke; limits count characters.
void TestSettingsWindow::keystrokePastALimitIsRefused_data()
{
    // One row is one keystroke. An empty said means it is accepted, and after then differs from
    // before; in the refused rows the two are equal.
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("cursor");    // where the caret stands, in UTF-16 units
    QTest::addColumn<int>("anchor");    // the other end of a selection, or the caret
    QTest::addColumn<int>("key");       // 0: an input method commits `text`
    QTest::addColumn<QString>("text");  // what the input method commits
    QTest::addColumn<QString>("after"); // the box after the keystroke
    QTest::addColumn<QString>("said");  // the log line, or nothing

    const int limit = ConfigFile::keywordLimit;
    const QString full(limit, QLatin1Char('x'));
    const QString tooLong = QStringLiteral(
        "关键词过长：每个关键词（以换行或逗号分隔）最多 1024 个字符，这次输入未被接受");
    const QString boxFull = QStringLiteral("关键词过多：每栏最多 %1 个字符，这次输入未被接受")
                                .arg(ConfigFile::keywordBoxLimit);
    QTest::newRow("letter on a full keyword")
        << full << limit << limit << int(Qt::Key_Y) << QString() << full << tooLong;
    // Position 5 is two letters into the second keyword, past "手机,". Refusal must not depend on
    // the caret standing at the end.
    QTest::newRow("letter in a full keyword")
        << QStringLiteral("手机,") + full << 5 << 5 << int(Qt::Key_Y) << QString()
        << QStringLiteral("手机,") + full << tooLong;
    // Three letters are replaced by one, from 1,024 down to 1,022. The keystroke has to be judged
    // by its result and not by the full keyword before it.
    QTest::newRow("letter over a selection")
        << full << limit << limit - 3 << int(Qt::Key_Y) << QString()
        << full.left(limit - 3) + QLatin1Char('y') << QString();
    // Splits the keyword into 500 and 524 letters. A separator adds a character to the box but
    // makes the keywords shorter.
    QTest::newRow("comma splitting a full keyword")
        << full << 500 << 500 << int(Qt::Key_Comma) << QString()
        << full.left(500) + QLatin1Char(',') + full.mid(500) << QString();
    // 1,000 and 100 letters are fine apart; without the comma they would be one keyword of 1,100.
    const QString joined =
        QString(1000, QLatin1Char('x')) + QLatin1Char(',') + QString(100, QLatin1Char('z'));
    // The caret is just behind the comma here and just before it in the Delete row. Taking a
    // character away can break the limit too, so deleting keys need the same check.
    QTest::newRow("Backspace joining two keywords")
        << joined << 1001 << 1001 << int(Qt::Key_Backspace) << QString() << joined << tooLong;
    QTest::newRow("Delete joining two keywords")
        << joined << 1000 << 1000 << int(Qt::Key_Delete) << QString() << joined << tooLong;
    // The same key one place further left removes a letter of the first keyword and joins nothing,
    // so it passes.
    QTest::newRow("Backspace in a keyword")
        << joined << 1000 << 1000 << int(Qt::Key_Backspace) << QString()
        << QString(999, QLatin1Char('x')) + QLatin1Char(',') + QString(100, QLatin1Char('z'))
        << QString();
    // Lines of 999 and their line breaks, 40,000 characters in all.
    QString box;
    for (int i = 0; i < 40; ++i)
        box += QString(999, QLatin1Char('w')) + QLatin1Char('\n');
    // A line break at the very start makes no keyword longer, so only the limit of the box can
    // refuse it.
    QTest::newRow("Return in a full box")
        << box << 0 << 0 << int(Qt::Key_Return) << QString() << box << boxFull;
    // The line would grow from 999 to 1,000 letters, still short enough; again the full box is the
    // reason given.
    QTest::newRow("letter in a full box")
        << box << 5 << 5 << int(Qt::Key_Y) << QString() << box << boxFull;
    QTest::newRow("comma in a full box")
        << box << 5 << 5 << int(Qt::Key_Comma) << QString() << box << boxFull;
    // Characters beyond the BMP count one each, as input methods give them.
    const QString pairs = QStringLiteral("😀").repeated(limit - 1);
    // 1,023 characters stand before the caret, but its position is 2,046, since positions count
    // UTF-16 units.
    QTest::newRow("a pair up to the limit")
        << pairs << pairs.size() << pairs.size() << 0 << QStringLiteral("😀")
        << pairs + QStringLiteral("😀") << QString();
    QTest::newRow("a character past a keyword of pairs")
        << pairs + QStringLiteral("😀") << pairs.size() + 2 << pairs.size() + 2 << 0
        << QStringLiteral("好") << pairs + QStringLiteral("😀") << tooLong;
}

void TestSettingsWindow::keystrokePastALimitIsRefused()
{
    QFETCH(QString, before);
    QFETCH(int, cursor);
    QFETCH(int, anchor);
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(QString, after);
    QFETCH(QString, said);

    MainWindow &window = mainWindow();
    QTextEdit *box = window.textEdit;
    box->setFocus();
    window.textEdit->insertPlainText(QStringLiteral("手机"));
    // what the box held before, as one undoable edit
    QTextCursor edit = box->textCursor();
    edit.select(QTextCursor::Document);
    edit.insertText(before);
    QVERIFY(window.textBrowser->toPlainText().isEmpty());
    QTextCursor caret = box->textCursor();
    // The anchor has to be set first: moving with KeepAnchor then stretches the selection to the
    // caret. With equal numbers there is no selection.
    caret.setPosition(anchor);
    caret.setPosition(cursor, QTextCursor::KeepAnchor);
    box->setTextCursor(caret);
    // Read after the box was filled, so it shows the state a refused keystroke must leave alone.
    const QByteArray saved = readConfig();

    if (key) {
        QTest::keyClick(box, Qt::Key(key)); // with the key's own text
    } else {
        // Input methods send their text as an event of its own kind and not as a key press, so a
        // check made only on keys would miss it.
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QCoreApplication::sendEvent(box, &commit);
    }
    QCOMPARE(box->toPlainText(), after);
    QCOMPARE(window.textBrowser->toPlainText(), said);
    if (!said.isEmpty()) {
        // The caret must not jump on a refusal, and no save may take place that changes the file.
        QCOMPARE(box->textCursor().position(), cursor);
        QCOMPARE(readConfig(), saved);
    }
    // The history stands: undo goes back through the edits before.
    if (said.isEmpty())
        box->undo();
    QCOMPARE(box->toPlainText(), before);
    // Works only if a refused keystroke left no step of its own in the history; otherwise this
    // undo would stop at before.
    box->undo();
    QCOMPARE(box->toPlainText(), QStringLiteral("手机"));
}

// A paste lands and keeps the whole keywords that fit; one undo takes the
// paste back, and redo brings what was kept.
void TestSettingsWindow::pasteKeepsWholeKeywordsAndUndoGoesBack()
{
    MainWindow &window = mainWindow();
    QTextEdit *box = window.textEdit;
    box->setFocus();
    // The comma at the end keeps the pasted keywords separate from ab.
    QTest::keyClicks(box, QStringLiteral("ab,"));
    QApplication::clipboard()->setText(QStringLiteral("耳机,") +
                                       QString(ConfigFile::keywordLimit + 1, QLatin1Char('y')) +
                                       QStringLiteral(",电视"));
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    // The paste is judged keyword by keyword: the middle one is 1,025 characters long and goes,
    // and both of its neighbours land.
    QCOMPARE(box->toPlainText(), QStringLiteral("ab,耳机,电视"));
    QCOMPARE(window.textBrowser->toPlainText(),
             QStringLiteral("关键词过长：每个关键词（以换行或逗号分隔）最多 1024 个字符，"
                            "1 个过长的关键词已整个删除"));
    // The caret belongs behind the kept text, as after an ordinary paste, although the text was
    // shortened afterwards.
    QCOMPARE(box->textCursor().position(), box->toPlainText().size());
    QVERIFY(readConfig().startsWith("[保留]\n关键词 = ab,耳机,电视\n"));

    // Inserting and shortening must count as one step. If they were two, this undo would bring the
    // overlong keyword back.
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(box->toPlainText(), QStringLiteral("ab,"));
    // Undo is a change like any other and is saved, the comma at the end included.
    QVERIFY(readConfig().startsWith("[保留]\n关键词 = ab,\n"));
    box->redo();
    QCOMPARE(box->toPlainText(), QStringLiteral("ab,耳机,电视"));
    box->undo();
    // The first of these undoes the paste again, the second the three typed characters, which form
    // one step.
    box->undo();
    QCOMPARE(box->toPlainText(), QString());
    // No line break means one line in the log: undo and redo must not repeat the message about the
    // dropped keyword.
    QCOMPARE(window.textBrowser->toPlainText().count(QLatin1Char('\n')), 0);
}

void TestSettingsWindow::saveRemovesOnlyItsOwnLeftovers()
{
    // Copies are looked for at the first save of a file in a run: in a folder
    // of its own, this test's save is the first.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString before = QDir::currentPath();
    // Has to come before the change of folder, because the source is named relative to the old
    // one.
    if (QFile::exists(QStringLiteral("store.ini")))
        QVERIFY(
            QFile::copy(QStringLiteral("store.ini"), folder.filePath(QStringLiteral("store.ini"))));
    QVERIFY(QDir::setCurrent(folder.path()));
    // Declared after folder and so run before its destructor: the process has left the temporary
    // folder by the time it is deleted, even after a failed check.
    const auto back = qScopeGuard([&before] { QDir::setCurrent(before); });
    // The user's copies, one with the six letters of a temporary name.
    const QStringList users = {
        QStringLiteral("config.ini.backup"), QStringLiteral("config.ini.before"),
        QStringLiteral("config.ini.QxWbTz"), QStringLiteral("config.ini.bak")};
    for (const QString &name : users)
        writeFile(name, "[保留]\n");
    // what a save killed before renaming its copy leaves
    writeFile(QStringLiteral(".config.ini.varnick-save-QxWbTz"), "[保留]\n");
    // Started only now, so that it runs in the new folder with the leftover already in place.
    MainWindow &window = mainWindow();
    window.checkBox_4->setChecked(false);
    QTest::keyClicks(window.textEdit, QStringLiteral("ab"));
    QCOMPARE(readConfig(), config("ab", 0, "", 0, -3, "[0, 2, 2, 2]"));
    // The leading star and the Hidden flag are needed to see the leftover, whose name begins with
    // a dot. Without them the test would pass even if it stayed.
    QStringList left = QDir().entryList({QStringLiteral("*config.ini*")},
                                        QDir::AllEntries | QDir::Hidden | QDir::System);
    QStringList expected = users;
    expected << file;
    left.sort();
    expected.sort();
    // The list is exactly the user's files and config.ini. The leftover is gone, no temporary copy
    // of the new saves remains, and no other backup was made.
    QCOMPARE(left, expected);
    // Being listed is not enough; the contents must be the ones written above too.
    for (const QString &name : users)
        QCOMPARE(LocalFile::readRegular(name, 100).valueOr(QByteArray()), QByteArray("[保留]\n"));
}

void TestSettingsWindow::fullDiskLeavesTheFileAndSaysSo()
{
    SmallFileSystem small(QStringLiteral("small"));
    if (!small.mounted())
        QSKIP("mounting a tmpfs needs root");
    MainWindow &window = mainWindow();
    // Declared after small and so destroyed before it: the process no longer stands in the small
    // file system when that object goes.
    const WorkingFolder inSmall(small.path());
    const QByteArray before = config("手机", 2, "", 0, -2, "[2, 2, 2, 2]");
    // The old file has to be in place before the disk is filled, as there would be no room for it
    // later.
    writeConfig(before);
    QVERIFY(small.fill());
    window.checkBox_4->setChecked(false);
    QTest::keyClicks(window.textEdit, QStringLiteral("ab"));
    // Three saves have failed by now, and none may have emptied or shortened the file that was
    // there.
    QCOMPARE(readConfig(), before);
    // The whole log is compared, so the three failures give a single line, and it names the lack
    // of space.
    QCOMPARE(window.textBrowser->toPlainText(),
             QStringLiteral("config.ini 保存失败：磁盘空间不足"));
    // Only the old file and the filler are left: a failed save also has to clear away its
    // unfinished copy, which would keep holding space.
    QCOMPARE(QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{file, QStringLiteral("filler")}));
}

// What the window shows is what config.ini gets and what the product list's
// filters, sort and category choice take.
void TestSettingsWindow::windowFileAndFilterShareTheFormValues()
{
    MainWindow &window = mainWindow();
    // Each keyword box is filled before its filter is switched on, since an empty one would switch
    // it off again.
    window.textEdit->setPlainText(QStringLiteral("耳机\n壳"));
    window.checkBox->setChecked(true);
    window.textEdit_2->setPlainText(QStringLiteral("膜"));
    window.checkBox_2->setChecked(true);
    QTest::mouseClick(window.radioButton, Qt::LeftButton);
    window.checkBox_5->setChecked(false);
    window.checkBox_6->setTristate(true);
    window.checkBox_6->setCheckState(Qt::PartiallyChecked);

    // Read through parse, the way a start does it, so file and window are compared as the same
    // type.
    const Loaded<FormSettings> read = ConfigFile::parse(readConfig());
    QVERIFY2(read.complete(), qPrintable(read.problems));
    const FormSettings &saved = read.value;
    const FormSettings shown = window.formSettings();
    QCOMPARE(shown, saved);
    FormSettings expected;
    expected.includeKeywords = QStringLiteral("耳机\n壳");
    // Qt's check states have the values 0, 1 and 2 and are stored as these numbers, so the
    // constants can stand for the file's values.
    expected.includeSwitch = Qt::Checked;
    expected.excludeKeywords = QStringLiteral("膜");
    expected.excludeSwitch = Qt::Checked;
    expected.sortId = ProductList::ascendingId;
    expected.categories = {{Qt::Checked, Qt::Unchecked, Qt::PartiallyChecked, Qt::Checked}};
    QCOMPARE(shown, expected);

    // only fully checked categories are fetched
    QCOMPARE(window.choose_stata(), (QStringList{QStringLiteral("3"), QStringLiteral("4")}));

    auto row = [](const char *name, const char *price) {
        return TestCatalogue::row(QString::fromUtf8(name), QString::fromLatin1(price));
    };
    // 耳机膜 has a wanted and an unwanted keyword and tells whether excluding wins; 充电器 has neither
    // and must be missing because nothing asks for it.
    const ProductRows delivered = {row("手机壳", "30"), row("耳机", "99"), row("耳机膜", "5"),
                                   row("充电器", "20"), row("钢化壳", "10")};
    auto names = [](const ProductRows &rows) {
        QStringList list;
        for (const ProductRow &r : rows)
            list.append(r.name().toString());
        return list;
    };
    window.filtrate_apply_list(delivered);
    // Three rows pass, and by rising price they are 10, 30 and 99. The order differs from the
    // delivered one, so a missing sort would show.
    QCOMPARE(
        names(window.filtrated_items),
        (QStringList{QStringLiteral("钢化壳"), QStringLiteral("手机壳"), QStringLiteral("耳机")}));
    // Filtering by the settings read from the file must give the same rows, so a list made after a
    // restart would match the one on screen.
    QCOMPARE(names(window.filtrated_items), names(ProductList::workingList(delivered, saved)));
}

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(TestSettingsWindow)
#include "tst_settingswindow.moc"
