// The main window as built: form, table set-up, log pane, help windows.
#include "app/helpwindows.h"
#include "app/main.h"
#include "app/storeaddress.h"
#include "login/mywebengineview.h"
#include "tests/support/smallfilesystem.h"
#include "tests/support/windowfixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QToolBar>
#include <QWebEnginePage>

#include <sys/mount.h>

// Reads the finished window back through its public members and Qt's own object tree, and compares
// names, places, texts and settings with values written out here. A deliberate change to the form
// therefore has to be made in these tables too.
class TestMainWindow : public WindowFixture
{
    Q_OBJECT

private Q_SLOTS:
    void form_data();
    void form();
    void creationOrderIsFocusOrder();
    void buttonGroupIds();
    void windowAndTable();
    void toolBar();
    void printfParagraphs_data();
    void printfParagraphs();
    void printfShowsMarkupAsText();
    void signInPageLoadsInView();
    void readOnlyFolderIsSaidOnce();
    void instructionsWindow();
    void aboutDialog();
    void helpWindowsAreReleasedWhenClosed();
};

namespace {

// The texts are read as UTF-8, which the row with Chinese words needs.
QStringList strings(std::initializer_list<const char *> texts)
{
    QStringList list;
    for (const char *t : texts)
        list << QString::fromUtf8(t);
    return list;
}

// Finds the visible text whatever the widget's kind: a group box has a title, while check boxes,
// radio buttons and push buttons are all QAbstractButtons. Anything else gives an empty string,
// which equals the {} in the rows of form_data().
QString caption(QObject *object)
{
    if (auto *box = qobject_cast<QGroupBox *>(object))
        return box->title();
    if (auto *button = qobject_cast<QAbstractButton *>(object))
        return button->text();
    if (auto *label = qobject_cast<QLabel *>(object))
        return label->text();
    return QString();
}

// The order in which the form makes its widgets, which is not the order of nesting: "checkBox"
// comes before "groupBox_3", though they sit in different boxes. creationOrderIsFocusOrder()
// relies on it.
const char *const creationOrder[] = {
    "tableWidget",  "groupBox_2",  "textBrowser",   "groupBox",     "textEdit",   "textEdit_2",
    "checkBox",     "checkBox_2",  "groupBox_3",    "label",        "groupBox_4", "pushButton_3",
    "pushButton_4", "radioButton", "radioButton_2", "checkBox_4",   "checkBox_5", "checkBox_6",
    "checkBox_7",   "label_3",     "groupBox_5",    "pushButton_9", "label_2",    "pushButton"};

} // namespace

