// cookie.txt: whatever parse accepts, render writes in a form that reads back
// as the same records, and writing that again gives the same bytes.
#include "fuzzcheck.h"
#include "login/cookiefile.h"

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char *>(data), int(size));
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
