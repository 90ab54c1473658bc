/*
 * Turns cookie records into a bracketed list of quoted name and value pairs and back, saves and
 * loads that text, and builds a request header from the loaded map. Writing and reading mirror
 * each other: what appendCodePoint escapes, Reader::readEscape must undo, so a change to one needs
 * the other. parse checks the whole content for valid UTF-8 before Reader walks it byte by byte,
 * and Reader gives up at the first error. Repeated names stay separate records in a list and meet
 * only when read fills the map.
 */
#include "login/cookiefile.h"

#include "base/localfile.h"
#include "base/messages.h"
#include "base/utf8.h"
#include "login/messages.h"

#include <QFileInfo>

namespace CookieFile {

namespace {

void appendHex(QByteArray &out, char letter, uint value, int width)
{
    out += '\\';
    out += letter;
    for (int shift = 4 * (width - 1); shift >= 0; shift -= 4)
        out += Utf8::hexDigit(value >> shift);
}

// Unassigned code points depend on Qt's Unicode tables, so another Qt may escape a character that
// this one writes raw; both forms read back the same. Of the separators only the plain space is
// printable: U+00A0 becomes an \x escape.
bool isPrintable(uint cp)
{
    switch (QChar::category(cp)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return cp == 0x20;
    default:
        return true;
    }
}

void appendCodePoint(QByteArray &out, uint cp, char quote)
{
    switch (cp) {
    case '\\':
        out += "\\\\";
        return;
    case '\t':
        out += "\\t";
        return;
    case '\n':
        out += "\\n";
        return;
    case '\r':
        out += "\\r";
        return;
    default:
        break;
    }
    if (cp == uint(quote)) { // only reached when the text holds both kinds of quote
        out += '\\';
        out += quote;
    } else if (cp < 0x20 || cp == 0x7f) {
        appendHex(out, 'x', cp, 2);
    } else if (cp < 0x7f || isPrintable(cp)) {
        Utf8::append(out, cp);
    } else if (cp <= 0xff) {
        appendHex(out, 'x', cp, 2);
    } else if (cp <= 0xffff) {
        appendHex(out, 'u', cp, 4);
    } else {
        appendHex(out, 'U', cp, 8);
    }
}

void appendQuoted(QByteArray &out, const QString &text)
{
    const bool apostrophe = text.contains(QLatin1Char('\''));
    const bool doubleQuote = text.contains(QLatin1Char('"'));
    // Double quotes are used only where they save escaping: it's becomes "it's", while a text with
    // both kinds stays in single quotes and has its apostrophes escaped.
    const char quote = apostrophe && !doubleQuote ? '"' : '\'';

    out += quote;
    // Walk code points; a surrogate without its partner stands for itself.
    for (int i = 0; i < text.size(); ++i) {
        uint cp = text.at(i).unicode();
        if (QChar::isHighSurrogate(cp) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            // The low half is already in cp; without this step it would be written a second time
            // as a lone surrogate.
            ++i;
        }
        appendCodePoint(out, cp, quote);
    }
    out += quote;
}

// Recursive descent over the bytes of an already validated UTF-8 text. Every
// token is ASCII, so bytes from 0x80 up only occur inside strings.
class Reader
{
public:
    explicit Reader(const QByteArray &content)
        : m_data(content)
    {
    }

    // On failure the records read so far remain in the list, so the caller must go by the return
    // value.
    bool readList(CookieList *list)
    {
        skipSpace();
        if (!expect('['))
            return false;
        skipSpace();
        if (peek() == ']') {
            ++m_pos;
        } else {
            for (;;) {
                CookieRecord record;
                // The record is appended only after it was read, so size plus one is its number
                // counted from 1.
                if (!readRecord(list->size() + 1, &record))
                    return false;
                list->append(record);
                skipSpace();
                if (peek() == ']') {
                    ++m_pos;
                    break;
                }
                // A comma must be followed by another record: in "[{...},]" the bracket after it
                // fails as readRecord expects a brace.
                if (!expect(','))
                    return false;
                skipSpace();
            }
        }
        skipSpace();
        if (m_pos < m_data.size())
            return fail(LoginMessages::extraContent(m_pos + 1));
        return true;
    }