void TestMainWindow::form_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("parentName");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");

    // The name serves twice, as the row's label in the test output and as the object name to look
    // up.
    const auto row = [](const char *name, const char *cls, const char *parent, QRect geometry,
                        const QString &text) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(cls)
                            << QString::fromLatin1(parent) << geometry << text;
    };
    // Rectangles are x, y, width, height within the parent, not the window. The table, for
    // example, spans 350 to 1111 across, which leaves a gap of 9 before groupBox_4 at 1120.
    row("tableWidget", "QTableWidget", "centralwidget", {350, 280, 761, 271}, {});
    row("groupBox_2", "QGroupBox", "centralwidget", {830, 14, 281, 261}, QStringLiteral("日志"));
    row("textBrowser", "QTextBrowser", "groupBox_2", {10, 20, 261, 231}, {});
    row("groupBox", "QGroupBox", "centralwidget", {350, 14, 221, 261},
        QStringLiteral("关键词过滤"));
    row("textEdit", "QTextEdit", "groupBox", {10, 50, 95, 201}, {});
    row("textEdit_2", "QTextEdit", "groupBox", {116, 50, 95, 201}, {});
    row("checkBox", "QCheckBox", "groupBox", {10, 30, 87, 19}, QStringLiteral("仅获取"));
    row("checkBox_2", "QCheckBox", "groupBox", {116, 30, 87, 19}, QStringLiteral("不包含"));
    row("groupBox_3", "QGroupBox", "centralwidget", {580, 14, 241, 261},
        QStringLiteral("商品预览"));
    row("label", "QLabel", "groupBox_3", {10, 30, 222, 222}, QStringLiteral("点击商品列表查看"));
    row("groupBox_4", "QGroupBox", "centralwidget", {1120, 14, 107, 539}, QStringLiteral("操作台"));
    row("pushButton_3", "QPushButton", "groupBox_4", {10, 280, 88, 30}, QStringLiteral("获取列表"));
    row("pushButton_4", "QPushButton", "groupBox_4", {10, 320, 88, 30}, QStringLiteral("开始申请"));
    row("radioButton", "QRadioButton", "groupBox_4", {10, 370, 93, 16},
        QStringLiteral("商品价格↑"));
    row("radioButton_2", "QRadioButton", "groupBox_4", {10, 400, 93, 16},
        QStringLiteral("商品价格↓"));
    row("checkBox_4", "QCheckBox", "groupBox_4", {10, 70, 91, 19}, QStringLiteral("数码家电"));
    row("checkBox_5", "QCheckBox", "groupBox_4", {10, 100, 91, 19}, QStringLiteral("母婴用品"));
    row("checkBox_6", "QCheckBox", "groupBox_4", {10, 130, 91, 19}, QStringLiteral("化妆用品"));
    row("checkBox_7", "QCheckBox", "groupBox_4", {10, 160, 91, 19}, QStringLiteral("百货超市"));
    row("label_3", "QLabel", "groupBox_4", {10, 44, 72, 15}, QStringLiteral("分类获取"));
    row("groupBox_5", "QGroupBox", "centralwidget", {10, 14, 331, 540}, QStringLiteral("模拟器"));
    row("pushButton_9", "QPushButton", "groupBox_5", {180, 10, 71, 23},
        QStringLiteral("更新cookie"));
    row("label_2", "QLabel", "groupBox_5", {100, 12, 91, 20}, QStringLiteral("登陆后请点击"));
    row("pushButton", "QPushButton", "groupBox_5", {254, 10, 71, 23}, QStringLiteral("检测cookie"));
}

void TestMainWindow::form()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QString, parentName);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);

    MainWindow &window = mainWindow();
    // Qt's own texts are Chinese here as in the program; the form's stay its own.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "OK"), QStringLiteral("确定"));
    // Searches the whole tree below the window, so the object name alone has to be enough to find
    // the widget; its place in the tree is checked separately below.
    auto *widget = window.findChild<QWidget *>(name);
    QVERIFY(widget);
    // The exact class name is compared, so a subclass in the widget's place would fail as well.
    QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), className);
    QCOMPARE(widget->parentWidget()->objectName(), parentName);
    QCOMPARE(widget->geometry(), geometry);
    QCOMPARE(caption(widget), text);
}

// Qt appends each new widget to the focus chain, so the Tab key follows the order of creation
// unless something changes it. Moving a line in the form's set-up would move the focus order too,
// and this is where it shows.
void TestMainWindow::creationOrderIsFocusOrder()
{
    MainWindow &window = mainWindow();
    QStringList expected;
    for (const char *name : creationOrder)
        expected << QString::fromLatin1(name);
    QStringList chain;
    // The chain is a ring, so the walk ends when it is back at the window. Names outside the list,
    // such as those of a widget's inner parts, are passed over, and a name met twice counts once.
    for (QWidget *w = window.nextInFocusChain(); w != &window; w = w->nextInFocusChain()) {
        if (expected.contains(w->objectName()) && !chain.contains(w->objectName()))
            chain << w->objectName();
    }
    QCOMPARE(chain, expected);
}

void TestMainWindow::buttonGroupIds()
{
    MainWindow &window = mainWindow();
    QCOMPARE(window.buttonGroup->parent(), &window);
    // QButtonGroup numbers buttons added without an id from -2 downwards, as -1 means "no button".
    // The ids thus depend on the order in which the buttons were added, and code that compares
    // them breaks if it changes.
    QCOMPARE(window.buttonGroup->id(window.radioButton), -2);
    QCOMPARE(window.buttonGroup->id(window.radioButton_2), -3);
    // The second radio button is the one chosen at the start.
    QCOMPARE(window.buttonGroup->checkedId(), -3);
    QVERIFY(window.buttonGroup->exclusive());
}

