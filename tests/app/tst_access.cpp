// The window by keyboard and screen reader, and Qt's and the web engine's own
// texts in Chinese.
#include "app/main.h"
#include "app/messages.h"
#include "login/mywebengineview.h"
#include "tests/support/catalogue.h"
#include "tests/support/fakestore.h"
#include "tests/support/guitest.h"
#include "tests/support/windowfixture.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QWebEnginePage>

// Drives a real MainWindow through key, menu and accessibility events and checks focus, log,
// config.ini and texts. The test functions share one process and one working directory, so init()
// clears what an earlier one left behind. Those that need the keyboard start with shown(), because
// focus and key delivery depend on an active window.
class TestAccess : public WindowFixture
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void tabWalksTheFormInCreationOrder();
    void arrowKeysChooseTheSortButton();
    void tabNeverTypesIntoAKeywordBox();
    void rowMenuByKeyboard_data();
    void rowMenuByKeyboard();
    void namesTellTheControlsApart();
    void logIsReadAsText();
    void f1OpensTheInstructions();
    void qtTextsAreChinese();
    void webEngineTextsAreChinese();
};

namespace {

// Where the keyboard is: a form widget by its object name, "web" anywhere in
// the embedded browser.
QString focusName(const MainWindow &window)
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return QStringLiteral("none");
    // Inside the browser the focus sits on a child widget of the view, not on the view itself, so
    // descendants count as well.
    if (focus == window.web || window.web->isAncestorOf(focus))
        return QStringLiteral("web");
    return focus->objectName();
}

// Sends the key to the window and not to a chosen widget, so that shortcuts, Tab handling and the
// current focus decide where it lands. windowHandle() is null until the window has its native
// window, so shown() must come first.
void press(MainWindow &window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(window.windowHandle(), key, modifiers);
}

// Presses Tab (or Shift+Tab) `steps` times and gives where the focus was
// before and after each. Inside the web page Tab moves through the page's own
// elements first; the page hands the focus on after its last one.
QStringList tabWalk(MainWindow &window, Qt::KeyboardModifiers modifiers, int steps)
{
    // The list ends up one longer than `steps`, as it starts with the place before the first key.
    QStringList seen{focusName(window)};
    for (int step = 0; step < steps; ++step) {
        // Taken from the place recorded last, before the key goes out: only a step that begins
        // inside the page may need further Tabs.
        const bool inPage = seen.last() == QStringLiteral("web");
        press(window, Qt::Key_Tab, modifiers);
        for (int element = 0; inPage && element < 10; ++element) {
            // The page answers from another process, so the focus leaves some time after the key.
            // After ten waits in vain the name is recorded as it stands, and the comparison in the
            // test fails instead of this loop running on.
            if (QTest::qWaitFor([&] { return focusName(window) != QStringLiteral("web"); }, 2000))
                break;
            press(window, Qt::Key_Tab, modifiers);
        }
        seen << focusName(window);
    }
    return seen;
}

// The window shown and active, its sign-in page loaded.
MainWindow &shown(WindowFixture &fixture)
{
    MainWindow &window = fixture.mainWindow();
    // Watching starts before show(), so a load that finishes while the window is becoming active
    // is counted and the wait below is skipped.
    QSignalSpy loaded(window.web->page(), &QWebEnginePage::loadFinished);
    window.show();
    window.activateWindow();
    // qFail marks the test as failed but does not leave this function. QFAIL would, with a bare
    // return, which a function that gives back a reference cannot have.
    if (!QTest::qWaitForWindowActive(&window))
        QTest::qFail("the window did not become active", __FILE__, __LINE__);
    if (loaded.isEmpty() && !loaded.wait(20000))
        QTest::qFail("the sign-in page did not load", __FILE__, __LINE__);
    return window;
}

