#include "settings/configfile.h"

#include "base/inidocument.h"
#include "base/localfile.h"
#include "settings/messages.h"

#include <QStringList>

#include <limits>
#include <optional>

namespace {

const QString sectionKeep = QStringLiteral("保留");
const QString sectionExclude = QStringLiteral("排除");
const QString sectionSort = QStringLiteral("排序");
const QString sectionCategory = QStringLiteral("分类");
const QString keyKeywords = QStringLiteral("关键词");
const QString keySwitch = QStringLiteral("开关");
const QString keyWay = QStringLiteral("方式");
const QString keyChoice = QStringLiteral("选择");

const QChar percent = QLatin1Char('%');
const QChar comma = QLatin1Char(',');
const QChar lineBreak = QLatin1Char('\n');

// One keyword per line in the box, one line in the file: line breaks become
// commas, and '%' is doubled so that a "%%" typed by the user survives.
QString encodeKeywords(const QString &text)
{
    QString value = text;
    value.replace(QLatin1String("\r\n"), QString(comma));
    value.replace(QLatin1Char('\r'), comma);
    value.replace(lineBreak, comma);
    value.replace(percent, QStringLiteral("%%"));
    return value;
}

// "%%" reads as one '%', a lone '%' as itself; every comma starts a new line.
QString decodeKeywords(const QString &value)
{
    QString text;
    text.reserve(value.size());
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == percent && i + 1 < value.size() && value.at(i + 1) == percent) {
            text += percent;
            ++i;
        } else if (c == comma) {
            text += lineBreak;
        } else {
            text += c;
        }
    }
    return text;
}

// An optional sign and ASCII digits, nothing else. The value beyond int's
// range is clamped: callers only tell zero, the sign and small numbers apart.
std::optional<int> parseWholeNumber(const QString &text)
{
    int i = 0;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    constexpr qint64 limit = qint64(std::numeric_limits<int>::max()) + 1;
    qint64 magnitude = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        magnitude = qMin(limit, magnitude * 10 + (c.unicode() - '0'));
    }
    const qint64 number = negative ? -magnitude : magnitude;
    return int(qBound(qint64(std::numeric_limits<int>::min()), number,
                      qint64(std::numeric_limits<int>::max())));
}

bool isCheckState(int n)
{
    return n >= 0 && n <= 2;
}

// "[a, b, c, d, ...]": at least one whole number per category, blanks around
// any of them; those of the categories must be check states.
std::optional<Categories::States> parseCategories(const QString &value)
{
    if (!value.startsWith(QLatin1Char('[')) || !value.endsWith(QLatin1Char(']')))
        return std::nullopt;
    const QStringList items = value.mid(1, value.size() - 2).split(comma);
    if (items.size() < Categories::count)
        return std::nullopt;
    Categories::States states{};
    for (int i = 0; i < items.size(); ++i) {
        const std::optional<int> n = parseWholeNumber(items.at(i).trimmed());
        if (!n)
            return std::nullopt;
        if (i < Categories::count) {
            if (!isCheckState(*n))
                return std::nullopt;
            states[std::size_t(i)] = *n;
        }
    }
    return states;
}

QString renderCategories(const Categories::States &states)
{
    QStringList items;
    for (int state : states)
        items.append(QString::number(state));
    return QLatin1Char('[') + items.join(QLatin1String(", ")) + QLatin1Char(']');
}

} // namespace

// Written at most four bytes for each character (a character beyond the BMP;
// '%' two), so both boxes at their limit fit in what is read.
static_assert(2 * 4 * ConfigFile::keywordBoxLimit + 1024 <= LocalFile::configLimit,
              "config.ini as written must stay readable");