void TestMainWindow::windowAndTable()
{
    MainWindow &window = mainWindow();
    QCOMPARE(window.objectName(), QStringLiteral("MainWindow"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Varnick Beta 1.2"));
    QCOMPARE(window.size(), QSize(1234, 600));
    QVERIFY(!window.windowIcon().isNull());
    // Qualified with the base class so that it reaches QMainWindow's own function whatever the
    // derived class declares under that name.
    QCOMPARE(window.QMainWindow::menuBar()->objectName(), QStringLiteral("menubar"));
    QVERIFY(window.QMainWindow::menuBar()->actions().isEmpty());
    QCOMPARE(window.QMainWindow::statusBar()->objectName(), QStringLiteral("statusBar"));

    QTableWidget *table = window.tableWidget;
    QCOMPARE(table->columnCount(), 6);
    QCOMPARE(table->rowCount(), 0);
    const QStringList headers = {QStringLiteral("商品名称"), QStringLiteral("价格"),
                                 QStringLiteral("份数"),     QStringLiteral("卖点"),
                                 QStringLiteral("图片"),     QStringLiteral("id")};
    const int widths[] = {400, 60, 60, 200, 50, 50};
    for (int c = 0; c < 6; ++c) {
        QCOMPARE(table->horizontalHeaderItem(c)->text(), headers[c]);
        QCOMPARE(table->horizontalHeaderItem(c)->textAlignment(), int(Qt::AlignCenter));
        // The first four columns are shown; 4 and 5, the picture and the id, hold data for the
        // program and stay hidden.
        QCOMPARE(table->isColumnHidden(c), c >= 4);
        // A hidden column reports a width of 0, so it has to be shown before its width can be
        // read, and after the check that it was hidden.
        table->setColumnHidden(c, false);
        QCOMPARE(table->columnWidth(c), widths[c]);
    }
    QCOMPARE(table->horizontalHeaderItem(0)->sizeHint(), QSize(15, 25));
    QCOMPARE(table->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(table->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(table->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(table->contextMenuPolicy(), Qt::CustomContextMenu);

    QCOMPARE(window.label->styleSheet(), QStringLiteral("background-color: rgb(255, 255, 255);"));
    QCOMPARE(window.label->alignment(), Qt::AlignCenter);
    QCOMPARE(window.label_3->styleSheet(), QStringLiteral("color: rgb(48, 161, 23);"));
    QCOMPARE(window.label_2->styleSheet(), QStringLiteral("color: rgb(255, 11, 55);"));
    // All four categories start ticked, while both keyword filters start off.
    for (QCheckBox *box :
         {window.checkBox_4, window.checkBox_5, window.checkBox_6, window.checkBox_7})
        QVERIFY(box->isChecked());
    QVERIFY(!window.checkBox->isChecked());
    QVERIFY(!window.checkBox_2->isChecked());
}

void TestMainWindow::toolBar()
{
    MainWindow &window = mainWindow();
    QToolBar *bar = window.toolBar;
    QCOMPARE(bar->windowTitle(), QStringLiteral("toolBar"));
    QVERIFY(!bar->isMovable());
    QCOMPARE(window.toolBarArea(bar), Qt::TopToolBarArea);
    const auto actions = bar->actions();
    // Two actions with a separator between them; the separator counts as an action too.
    QCOMPARE(actions.size(), 3);
    QCOMPARE(actions[0], window.action1);
    QVERIFY(actions[1]->isSeparator());
    QCOMPARE(actions[2], window.action2);
    QCOMPARE(window.action1->text(), QStringLiteral("使用说明"));
    QCOMPARE(window.action2->text(), QStringLiteral("关于软件"));
    QCOMPARE(window.action2->toolTip(), QStringLiteral("关于软件"));
    QVERIFY(window.action1->icon().isNull());
}

void TestMainWindow::printfParagraphs_data()
{
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("paragraphs");
    QTest::newRow("one message") << strings({"a"}) << strings({"a"});
    QTest::newRow("inner line break") << strings({"a\nb"}) << strings({"a", "b"});
    // Each message begins a paragraph of its own, and each line break inside it begins another.
    // "\nb\n" is therefore three paragraphs, empty, "b", empty, set between "a" and "c".
    QTest::newRow("framed message")
        << strings({"a", "\nb\n", "c"}) << strings({"a", "", "b", "", "c"});
    // The break that ends one message and the one that starts the next do not merge: two empty
    // paragraphs stand between "b" and "c".
    QTest::newRow("two framed messages")
        << strings({"a", "\nb\n", "\nc\n"}) << strings({"a", "", "b", "", "", "c", ""});
    QTest::newRow("leading break first")
        << strings({"\n开始申请：x"}) << strings({"", "开始申请：x"});
}

void TestMainWindow::printfParagraphs()
{
    QFETCH(QStringList, messages);
    QFETCH(QStringList, paragraphs);
    MainWindow &window = mainWindow();
    // Anything the window has already logged while starting would count as extra paragraphs.
    window.textBrowser->clear();
    for (const QString &m : messages)
        window.printf(m);
    QStringList blocks;
    // Walks the document's blocks rather than splitting its plain text, so the paragraphs are
    // compared as the log pane holds them.
    for (QTextBlock b = window.textBrowser->document()->begin(); b.isValid(); b = b.next())
        blocks << b.text();
    QCOMPARE(blocks, paragraphs);
}

void TestMainWindow::printfShowsMarkupAsText()
{
    MainWindow &window = mainWindow();
    window.textBrowser->clear();
    // Product titles come from outside the program; tags in them have to appear as typed and must
    // not become bold text or a link to a local file.
    const QString title = QStringLiteral("<b>耳机</b> <a href=\"file:///etc/passwd\">x</a>");
    window.printf(title);
    QCOMPARE(window.textBrowser->toPlainText(), title);
}

void TestMainWindow::signInPageLoadsInView()
{
    MainWindow &window = mainWindow();
    QVERIFY(window.web);
    QCOMPARE(window.web->parentWidget(), window.groupBox_5);
    QCOMPARE(window.web->geometry(), QRect(10, 35, 320, 500));
    // Equal minimum and maximum mean that the size is fixed.
    QCOMPARE(window.web->minimumSize(), window.web->maximumSize());
    QCOMPARE(window.web->page()->zoomFactor(), 0.95);
    const QUrl expected(StoreAddress::signInPage(StoreHosts::current()));
    // The requested address is known as soon as loading is asked for, so it can be checked before
    // the page has arrived.
    QCOMPARE(window.web->page()->requestedUrl(), expected);
    // Loading began with the window, so the spy has to be in place before control goes back to the
    // event loop, or it could miss the signal and wait in vain.
    QSignalSpy loaded(window.web->page(), &QWebEnginePage::loadFinished);
    QVERIFY(loaded.wait(20000));
    QCOMPARE(loaded.first().first().toBool(), true);

    // The view alone has a window of its own inside the main window.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // internalWinId() reports 0 for a widget without a native window. winId() would create one on
    // being asked and so spoil the check.
    QVERIFY(window.web->internalWinId() != 0);
    for (QWidget *widget : window.findChildren<QWidget *>()) {
        // The view and what lies inside it are exempt; one native widget elsewhere fails the test,
        // and its class name is printed.
        if (widget != window.web && !window.web->isAncestorOf(widget))
            QVERIFY2(widget->internalWinId() == 0, widget->metaObject()->className());
    }
}

void TestMainWindow::readOnlyFolderIsSaidOnce()
{
    const QString before = QDir::currentPath();
    SmallFileSystem folder(QDir::current().filePath(QStringLiteral("readonly")));
    // Mounting needs privileges an ordinary account lacks, so there the test is skipped rather
    // than failed.
    if (!folder.mounted())
        QSKIP("mounting a tmpfs needs root");
    // Turns the mounted file system read-only in place; for a remount neither a source nor a type
    // is needed. A real read-only mount is used because root, who runs this test, may write past
    // plain folder permissions.
    QCOMPARE(::mount(nullptr, QFile::encodeName(folder.path()).constData(), nullptr,
                     MS_REMOUNT | MS_RDONLY, nullptr),
             0);
    QVERIFY(QDir::setCurrent(folder.path()));
    // Declared after `folder`, so it runs first on leaving, also when a check fails. The process
    // has then left the mount before `folder` is destroyed; a current directory inside it would
    // keep it busy.
    const auto back = qScopeGuard([&before] { QDir::setCurrent(before); });
    MainWindow &window = mainWindow();
    // The whole log is compared, so a second warning, say one for the settings and one for the
    // cookie, would fail.
    QCOMPARE(window.textBrowser->toPlainText(),
             QStringLiteral("文件夹 %1 不可写入（文件系统为只读），设置和 cookie 都不会保存。")
                 .arg(folder.path()));
}

void TestMainWindow::instructionsWindow()
{
    MainWindow &window = mainWindow();
    const int before = QApplication::topLevelWidgets().size();
    window.action1->trigger();
    // Triggered twice on purpose: each use opens a window of its own instead of raising the first.
    window.action1->trigger();
    QList<QFrame *> frames;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->windowTitle() == QStringLiteral("使用说明") && w->isVisible())
            frames << qobject_cast<QFrame *>(w);
    }
    QCOMPARE(frames.size(), 2);
    // Exactly two more than before, so the action leaves no other top-level window behind.
    QCOMPARE(QApplication::topLevelWidgets().size(), before + 2);
    QFrame *frame = frames.first();
    // The cast above gives null for a window that is not a QFrame, and that null was still counted
    // in the list.
    QVERIFY(frame);
    // Having no parent, the window does not close or vanish along with the main one, so it has to
    // see to its own release.
    QVERIFY(!frame->parent());
    QVERIFY(!frame->isModal());
    QCOMPARE(frame->minimumSize(), QSize(594, 384));
    QCOMPARE(frame->maximumSize(), QSize(594, 384));
    auto *text = frame->findChild<QTextBrowser *>();
    QVERIFY(text);
    QCOMPARE(text->geometry(), QRect(40, 60, 511, 281));
    const QStringList lines = text->toPlainText().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 12);
    QCOMPARE(lines[0], QStringLiteral("使用说明书"));
    QVERIFY(lines[1].isEmpty() && lines[2].isEmpty());
    QVERIFY(lines[3].endsWith(QStringLiteral("商品信息。。")));
    QVERIFY(lines[9].startsWith(QStringLiteral("4、config.ini配置文件")));
    QCOMPARE(lines[11],
             QStringLiteral("5、有时候登陆失效了不一定能检测出来，出错的话重新登陆一下就好了。"));
    // The lines above pin down selected parts of the wording; this shows that the window displays
    // the shared text in full.
    QCOMPARE(text->toPlainText(), HelpWindows::instructionsText());
    for (QFrame *f : frames)
        f->close();
}

void TestMainWindow::aboutDialog()
{
    MainWindow &window = mainWindow();
    window.action2->trigger();
    QDialog *dialog = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        // Matched by title among the visible windows, because the action hands back no pointer.
        if (w->windowTitle() == QStringLiteral("关于软件") && w->isVisible())
            dialog = qobject_cast<QDialog *>(w);
    }
    QVERIFY(dialog);
    QVERIFY(!dialog->parent());
    QVERIFY(!dialog->isModal());
    QCOMPARE(dialog->minimumSize(), QSize(250, 130));
    QCOMPARE(dialog->maximumSize(), QSize(250, 130));
    // Children come back in the order they were made, which is why the name is labels[0] and the
    // version text labels[1].
    const auto labels = dialog->findChildren<QLabel *>();
    QCOMPARE(labels.size(), 2);
    QCOMPARE(labels[0]->text(), QStringLiteral("Varnick"));
    QCOMPARE(labels[0]->pos(), QPoint(70, 10));
    QCOMPARE(labels[1]->text(), QStringLiteral("版本：Beta 1.2\n界面：QT 5\n时间：2019.12.01"));
    QCOMPARE(labels[1]->pos(), QPoint(60, 40));
    // There is no button to close it with, so the Escape key tried below matters.
    QVERIFY(dialog->findChildren<QAbstractButton *>().isEmpty());
    // Clears itself when the dialog is deleted; the bare pointer would be left dangling.
    QPointer<QDialog> guard(dialog);
    QTest::keyClick(dialog, Qt::Key_Escape);
    QTRY_VERIFY(guard.isNull()); // Escape closes it, and closing releases it
}

void TestMainWindow::helpWindowsAreReleasedWhenClosed()
{
    // Made directly, without a main window. The maker hands over a window that nobody else owns,
    // and closing it is what deletes it.
    QPointer<QFrame> frame = HelpWindows::makeInstructionsWindow();
    frame->show();
    frame->close();
    // Polls with the event loop running, since a deletion put off until later is carried out there
    // and not inside close().
    QTRY_VERIFY(frame.isNull());
}

// Widgets need a full QApplication, which this main sets up.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
