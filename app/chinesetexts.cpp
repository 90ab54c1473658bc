#include "app/chinesetexts.h"

#include "login/messages.h"

#include <QCoreApplication>
#include <QHash>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstring>

namespace {

// The web engine's menu texts, from our own table.
class EngineMenuTexts : public QTranslator
{
public:
    explicit EngineMenuTexts(QObject *parent)
        : QTranslator(parent)
    {
        for (const LoginMessages::EngineText &text : LoginMessages::engineMenuTexts())
            m_texts.insert(QByteArray(text.english), text.chinese);
    }

    QString translate(const char *context, const char *sourceText, const char *disambiguation,
                      int n) const override
    {
        Q_UNUSED(disambiguation)
        Q_UNUSED(n)
        if (!context || !sourceText || std::strcmp(context, "RenderViewContextMenuQt") != 0)
            return QString();
        return m_texts.value(QByteArray(sourceText));
    }

    bool isEmpty() const override { return false; }

private:
    QHash<QByteArray, QString> m_texts;
};

} // namespace

namespace ChineseTexts {

void install()
{
    // The web engine takes its language from the default locale: its error
    // pages and the language it asks pages for. The program formats no number
    // by locale, so nothing else shown changes.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));

    QCoreApplication *app = QCoreApplication::instance();
    auto *qt = new QTranslator(app);
    if (qt->load(QStringLiteral("qtbase_zh_CN"),
                 QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
    else
        delete qt; // Qt's English, as without the package
    QCoreApplication::installTranslator(new EngineMenuTexts(app));
}

} // namespace ChineseTexts