namespace ConfigFile {

int characterCount(QStringView text)
{
    int count = text.size();
    for (int i = 1; i < text.size(); ++i) {
        if (text.at(i).isLowSurrogate() && text.at(i - 1).isHighSurrogate())
            --count;
    }
    return count;
}

bool fitKeywords(QString *text, DroppedKeywords *dropped)
{
    DroppedKeywords count;
    // A text of fewer UTF-16 units has fewer characters: no keyword too long,
    // and it fits the box.
    if (text->size() > keywordLimit) {
        const QString &in = *text;
        QString out;
        out.reserve(in.size());
        int outCharacters = 0;
        bool anyKept = false;  // out holds a line, maybe an empty one
        bool lineKept = false; // the line read holds a kept keyword
        int start = 0;
        for (int i = 0; i <= in.size(); ++i) {
            if (i < in.size() && in.at(i) != comma && in.at(i) != lineBreak)
                continue;
            // A line whose every keyword goes goes with them.
            const QStringView keyword = QStringView(in).mid(start, i - start);
            const int length = characterCount(keyword);
            if (length > keywordLimit) {
                ++count.tooLong;
            } else if (count.pastBox > 0 ||
                       outCharacters + (anyKept ? 1 : 0) + length > keywordBoxLimit) {
                ++count.pastBox;
            } else {
                if (anyKept) {
                    out += lineKept ? comma : lineBreak;
                    ++outCharacters;
                }
                out.append(keyword.data(), int(keyword.size()));
                outCharacters += length;
                anyKept = true;
                lineKept = true;
            }
            if (i < in.size() && in.at(i) == lineBreak)
                lineKept = false;
            start = i + 1;
        }
        if (count.tooLong > 0 || count.pastBox > 0)
            *text = out;
    }
    if (dropped)
        *dropped = count;
    return count.tooLong > 0 || count.pastBox > 0;
}

QByteArray render(const FormSettings &settings, const QByteArray &eol)
{
    IniDocument document;
    document.setValue(sectionKeep, keyKeywords, encodeKeywords(settings.includeKeywords));
    document.setValue(sectionKeep, keySwitch, QString::number(settings.includeSwitch));
    document.setValue(sectionExclude, keyKeywords, encodeKeywords(settings.excludeKeywords));
    document.setValue(sectionExclude, keySwitch, QString::number(settings.excludeSwitch));
    document.setValue(sectionSort, keyWay, QString::number(settings.sortId));
    document.setValue(sectionCategory, keyChoice, renderCategories(settings.categories));
    return document.toUtf8(eol);
}

Loaded<FormSettings> parse(const QByteArray &content)
{
    FormSettings settings;
    const Expected<IniDocument> document = IniDocument::fromUtf8(content);
    if (!document)
        return {settings, document.reason()};

    // An empty file holds nothing to lose, like a missing one.
    if (content.trimmed().isEmpty())
        return {settings, {}};

    QString problem;
    // Each value on its own: one that is missing or malformed keeps the
    // form's initial state and leaves the others alone.
    auto read = [&document, &problem](const QString &section, const QString &key, auto convert,
                                      auto &target) {
        const std::optional<QString> value = document->value(section, key);
        const auto converted = value ? convert(*value) : std::nullopt;
        if (converted)
            target = *converted;
        else if (problem.isEmpty())
            problem = value ? SettingsMessages::valueInvalid(section, key)
                            : SettingsMessages::valueMissing(section, key);
    };
    auto readKeywords = [&document, &problem](const QString &section, QString &target) {
        const std::optional<QString> value = document->value(section, keyKeywords);
        QString why;
        if (!value) {
            why = SettingsMessages::valueMissing(section, keyKeywords);
        } else {
            // A keyword too long costs only itself, never the others.
            target = decodeKeywords(*value);
            if (fitKeywords(&target))
                why = SettingsMessages::keywordsTooLong(section, keywordLimit, keywordBoxLimit);
        }
        if (problem.isEmpty())
            problem = why;
    };
    auto sortId = [](const QString &value) -> std::optional<int> {
        const std::optional<int> id = parseWholeNumber(value);
        if (id && (*id == -2 || *id == -3))
            return id;
        return std::nullopt;
    };

    readKeywords(sectionKeep, settings.includeKeywords);
    read(sectionKeep, keySwitch, parseWholeNumber, settings.includeSwitch);
    readKeywords(sectionExclude, settings.excludeKeywords);
    read(sectionExclude, keySwitch, parseWholeNumber, settings.excludeSwitch);
    read(sectionSort, keyWay, sortId, settings.sortId);
    read(sectionCategory, keyChoice, parseCategories, settings.categories);
    return {settings, problem};
}

} // namespace ConfigFile