    const QString &error() const { return m_error; }

private:
    enum class Kind
    {
        String,
        Other
    };

    bool atEnd() const { return m_pos >= m_data.size(); }
    // The '\0' at the end matches no token, which spares callers a bounds check. A NUL byte in the
    // content looks the same here, so failHere asks atEnd to tell them apart.
    char peek() const { return atEnd() ? '\0' : m_data[m_pos]; }

    void skipSpace()
    {
        while (!atEnd()) {
            const char c = m_data[m_pos];
            if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
                return;
            ++m_pos;
        }
    }

    bool fail(const QString &reason)
    {
        m_error = reason;
        return false;
    }

    // At the end of the content the message says so and what is dropped, which is why callers that
    // can fail only there pass an empty text. Positions count from 1.
    bool failHere(const QString &what)
    {
        if (atEnd())
            return fail(LoginMessages::endedEarly(m_pos + 1));
        return fail(LoginMessages::atByte(m_pos + 1, what));
    }

    bool expect(char c)
    {
        if (peek() != c)
            return failHere(LoginMessages::expectedChar(c));
        ++m_pos;
        return true;
    }

    // Other keys are allowed and dropped, though their values must still be well formed. Kinds are
    // judged after the closing brace, so {'name': 1, 'name': 'a', 'value': 'b'} passes: the later
    // string replaces the number.
    bool readRecord(int number, CookieRecord *record)
    {
        if (!expect('{'))
            return false;
        Kind nameKind = Kind::Other, valueKind = Kind::Other;
        bool hasName = false, hasValue = false;
        skipSpace();
        if (peek() == '}') {
            ++m_pos;
        } else {
            for (;;) {
                QString key;
                if (!readString(&key))
                    return false;
                skipSpace();
                if (!expect(':'))
                    return false;
                skipSpace();
                QString text;
                Kind kind;
                if (!readValue(&text, &kind))
                    return false;
                // A repeated key: the last one counts.
                if (key == QLatin1String("name")) {
                    hasName = true, nameKind = kind, record->name = text;
                } else if (key == QLatin1String("value")) {
                    hasValue = true, valueKind = kind, record->value = text;
                }
                skipSpace();
                if (peek() == '}') {
                    ++m_pos;
                    break;
                }
                if (!expect(','))
                    return false;
                skipSpace();
            }
        }
        // When both keys are absent, as in {}, the message names "name".
        if (!hasName || !hasValue)
            return fail(LoginMessages::recordLacks(number, hasName ? QStringLiteral("value")
                                                                   : QStringLiteral("name")));
        if (nameKind != Kind::String || valueKind != Kind::String)
            return fail(LoginMessages::recordNotString(number, nameKind != Kind::String
                                                                   ? QStringLiteral("name")
                                                                   : QStringLiteral("value")));
        return true;
    }

    // Only a string fills text; numbers and words are checked and stepped over. Nested lists and
    // records are refused, as no branch takes their opening bracket.
    bool readValue(QString *text, Kind *kind)
    {
        const char c = peek();
        if (c == '\'' || c == '"') {
            *kind = Kind::String;
            return readString(text);
        }
        *kind = Kind::Other;
        if (c == '-' || (c >= '0' && c <= '9'))
            return readNumber();
        for (const char *word : {"true", "false", "null"}) {
            const int len = int(qstrlen(word));
            // Near the end mid returns fewer bytes, which simply do not match. What follows the
            // word is left to the caller: in "truex" it stops at the x, where it wants a comma or
            // brace.
            if (m_data.mid(m_pos, len) == word) {
                m_pos += len;
                return true;
            }
        }
        return failHere(LoginMessages::expectedValue());
    }

    bool readDigits()
    {
        const int start = m_pos;
        while (!atEnd() && m_data[m_pos] >= '0' && m_data[m_pos] <= '9')
            ++m_pos;
        return m_pos > start || failHere(LoginMessages::expectedDigit());
    }

