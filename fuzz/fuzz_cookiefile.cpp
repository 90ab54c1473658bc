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
    const Expected<CookieList> read = CookieFile::parse(content);
    FUZZ_CHECK(read.ok(), read.reason() + FuzzCheck::shown(content));
    const CookieList &list = *read;
    FUZZ_CHECK(list.size() == 1 && list.at(0).name == text,
               QStringLiteral("read ") + listText(list) + QStringLiteral("\nexpected ") +
                   FuzzCheck::shown(text));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char *>(data), int(size));
    checkRawName(content);
    const Expected<CookieList> read = CookieFile::parse(content);
    if (!read) {
        FUZZ_CHECK(!read.reason().isEmpty(), QStringLiteral("refused without a reason"));
        return 0;
    }
    const CookieList &first = *read;

    const QByteArray written = CookieFile::render(first);
    const Expected<CookieList> again = CookieFile::parse(written);
    FUZZ_CHECK(again.ok(), QStringLiteral("written form refused: ") + again.reason() +
                               QLatin1Char('\n') + FuzzCheck::shown(written));
    const CookieList &second = *again;
    FUZZ_CHECK(second == first, QStringLiteral("read back ") + listText(second) +
                                    QStringLiteral("\nexpected ") + listText(first));
    FUZZ_CHECK(CookieFile::render(second) == written, FuzzCheck::shown(written));
    return 0;
}
