#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class MainWindow;
class QWidget;

// The base of the main window's tests. Each test function gets one window,
// made at its first use and deleted after the function however it ended, so
// that no window, box or working folder of one test reaches the next.
class WindowFixture : public QObject
{
    Q_OBJECT

public:
    WindowFixture();
    ~WindowFixture() override;

    // The test function's window, made at the first call: a test writes the
    // files that the window reads at start (config.ini, cookie.txt) before it.
    MainWindow &mainWindow();

    // Notes what is open and where the test works, before a test function.
    void begin();
    // Deletes the window and clears away what the test left: a modal box or
    // menu still open, any other window still there, another working folder.
    // Gives one line for each of them; empty when the test left nothing.
    QStringList finish();

protected Q_SLOTS:
    // A test class with an init() or cleanup() of its own calls these in it.
    void init();
    void cleanup();

private:
    bool isNew(QWidget *widget) const;

    std::unique_ptr<MainWindow> m_window;
    QList<QPointer<QWidget>> m_windowsBefore;
    QString m_folderBefore;
    bool m_begun = false;
};