    // Takes -12.5e+3 and also leading zeros as in 007, but each part needs a digit, so "-", "1."
    // and "1e" fail in readDigits.
    bool readNumber()
    {
        if (peek() == '-')
            ++m_pos;
        if (!readDigits())
            return false;
        if (peek() == '.') {
            ++m_pos;
            if (!readDigits())
                return false;
        }
        if (peek() == 'e' || peek() == 'E') {
            ++m_pos;
            if (peek() == '+' || peek() == '-')
                ++m_pos;
            if (!readDigits())
                return false;
        }
        return true;
    }

    // Moves on only past a good digit, so an error points at the bad one. Eight digits just fill
    // the 32 bits of value.
    bool readHex(int width, uint *value)
    {
        *value = 0;
        for (int k = 0; k < width; ++k, ++m_pos) {
            const int digit = Utf8::hexValue(peek());
            if (digit < 0)
                return failHere(LoginMessages::expectedHexDigit());
            *value = (*value << 4) | uint(digit);
        }
        return true;
    }

    // Appends one escaped code point. Surrogates are kept as lone units, since the
    // writer escapes a lone surrogate that way; two escapes that would fuse into a
    // pair are refused, as they would read back as a different character.
    bool appendEscaped(QString *text, uint cp, int escapeStart)
    {
        // Eight digits can spell values up to 0xffffffff, so this must come before the split into
        // surrogates.
        if (cp > 0x10ffff)
            return fail(LoginMessages::escapeBeyondUnicode(escapeStart + 1));
        if (QChar::isLowSurrogate(cp) && !text->isEmpty() &&
            text->at(text->size() - 1).isHighSurrogate())
            return fail(LoginMessages::escapesFormPair(escapeStart + 1));
        if (QChar::requiresSurrogates(cp)) {
            text->append(QChar(QChar::highSurrogate(cp)));
            text->append(QChar(QChar::lowSurrogate(cp)));
        } else {
            text->append(QChar(ushort(cp)));
        }
        return true;
    }

    bool readEscape(QString *text)
    {
        // The caller has already stepped past the backslash, so this is its position, and errors
        // in the escape as a whole point there.
        const int escapeStart = m_pos - 1;
        if (atEnd())
            return failHere(QString());
        const char c = m_data[m_pos++];
        uint cp;
        switch (c) {
        case '\\':
        case '\'':
        case '"':
            text->append(QLatin1Char(c));
            return true;
        case 't':
            text->append(QLatin1Char('\t'));
            return true;
        case 'n':
            text->append(QLatin1Char('\n'));
            return true;
        case 'r':
            text->append(QLatin1Char('\r'));
            return true;
        case 'x':
            // The two digits name a code point, not a byte of UTF-8: \xe9 is the single character
            // U+00E9.
            return readHex(2, &cp) && appendEscaped(text, cp, escapeStart);
        case 'u':
            return readHex(4, &cp) && appendEscaped(text, cp, escapeStart);
        case 'U':
            return readHex(8, &cp) && appendEscaped(text, cp, escapeStart);
        default:
            return fail(LoginMessages::unknownEscape(escapeStart + 1));
        }
    }

    // Text between escapes is decoded in whole runs: a\tb gives the run a, a tab, then the run b.
    // The other kind of quote and raw line breaks are plain text here.
    bool readString(QString *text)
    {
        const char quote = peek();
        if (quote != '\'' && quote != '"')
            return failHere(LoginMessages::expectedString());
        ++m_pos;
        text->clear();
        int runStart = m_pos;
        for (;;) {
            if (atEnd())
                return failHere(QString());
            const char c = m_data[m_pos];
            if (c != quote && c != '\\') {
                ++m_pos;
                continue;
            }
            // Whole sequences of valid UTF-8, as the content is checked first.
            if (const Expected<QString, qsizetype> run =
                    Utf8::decode(m_data.constData() + runStart, m_pos - runStart))
                text->append(*run);
            ++m_pos;
            if (c == quote)
                return true;
            if (!readEscape(text))
                return false;
            // The next run starts behind the escape, or its bytes would be decoded again as text.
            runStart = m_pos;
        }
    }

