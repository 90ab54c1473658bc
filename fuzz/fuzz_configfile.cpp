// config.ini: the six values written and read back. Two kinds of input, told
// apart by the first byte: a file, whose values are read within the keyword
// boxes' limits, written and must read back as read; or six values of the form's
// range, the keywords fitted to the boxes' limits as the window fits them (now
// and then far past them), which must read back as the form gives them (line
// breaks and commas split keywords, outer blanks go). Fitting keeps or drops
// whole keywords, never a part of one. Whatever is written stays within what
// is read of the file.
#include "base/localfile.h"
#include "fuzzcheck.h"
#include "settings/configfile.h"
#include "tests/support/formsettingstext.h"

#include <QSet>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>

namespace {

// What the keyword box shows after its text was written and read.
QString readBack(const QString &keywords)
{
    QString value = keywords;
    value.replace(QLatin1String("\r\n"), QLatin1String(","));
    value.replace(QLatin1Char('\r'), QLatin1Char(','));
    value.replace(QLatin1Char('\n'), QLatin1Char(','));
    value = value.trimmed();
    value.replace(QLatin1Char(','), QLatin1Char('\n'));
    return value;
}

void checkReadsBack(const FormSettings &written, const FormSettings &expected)
{
    for (const QByteArray &eol : {QByteArray("\n"), QByteArray("\r\n")}) {
        const QByteArray file = ConfigFile::render(written, eol);
        FUZZ_CHECK(file.size() <= LocalFile::configLimit,
                   QStringLiteral("%1 bytes written").arg(file.size()));
        const Loaded<FormSettings> loaded = ConfigFile::parse(file);
        FUZZ_CHECK(loaded.complete(), loaded.problems + QLatin1Char(' ') + FuzzCheck::shown(file));
        const FormSettings &read = loaded.value;
        FUZZ_CHECK(read == expected, QStringLiteral("read back ") + FormSettingsText::line(read) +
                                         QStringLiteral("\nexpected ") +
                                         FormSettingsText::line(expected) +
                                         QStringLiteral("\nfile ") + FuzzCheck::shown(file));
    }
}

bool withinLimits(QString text)
{
    return !ConfigFile::fitKeywords(&text);
}

// The keywords of a box's text, as the file reads them back one by one; an
// empty one stands for nothing typed.
QSet<QString> keywordSet(const QString &text)
{
    QSet<QString> set;
    for (const QString &line : text.split(QLatin1Char('\n')))
        for (const QString &keyword : line.split(QLatin1Char(','), Qt::SkipEmptyParts))
            set.insert(keyword);
    return set;
}

QString keywords(FuzzedDataProvider &input)
{
    const std::string bytes = input.ConsumeRandomLengthString(256);
    const QString piece = QString::fromUtf8(bytes.data(), int(bytes.size()));
    // Now and then the piece pasted over and over, up to twice what a box holds.
    const int most = 2 * ConfigFile::keywordBoxLimit / qMax(1, piece.size()) + 1;
    const QString typed =
        input.ConsumeBool() ? piece : piece.repeated(input.ConsumeIntegralInRange(1, most));
    QString text = typed;
    ConfigFile::fitKeywords(&text);
    if (text != typed) {
        const QSet<QString> kept = keywordSet(text);
        FUZZ_CHECK(keywordSet(typed).contains(kept),
                   QStringLiteral("a keyword cut from ") + FuzzCheck::shown(typed));
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    if (data[0] & 1) {
        const QByteArray content(reinterpret_cast<const char *>(data + 1), int(size - 1));
        const FormSettings read = ConfigFile::parse(content).value;
        FUZZ_CHECK(withinLimits(read.includeKeywords) && withinLimits(read.excludeKeywords),
                   QStringLiteral("keywords past the limits read from ") +
                       FuzzCheck::shown(content));
        checkReadsBack(read, read);
        return 0;
    }

    FuzzedDataProvider input(data + 1, size - 1);
    FormSettings settings;
    settings.includeSwitch = input.ConsumeIntegral<int>();
    settings.excludeSwitch = input.ConsumeIntegral<int>();
    settings.sortId = input.ConsumeBool() ? -2 : -3;
    for (int &state : settings.categories)
        state = input.ConsumeIntegralInRange(0, 2);
    settings.includeKeywords = keywords(input);
    settings.excludeKeywords = keywords(input);

    FormSettings expected = settings;
    expected.includeKeywords = readBack(settings.includeKeywords);
    expected.excludeKeywords = readBack(settings.excludeKeywords);
    checkReadsBack(settings, expected);
    return 0;
}
