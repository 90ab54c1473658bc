// The cut of the product list, on the decoded text and on the UTF-8 bytes,
// against the regular expression that states its rule: first match, a lazy
// run that no line feed ends, then "}}". And the answer read where its list
// lies, against the cut read on its own.
#include "catalogue/categorylistdetail.h"
#include "fuzzcheck.h"
#include "tests/support/decoding.h"
#include "tests/support/productsdiff.h"

#include <QRegularExpression>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QRegularExpression rule(QStringLiteral("\"productBriefInfoDTOList\":(.*?)}}"));
    const QByteArray body(reinterpret_cast<const char *>(data), int(size));
    const QString text = QString::fromUtf8(body.constData(), body.size());
    const QRegularExpressionMatch match = rule.match(text);
    FUZZ_CHECK(rule.isValid(), rule.errorString());

    const QStringView cut = CategoryList::cutProductList(QStringView(text));
    FUZZ_CHECK(cut.isNull() == !match.hasMatch(), FuzzCheck::shown(body));
    if (match.hasMatch()) {
        FUZZ_CHECK(cut.utf16() - QStringView(text).utf16() == match.capturedStart(1) &&
                       cut.size() == match.capturedLength(1),
                   FuzzCheck::shown(body));
    }

    // The byte cut, in terms of the decoded body: where it starts and what it holds.
    const CategoryList::ByteRun run = CategoryList::cutProductList(body);
    FUZZ_CHECK(run.isNull() == !match.hasMatch(), FuzzCheck::shown(body));
    if (match.hasMatch()) {
        const int at = int(run.data - body.constData());
        FUZZ_CHECK(QString::fromUtf8(body.constData(), at).size() == match.capturedStart(1),
                   FuzzCheck::shown(body));
        FUZZ_CHECK(Decoding::inAnswer(QByteArray(run.data, int(run.size))) == match.captured(1),
                   FuzzCheck::shown(body));
    }

    const QLatin1String prefix("https:");
    const CategoryList::AnswerRead cutThenRead =
        run.isNull() ? ProductsDiff::asAnswerRead(std::nullopt)
                     : ProductsDiff::asAnswerRead(
                           CategoryList::readUtf8Products(run.data, run.size, prefix));
    const QString differs = ProductsDiff::differences(
        CategoryList::readAnswer(body, QByteArray(), prefix), cutThenRead);
    FUZZ_CHECK(differs.isEmpty(), differs + QStringLiteral("\non ") + FuzzCheck::shown(body));
    return 0;
}