    // A reference, not a copy: the content must outlive the reader.
    const QByteArray &m_data;
    int m_pos = 0;
    QString m_error;
};

} // namespace

// An empty list gives [], which readList accepts.
QByteArray render(const CookieList &list)
{
    QByteArray out;
    out += '[';
    for (int i = 0; i < list.size(); ++i) {
        if (i > 0)
            out += ", ";
        out += "{'name': ";
        appendQuoted(out, list.at(i).name);
        out += ", 'value': ";
        appendQuoted(out, list.at(i).value);
        out += '}';
    }
    out += ']';
    return out;
}

// Empty content is refused too, as the opening bracket is missing.
Expected<CookieList> parse(const QByteArray &content)
{
    const qsizetype bad = Utf8::firstInvalid(content.constData(), content.size());
    if (bad >= 0)
        return failed(FileText::notUtf8At(int(bad) + 1));
    Reader reader(content);
    CookieList list;
    if (!reader.readList(&list))
        return failed(reader.error());
    return list;
}

Expected<void> write(const QString &path, const CookieList &list)
{
    // The file holds a sign-in: owner only, also when an older copy had wider rights.
    // What is saved must read back: a file beyond the reader's limit would
    // lose the sign-in at the next read, so the old one is kept instead.
    const QString shown = QFileInfo(path).fileName();
    const QByteArray content = render(list);
    // A size equal to the limit is still written.
    if (content.size() > LocalFile::cookieLimit)
        return failed(LoginMessages::cannotWrite(
            shown, FileText::tooLargeToRead(LocalFile::cookieLimit / 1024)));
    const Expected<void> saved = LocalFile::replace(path, content, 0600);
    if (!saved)
        return failed(LoginMessages::cannotWrite(shown, saved.reason()));
    return {};
}

Loaded<CookieMap> read(const QString &path)
{
    const QString shown = QFileInfo(path).fileName();
    const Expected<QByteArray, LocalFile::ReadFailure> file =
        LocalFile::readRegular(path, LocalFile::cookieLimit);
    if (!file)
        return {{}, file.reason().text};

    const Expected<CookieList> list = parse(*file);
    if (!list)
        return {{}, LoginMessages::badFormat(shown, list.reason())};
    CookieMap map;
    // Records go in by file order, so CookieMap::insert decides what a repeated name leaves.
    for (const CookieRecord &record : *list)
        map.insert(record.name, record.value);
    return {map, {}};
}

// A failed read is not taken as proof that there are no cookies: if the file is present, the
// answer is still yes. Only a complete read without cookies gives a plain no.
bool mayHoldCookies(const QString &path)
{
    const Loaded<CookieMap> saved = read(path);
    if (!saved.value.isEmpty())
        return true;
    if (saved.complete())
        return false;
    return LocalFile::isPresent(path);
}

// A cookie is left out whole when either its name or its value does not fit. Names are added to
// leftOut, which may be null and is not cleared first.
QByteArray requestHeader(const CookieMap &cookies, QStringList *leftOut)
{
    QByteArray header;
    for (const CookieMap::Entry &entry : cookies.entries()) {
        // Whatever the file holds, it must not add a header line to the request.
        if (!Utf8::fitsHeader(entry.name) || !Utf8::fitsHeader(entry.value)) {
            if (leftOut)
                leftOut->append(entry.name);
            continue;
        }
        // Tested on the header, not on an index, so a left out first cookie causes no leading
        // separator. Even an empty name and value add a '=', so the test holds after any cookie.
        if (!header.isEmpty())
            header += "; ";
        header += entry.name.toLatin1();
        header += '=';
        header += entry.value.toLatin1();
    }
    return header;
}

QString leftOutNotice(const QStringList &names)
{
    QStringList shown;
    for (const QString &name : names) {
        QByteArray quoted;
        // Quoted as in the file, so a line break in a name shows as \n and cannot break up the
        // notice.
        appendQuoted(quoted, name);
        shown.append(QString::fromUtf8(quoted));
    }
    return LoginMessages::cookiesLeftOut(shown);
}

} // namespace CookieFile
