// The INI reader: a document it reads is written (with either line end) in a
// form that reads back as the same document, and a refusal says why.
#include "base/inidocument.h"
#include "fuzzcheck.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char *>(data), int(size));
    QString error;
    const std::optional<IniDocument> document = IniDocument::fromUtf8(content, &error);
    if (!document) {
        FUZZ_CHECK(!error.isEmpty(), QStringLiteral("refused without a reason"));
        return 0;
    }
    FUZZ_CHECK(error.isEmpty(), error);

    for (const QByteArray &eol : {QByteArray("\n"), QByteArray("\r\n")}) {
        const QByteArray written = document->toUtf8(eol);
        const std::optional<IniDocument> again = IniDocument::fromUtf8(written, &error);
        FUZZ_CHECK(again.has_value(), QStringLiteral("written form refused (%1): ").arg(error) +
                                          FuzzCheck::shown(written));
        FUZZ_CHECK(*again == *document, QStringLiteral("read back differently: ") +
                                            FuzzCheck::shown(written) + QStringLiteral("\nfrom ") +
                                            FuzzCheck::shown(content));
        FUZZ_CHECK(again->toUtf8(eol) == written, FuzzCheck::shown(written));
    }
    return 0;
}
