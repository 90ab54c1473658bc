#include "tests/support/windowfixture.h"

#include "app/main.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QTest>
#include <QWidget>

namespace {

QString describe(const QWidget *widget)
{
    return QStringLiteral("%1 \"%2\"")
        .arg(QString::fromLatin1(widget->metaObject()->className()), widget->windowTitle());
}

// Windows closed with Qt::WA_DeleteOnClose go only when their deletion runs;
// no event loop runs between two test functions.
void runDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

WindowFixture::WindowFixture() = default;

WindowFixture::~WindowFixture() = default;

MainWindow &WindowFixture::mainWindow()
{
    if (!m_window)
        m_window = std::make_unique<MainWindow>();
    return *m_window;
}

void WindowFixture::begin()
{
    runDeferredDeletes();
    m_windowsBefore.clear();
    for (QWidget *widget : QApplication::topLevelWidgets())
        m_windowsBefore << widget;
    m_folderBefore = QDir::currentPath();
    m_begun = true;
}

QStringList WindowFixture::finish()
{
    QStringList left;
    if (!m_begun)
        left << QStringLiteral("WindowFixture::init() did not run before the test");

    // Looked for before the window goes: a box of the window goes with it.
    QList<QPointer<QWidget>> named;
    if (QWidget *modal = QApplication::activeModalWidget()) {
        left << QStringLiteral("a modal window left open: ") + describe(modal);
        named << modal;
        modal->close();
    }
    if (QWidget *popup = QApplication::activePopupWidget()) {
        left << QStringLiteral("a popup left open: ") + describe(popup);
        named << popup;
        popup->close();
    }

    m_window.reset();
    runDeferredDeletes();
    QList<QPointer<QWidget>> stray;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (!isNew(widget))
            continue;
        if (!named.contains(widget))
            left << QStringLiteral("a window left behind: ") + describe(widget);
        stray << widget;
    }
    // A window deleted with its parent is null here.
    for (const QPointer<QWidget> &widget : qAsConst(stray))
        delete widget.data();

    if (m_begun && QDir::currentPath() != m_folderBefore) {
        left << QStringLiteral("the working folder left at ") + QDir::currentPath();
        QDir::setCurrent(m_folderBefore);
    }
    m_begun = false;
    return left;
}

void WindowFixture::init()
{
    begin();
}

void WindowFixture::cleanup()
{
    const QStringList left = finish();
    QVERIFY2(left.isEmpty(), qPrintable(left.join(QStringLiteral("; "))));
}

bool WindowFixture::isNew(QWidget *widget) const
{
    // Without a note of what was there before, nothing counts as the test's.
    return m_begun && !m_windowsBefore.contains(widget);
}
