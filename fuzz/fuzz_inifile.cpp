// The INI reader: a document it reads is written (with either line end) in a
// form that reads back as the same document, and a refusal says why.
#include "base/inidocument.h"
#include "fuzzcheck.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char *>(data), int(size));
    const Expected<IniDocument> document = IniDocument::fromUtf8(content);
    if (!document) {
        FUZZ_CHECK(!document.reason().isEmpty(), QStringLiteral("refused without a reason"));
        return 0;
    }

    for (const QByteArray &eol : {QByteArray("\n"), QByteArray("\r\n")}) {
        const QByteArray written = document->toUtf8(eol);
        const Expected<IniDocument> again = IniDocument::fromUtf8(written);
        FUZZ_CHECK(again.ok(), QStringLiteral("written form refused (%1): ").arg(again.reason()) +
                                   FuzzCheck::shown(written));
        FUZZ_CHECK(*again == *document, QStringLiteral("read back differently: ") +
                                            FuzzCheck::shown(written) + QStringLiteral("\nfrom ") +
                                            FuzzCheck::shown(content));
        FUZZ_CHECK(again->toUtf8(eol) == written, FuzzCheck::shown(written));
    }
    return 0;
}
