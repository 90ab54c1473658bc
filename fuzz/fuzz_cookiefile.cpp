// cookie.txt: whatever parse accepts, render writes in a form that reads back
// as the same records, and writing that again gives the same bytes. And text
// written raw between quotes reads back character for character.
#include "fuzzcheck.h"
#include "login/cookiefile.h"

#include <QTextCodec>

#include <cstddef>
#include <cstdint>

namespace {

QString listText(const CookieList &list)
{
    QString text;
    for (const CookieRecord &r : list)
        text += FuzzCheck::shown(r.name) + QLatin1Char('=') + FuzzCheck::shown(r.value) +
                QLatin1Char(' ');
    return text;
}

// The input less quotes and backslashes, when that is valid UTF-8, as a name
// written raw: it must read as exactly its characters.
void checkRawName(const QByteArray &input)
{
    QByteArray raw = input;
    raw.replace('\'', QByteArray()).replace('\\', QByteArray());
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader); // keeps U+FEFF
    const QString text =
        QTextCodec::codecForName("UTF-8")->toUnicode(raw.constData(), raw.size(), &state);
    if (state.invalidChars != 0 || state.remainingChars != 0)
        return;
    const QByteArray content = "[{'name': '" + raw + "', 'value': ''}]";
    CookieList list;
    QString error;
    FUZZ_CHECK(CookieFile::parse(content, &list, &error), error + FuzzCheck::shown(content));
    FUZZ_CHECK(list.size() == 1 && list.at(0).name == text,
               QStringLiteral("read ") + listText(list) + QStringLiteral("\nexpected ") +
                   FuzzCheck::shown(text));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char *>(data), int(size));
    checkRawName(content);
    CookieList first;
    QString error;
    if (!CookieFile::parse(content, &first, &error)) {
        FUZZ_CHECK(!error.isEmpty(), QStringLiteral("refused without a reason"));
        FUZZ_CHECK(first.isEmpty(), QStringLiteral("refused but records kept"));
        return 0;
    }
    FUZZ_CHECK(error.isEmpty(), error);

    const QByteArray written = CookieFile::render(first);
    CookieList second;
    FUZZ_CHECK(CookieFile::parse(written, &second, &error),
               QStringLiteral("written form refused: ") + error + QLatin1Char('\n') +
                   FuzzCheck::shown(written));
    FUZZ_CHECK(second == first, QStringLiteral("read back ") + listText(second) +
                                    QStringLiteral("\nexpected ") + listText(first));
    FUZZ_CHECK(CookieFile::render(second) == written, FuzzCheck::shown(written));
    return 0;
}
