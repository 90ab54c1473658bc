/*
 * Checks how WebSandbox::enabled combines the command line and two environment variables into one
 * answer, sandbox on or off. Each row gives arguments and NAME=VALUE entries; the test slot turns
 * the entries into a QProcessEnvironment and passes both on. That environment is built from
 * nothing, so the variables of the shell that runs the test are not in it.
 */
#include "app/websandbox.h"

#include <QtTest>

namespace {

QStringList list(std::initializer_list<const char *> items)
{
    QStringList result;
    for (const char *item : items)
        result.append(QString::fromUtf8(item));
    return result;
}

} // namespace

// The web engine's own reading of its sandbox settings, which decides whether
// a start as root can go on.
class TestWebSandbox : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void enabled_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("environment"); // NAME=VALUE
        QTest::addColumn<bool>("sandboxed");

        const QStringList none;
        QTest::newRow("nothing set") << list({"varnick"}) << none << true;
        QTest::newRow("disable variable 1")
            << list({"varnick"}) << list({"QTWEBENGINE_DISABLE_SANDBOX=1"}) << false;
        // What counts is that the variable exists; neither an empty value nor 0 turns the sandbox
        // back on.
        QTest::newRow("disable variable empty")
            << list({"varnick"}) << list({"QTWEBENGINE_DISABLE_SANDBOX="}) << false;
        QTest::newRow("disable variable 0 still disables")
            << list({"varnick"}) << list({"QTWEBENGINE_DISABLE_SANDBOX=0"}) << false;
        QTest::newRow("similar variable")
            << list({"varnick"}) << list({"QTWEBENGINE_DISABLE_SANDBOXES=1"}) << true;
        QTest::newRow("argument") << list({"varnick", "--no-sandbox"}) << none << false;
        QTest::newRow("argument, one dash") << list({"varnick", "-no-sandbox"}) << none << false;
        QTest::newRow("argument with value")
            << list({"varnick", "--no-sandbox=yes"}) << none << false;
        // The first argument is the program's own name and is skipped. In a row below, a bare --
        // ends the switches, so what follows it is ignored too.
        QTest::newRow("program name is no switch") << list({"--no-sandbox"}) << none << true;
        QTest::newRow("other switch") << list({"varnick", "--no-sandboxing"}) << none << true;
        QTest::newRow("after --") << list({"varnick", "--", "--no-sandbox"}) << none << true;
        QTest::newRow("not a switch") << list({"varnick", "no-sandbox"}) << none << true;
        // Two spaces in a row leave nothing between the flags, which must not stop the search.
        QTest::newRow("flags") << list({"varnick"})
                               << list({"QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu  --no-sandbox"})
                               << false;
        QTest::newRow("flags quoted")
            << list({"varnick"}) << list({"QTWEBENGINE_CHROMIUM_FLAGS=\"--no-sandbox\""}) << false;
        // Once the flags variable is set, even to nothing, it replaces the command line as the
        // source of switches, so --no-sandbox there has no effect.
        QTest::newRow("flags hide the arguments")
            << list({"varnick", "--no-sandbox"})
            << list({"QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu"}) << true;
        QTest::newRow("empty flags hide the arguments")
            << list({"varnick", "--no-sandbox"}) << list({"QTWEBENGINE_CHROMIUM_FLAGS="}) << true;
        QTest::newRow("flags split at spaces only")
            << list({"varnick"}) << list({"QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu\t--no-sandbox"})
            << true;
        // The quotes keep the blank inside the value, so this is one switch, --user-agent, and not
        // two.
        QTest::newRow("inside a quoted value")
            << list({"varnick"})
            << list({"QTWEBENGINE_CHROMIUM_FLAGS=--user-agent=\"a --no-sandbox\""}) << true;
    }
    void enabled()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, environment);
        QFETCH(bool, sandboxed);
        QProcessEnvironment env;
        for (const QString &entry : environment) {
            // Splits at the first equals sign only, since a flags value may hold more, as
            // --user-agent= does. With nothing after the sign, mid gives an empty string and the
            // variable is still inserted.
            const int equals = entry.indexOf(QLatin1Char('='));
            env.insert(entry.left(equals), entry.mid(equals + 1));
        }
        QCOMPARE(WebSandbox::enabled(arguments, env), sandboxed);
    }
};

QTEST_GUILESS_MAIN(TestWebSandbox)
#include "tst_websandbox.moc"