// The file's bytes with line ends as written, since QIODevice::Text is not asked for. A file that
// cannot be opened gives an empty array, on which the startsWith and contains checks for expected
// text fail.
QByteArray readConfig()
{
    QFile file(QStringLiteral("config.ini"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Menu texts carry their shortcut after a tab: "撤消(&U)\tCtrl+Z" becomes "撤消(&U)". A separator's
// empty text stays in the list as an empty string, so the positions still match the menu.
QStringList withoutShortcuts(const QStringList &texts)
{
    QStringList shown;
    for (const QString &text : texts)
        shown << text.section(QLatin1Char('\t'), 0, 0);
    return shown;
}

} // namespace

// QTest calls this before each test function, and before each data row of one. The base class's
// set-up is called by name, because this slot stands in its place.
void TestAccess::init()
{
    WindowFixture::init();
    // With no file, load_settings leaves the form in its own state; a file from an earlier test
    // would bring that test's keywords and sort order along.
    QFile::remove(QStringLiteral("config.ini"));
    FakeStore::clearRequests();
}

void TestAccess::tabWalksTheFormInCreationOrder()
{
    MainWindow &window = shown(*this);
    // A filled product list, which Tab leaves at once, not cell by cell.
    window.filtrated_items =
        TestCatalogue::rows({QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")}, {});
    window.display();
    // Gives the table a cell from which Tab could move on to the next one, the case this test
    // rules out.
    window.tableWidget->setCurrentCell(0, 0);
    // The form's creation order, each control once: the sort group is one stop
    // (arrow keys move inside it), labels take no focus, and the embedded
    // browser comes where the window makes it, after the form.
    const QStringList order = {QStringLiteral("tableWidget"),  QStringLiteral("textBrowser"),
                               QStringLiteral("textEdit"),     QStringLiteral("textEdit_2"),
                               QStringLiteral("checkBox"),     QStringLiteral("checkBox_2"),
                               QStringLiteral("pushButton_3"), QStringLiteral("pushButton_4"),
                               QStringLiteral("radioButton"),  QStringLiteral("checkBox_4"),
                               QStringLiteral("checkBox_5"),   QStringLiteral("checkBox_6"),
                               QStringLiteral("checkBox_7"),   QStringLiteral("pushButton_9"),
                               QStringLiteral("pushButton"),   QStringLiteral("web")};
    window.tableWidget->setFocus(Qt::OtherFocusReason);
    // Sixteen stops and the first one again: 16 steps give 17 names, and the last shows that the
    // chain closes on the table.
    QStringList forward = order;
    forward << order.first();
    QCOMPARE(tabWalk(window, Qt::NoModifier, order.size()), forward);

    QStringList backward = forward;
    std::reverse(backward.begin(), backward.end());
    // Relies on the forward walk having ended on the table. Reversed, the list starts there as
    // well and enters the browser on the first Shift+Tab.
    QCOMPARE(tabWalk(window, Qt::ShiftModifier, order.size()), backward);
}

// The buttons' ids are negative because QButtonGroup numbers buttons added without an id from -2
// downwards, -1 standing for none. Here -2 is radioButton and -3 radioButton_2.
void TestAccess::arrowKeysChooseTheSortButton()
{
    MainWindow &window = shown(*this);
    window.pushButton_4->setFocus(Qt::OtherFocusReason);
    press(window, Qt::Key_Tab);
    QCOMPARE(focusName(window), QStringLiteral("radioButton"));
    // Up on the first button neither goes round to the last one nor leaves the group.
    press(window, Qt::Key_Up);
    QCOMPARE(focusName(window), QStringLiteral("radioButton"));
    press(window, Qt::Key_Down);
    QCOMPARE(focusName(window), QStringLiteral("radioButton_2"));
    QCOMPARE(window.buttonGroup->checkedId(), -3);
    press(window, Qt::Key_Up);
    QCOMPARE(focusName(window), QStringLiteral("radioButton"));
    QCOMPARE(window.buttonGroup->checkedId(), -2);
    // The group saves on buttonClicked alone (connectFormSettings), so the new value in the file
    // shows that choosing by arrow key counts as a click.
    QVERIFY(readConfig().contains("[排序]\n方式 = -2\n"));
    // One Tab leaves the whole group, whichever button is checked.
    press(window, Qt::Key_Tab);
    QCOMPARE(focusName(window), QStringLiteral("checkBox_4"));
}

// A tab character in a box would become part of a keyword and reach config.ini, so the test looks
// at the focus, the texts and the file after plain, Ctrl and Shift presses.
void TestAccess::tabNeverTypesIntoAKeywordBox()
{
    MainWindow &window = shown(*this);
    window.textEdit->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(window.windowHandle(), 'a');
    QTest::keyClick(window.windowHandle(), 'b');
    press(window, Qt::Key_Tab);
    QCOMPARE(focusName(window), QStringLiteral("textEdit_2"));
    QTest::keyClick(window.windowHandle(), 'c');
    // Ctrl+Tab has to leave the focus in textEdit_2. Had it moved on to checkBox, the Shift+Tab
    // after it would stop at textEdit_2 and not at textEdit.
    press(window, Qt::Key_Tab, Qt::ControlModifier);
    press(window, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(focusName(window), QStringLiteral("textEdit"));
    press(window, Qt::Key_Tab);
    press(window, Qt::Key_Tab);
    QCOMPARE(focusName(window), QStringLiteral("checkBox"));
    // The check holds only because textEdit has keywords: save_settings unchecks the box of a
    // filter whose text is empty.
    press(window, Qt::Key_Space);
    QVERIFY(window.checkBox->isChecked());

    QCOMPARE(window.textEdit->toPlainText(), QStringLiteral("ab"));
    QCOMPARE(window.textEdit_2->toPlainText(), QStringLiteral("c"));
    const QByteArray config = readConfig();
    // The 2 is Qt::Checked, as the file stores check states and not true or false. The order of
    // the sections is part of what is compared.
    QVERIFY2(config.startsWith("[保留]\n关键词 = ab\n开关 = 2\n\n[排除]\n关键词 = c\n"),
             config.constData());
    QVERIFY(!config.contains('\t'));
}

// Two rows run the same test, as the two keys reach the window in different ways: one as a ready
// context menu event, the other as a key press.
void TestAccess::rowMenuByKeyboard_data()
{
    QTest::addColumn<bool>("menuKey"); // else Shift+F10
    QTest::newRow("Menu key") << true;
    QTest::newRow("Shift+F10") << false;
}

void TestAccess::rowMenuByKeyboard()
{
    QFETCH(bool, menuKey);
    MainWindow &window = shown(*this);
    window.filtrated_items =
        TestCatalogue::rows({QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")}, {});
    window.display();
    QTableWidget *table = window.tableWidget;

    // Into the table from the log, and one row down: the second row is chosen.
    window.textBrowser->setFocus(Qt::OtherFocusReason);
    // Back from the log, the stop after the table, so the table gets its focus from the keyboard,
    // as a user would give it.
    press(window, Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(focusName(window), QStringLiteral("tableWidget"));
    QCOMPARE(table->currentRow(), 0);
    press(window, Qt::Key_Down);
    QCOMPARE(table->currentRow(), 1);

    // The last entry, "删除此信息", by the keyboard.
    GuiTest::Answered menu;
    // Set up before the menu opens, so that the keys are waiting for it. Up in a newly opened menu
    // goes round to the last entry, and Return runs it.
    GuiTest::pressInNextMenu({Qt::Key_Up, Qt::Key_Return}, &menu);
    if (menuKey) {
        // What the platform sends for the Menu key, at the pointer wherever it is.
        QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(1, 1),
                              window.mapToGlobal(QPoint(1, 1)));
        // The event names a point near the window's corner, so a menu that opened at the pointer
        // would fail the position check below.
        QCoreApplication::sendEvent(window.windowHandle(), &key);
    } else {
        press(window, Qt::Key_F10, Qt::ShiftModifier);
    }
    QTRY_VERIFY(menu.shown);
    QCOMPARE(menu.choices, QStringList({QStringLiteral("申请此项"), QStringLiteral("在网页中查看"),
                                        QStringLiteral("删除此信息")}));
    // It opens on the chosen row.
    const QRect row = table->visualRect(table->model()->index(1, 0));
    // visualRect answers in viewport coordinates and the menu's geometry is on the screen, hence
    // the mapping. Row 1 is asked for by number, as 乙 may be gone by now and 丙 in its place. Only
    // the menu's top left corner has to lie in the row, since the menu may be larger than the row.
    const QRect onScreen(table->viewport()->mapToGlobal(row.topLeft()), row.size());
    QVERIFY2(onScreen.contains(menu.geometry.topLeft()),
             qPrintable(QStringLiteral("menu at %1,%2, row from %3,%4 to %5,%6")
                            .arg(menu.geometry.x())
                            .arg(menu.geometry.y())
                            .arg(onScreen.left())
                            .arg(onScreen.top())
                            .arg(onScreen.right())
                            .arg(onScreen.bottom())));
    QStringList names;
    for (int r = 0; r < table->rowCount(); ++r)
        names << table->item(r, 0)->text();
    QCOMPARE(names, QStringList({QStringLiteral("甲"), QStringLiteral("丙")}));
    // The entry takes the row out of the table and leaves the list alone: two rows now stand
    // against three items, so a row number is no longer an index into filtrated_items.
    QCOMPARE(window.filtrated_items.size(), 3);
}

// Checks some names word for word, then walks the controls to see that none is nameless and no two
// are alike, and at last that the names were given without touching captions or classes.
void TestAccess::namesTellTheControlsApart()
{
    MainWindow &window = shown(*this);
    const auto nameOf = [](QObject *object) {
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(object);
        // An object without an interface gives an empty name, which the checks below report as a
        // failure.
        return face ? face->text(QAccessible::Name) : QString();
    };
    QCOMPARE(nameOf(window.textEdit), QStringLiteral("仅获取的关键词"));
    QCOMPARE(nameOf(window.textEdit_2), QStringLiteral("不包含的关键词"));
    QCOMPARE(nameOf(window.tableWidget), QStringLiteral("商品列表"));
    QCOMPARE(nameOf(window.label), QStringLiteral("商品预览图"));
    QCOMPARE(nameOf(window.textBrowser), QStringLiteral("日志"));
    QCOMPARE(nameOf(window.web), QStringLiteral("内置浏览器"));
    QCOMPARE(nameOf(window.pushButton_3), QStringLiteral("获取列表"));
    QCOMPARE(nameOf(window.radioButton_2), QStringLiteral("商品价格↓"));

    // Every control a user can reach, by Tab or as a button, has a name of
    // its own; the captions are unchanged.
    // (The page in the embedded browser names its own elements.)
    QList<QWidget *> controls{window.web};
    // The focus chain is a ring through the window's widgets, so the walk ends when it is back at
    // the window. It also passes labels, hidden widgets and the browser's inner ones, which the
    // condition leaves out.
    for (QWidget *w = window.nextInFocusChain(); w != &window; w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(&window) &&
            !window.web->isAncestorOf(w))
            controls << w;
    }
    // Added apart, as a tool bar's buttons take no focus by Tab and the walk above passes them
    // over.
    for (QAbstractButton *button : window.toolBar->findChildren<QAbstractButton *>())
        controls << button;
    QStringList names;
    for (QWidget *control : controls) {
        const QString name = nameOf(control);
        // A control without a name is reported by its class, a repeated name by the name itself.
        QVERIFY2(!name.isEmpty(), control->metaObject()->className());
        QVERIFY2(!names.contains(name), qPrintable(name));
        names << name;
    }
    QCOMPARE(window.checkBox->text(), QStringLiteral("仅获取"));
    QCOMPARE(window.groupBox->title(), QStringLiteral("关键词过滤"));
    QCOMPARE(window.label->text(), QStringLiteral("点击商品列表查看"));
    QCOMPARE(window.toolBar->windowTitle(), QStringLiteral("toolBar"));
    // className() gives the object's own class, so a subclass put in its place to supply a name
    // would show here, while a qobject_cast would let it through.
    QCOMPARE(QString::fromLatin1(window.textBrowser->metaObject()->className()),
             QStringLiteral("QTextBrowser"));
    QCOMPARE(QString::fromLatin1(window.textEdit->metaObject()->className()),
             QStringLiteral("QTextEdit"));
}

// Needs neither focus nor the page, so it takes the window without showing it and waits for no
// load.
void TestAccess::logIsReadAsText()
{
    MainWindow &window = mainWindow();
    // Takes away whatever the window logged while starting, so that the offsets below count from
    // the first line printed here.
    window.textBrowser->clear();
    window.printf(QStringLiteral("第一行"));
    window.printf(QStringLiteral("\n排序完毕！"));
    QAccessibleInterface *log = QAccessible::queryAccessibleInterface(window.textBrowser);
    QVERIFY(log);
    // A screen reader goes through the log line by line only if it is offered as text; readOnly
    // and multiLine tell it that nothing can be typed and that there are lines.
    QCOMPARE(log->role(), QAccessible::EditableText);
    QVERIFY(log->state().readOnly);
    QVERIFY(log->state().multiLine);
    QAccessibleTextInterface *text = log->textInterface();
    QVERIFY(text);
    const QString all = QStringLiteral("第一行\n\n排序完毕！");
    QCOMPARE(text->characterCount(), all.size());
    QCOMPARE(text->text(0, text->characterCount()), all);
    int start = -1;
    int end = -1;
    // Offset 5 is the first character of the third line: three characters, two line breaks, then
    // 排. Both pointers have to be given, though only the text is compared.
    QCOMPARE(text->textAtOffset(5, QAccessible::LineBoundary, &start, &end),
             QStringLiteral("排序完毕！"));
    text->setSelection(0, 0, 3);
    // The selection made through the interface has to show in the widget's own cursor, so the two
    // share one state.
    QCOMPARE(window.textBrowser->textCursor().selectedText(), QStringLiteral("第一行"));
    QCOMPARE(text->selectionCount(), 1);
    QCOMPARE(log->text(QAccessible::Value), all);
    QVERIFY(window.textBrowser->isReadOnly());
}

void TestAccess::f1OpensTheInstructions()
{
    MainWindow &window = shown(*this);
    // Counts visible windows by their title. F1 opens another window on each press, so the second
    // press is expected to give 2.
    const auto instructions = [] {
        int count = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            count += w->isVisible() && w->windowTitle() == QStringLiteral("使用说明");
        return count;
    };
    window.textEdit->setFocus(Qt::OtherFocusReason);
    press(window, Qt::Key_F1);
    QTRY_COMPARE(instructions(), 1);
    // from inside the web page too
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.web->setFocus(Qt::OtherFocusReason);
    QTRY_COMPARE(focusName(window), QStringLiteral("web"));
    press(window, Qt::Key_F1);
    QTRY_COMPARE(instructions(), 2);
    // F1 pressed in the box has typed nothing.
    QCOMPARE(window.textEdit->toPlainText(), QString());
    // These windows would outlive the test function and stay open beside the windows of the next
    // one.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->windowTitle() == QStringLiteral("使用说明"))
            w->close();
    }
}

void TestAccess::qtTextsAreChinese()
{
    MainWindow &window = shown(*this);
    // A keyword box's edit menu, by the Menu key.
    GuiTest::Answered menu;
    // Escape closes the menu without running an entry; its texts have been noted in `menu`.
    GuiTest::pressInNextMenu({Qt::Key_Escape}, &menu);
    window.textEdit->setFocus(Qt::OtherFocusReason);
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(1, 1),
                          window.mapToGlobal(QPoint(1, 1)));
    QCoreApplication::sendEvent(window.windowHandle(), &key);
    QTRY_VERIFY(menu.shown);
    QCOMPARE(withoutShortcuts(menu.choices),
             QStringList({QStringLiteral("撤消(&U)"), QStringLiteral("重做(&R)"), QString(),
                          QStringLiteral("剪切(&T)"), QStringLiteral("复制(&C)"),
                          QStringLiteral("粘贴(&P)"), QStringLiteral("删除"), QString(),
                          QStringLiteral("全选")}));
    // An open popup takes the keyboard and mouse, so the message box has to wait until it is gone.
    QTRY_VERIFY(!QApplication::activePopupWidget());

    // The box of a second start, as the program shows it: Qt's own button.
    GuiTest::Answered box;
    // Has to come before the box: QMessageBox::information returns only once the box is closed, so
    // nothing after it could answer.
    GuiTest::answerNextBox(QMessageBox::Ok, &box);
    QMessageBox::information(nullptr, Messages::windowTitle(), Messages::alreadyRunning());
    QCOMPARE(box.choices, QStringList({QStringLiteral("确定")}));

    // The form's captions are not Qt's to translate.
    QCOMPARE(window.pushButton_3->text(), QStringLiteral("获取列表"));
    QCOMPARE(window.action1->text(), QStringLiteral("使用说明"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Varnick Beta 1.2"));
}

void TestAccess::webEngineTextsAreChinese()
{
    MainWindow &window = shown(*this);
    // The store is asked as before: the engine's language is not announced.
    const QVector<FakeStore::Request> requests = FakeStore::requests();
    // Without this check an empty list would pass, as the loop would compare nothing.
    QVERIFY(!requests.isEmpty());
    for (const FakeStore::Request &request : requests)
        QCOMPARE(request.acceptLanguage, QString());

    // The browser's own menu.
    GuiTest::Answered menu;
    GuiTest::pressInNextMenu({Qt::Key_Escape}, &menu);
    // Mouse events meant for the page go to the child widget that stands as the view's focus
    // proxy; sent to the view, they would not reach the page.
    QWidget *page = window.web->focusProxy();
    QVERIFY(page);
    QTest::mouseClick(page, Qt::RightButton, Qt::NoModifier, QPoint(160, 480));
    // The click travels to the page's process and back before the menu shows, hence more time than
    // QTRY_VERIFY's usual five seconds.
    QTRY_VERIFY_WITH_TIMEOUT(menu.shown, 10000);
    QVERIFY(menu.choices.contains(QStringLiteral("返回")));
    QVERIFY(menu.choices.contains(QStringLiteral("重新加载")));
    // Two Latin letters in a row count as a text left in English; a single one, as in "(&R)", is
    // only a menu's access key.
    const QRegularExpression english(QStringLiteral("[A-Za-z]{2,}"));
    for (const QString &choice : menu.choices)
        QVERIFY2(!english.match(choice).hasMatch(), qPrintable(choice));
    QTRY_VERIFY(!QApplication::activePopupWidget());

    // Its error page.
    QSignalSpy loaded(window.web->page(), &QWebEnginePage::loadFinished);
    // A port on this machine on which nothing is expected to listen, so the load fails quickly and
    // needs no outside network.
    window.web->load(QUrl(QStringLiteral("https://127.0.0.1:1/")));
    // loadFinished comes for a failed load too, so this says only that the loading has ended.
    QVERIFY(loaded.wait(20000));
    QString shownText;
    bool read = false;
    // The text comes later, through the callback. `read` tells an answer that is empty from one
    // that has not come yet.
    window.web->page()->toPlainText([&](const QString &text) {
        shownText = text;
        read = true;
    });
    QTRY_VERIFY(read);
    QVERIFY2(shownText.startsWith(QStringLiteral("无法访问此网站")), qPrintable(shownText));
}

// Makes the QApplication and runs the private slots in the order of their declaration. The include
// below is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestAccess)
#include "tst_access.moc"
