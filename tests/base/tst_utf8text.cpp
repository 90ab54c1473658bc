/*
 * Checks the lenient decoder, which replaces bad bytes instead of refusing them, on pieces cut out
 * of a longer answer. The rule is that a piece must decode to the same characters it has when the
 * whole answer is decoded at once. Fixed rows try one piece each, and a random test cuts whole
 * texts at their ASCII characters, decodes the pieces one by one and joins them again.
 */
#include "base/utf8.h"
#include "tests/support/decoding.h"

#include <QRandomGenerator>
#include <QtTest>

// Decoding pieces of a UTF-8 answer as the whole answer decodes them.
class TestUtf8Text : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decodesAsInTheAnswer_data();
    void decodesAsInTheAnswer();
    void piecesJoinToTheWholeText();
};

void TestUtf8Text::decodesAsInTheAnswer_data()
{
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("ASCII") << QByteArray("//img.example/a.jpg");
    QTest::newRow("Chinese") << QByteArray("\xE7\x94\xB5\xE9\xA5\xAD\xE7\x85\xB2 4L");
    QTest::newRow("two-byte") << QByteArray("caf\xC3\xA9 \xC2\x80 \xDF\xBF");
    QTest::newRow("four-byte") << QByteArray("\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF");
    QTest::newRow("noncharacters") << QByteArray("\xEF\xBF\xBE\xEF\xB7\x90");
    // Inside an answer a mark at the head of a piece is an ordinary character; a decoder that took
    // the piece for the start of a text would drop the first one.
    QTest::newRow("byte order marks first") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"
                                                          "a");
    QTest::newRow("byte order mark inside") << QByteArray("a\xEF\xBB\xBF");
    QTest::newRow("byte order mark, then bad bytes") << QByteArray("\xEF\xBB\xBF\xFF");
    // The two bytes lack the third that their lead asks for, and the end of the piece must not
    // make the decoder read on.
    QTest::newRow("cut short") << QByteArray("\xE7\x94");
    QTest::newRow("cut short four-byte") << QByteArray("a\xF0\x9F\x98");
    QTest::newRow("lone continuation") << QByteArray("\x80"
                                                     "a\xBF");
    // One kind of bad byte per row: any of them sends the whole piece to Qt's decoder.
    QTest::newRow("overlong two-byte") << QByteArray("a\xC0\x80"
                                                     "b");
    QTest::newRow("overlong two-byte, highest") << QByteArray("\xC1\xBF");
    QTest::newRow("overlong three-byte") << QByteArray("\xE0\x80\x80");
    QTest::newRow("overlong four-byte") << QByteArray("\xF0\x80\x80\x80");
    QTest::newRow("high surrogate") << QByteArray("\xED\xA0\x80");
    QTest::newRow("low surrogate") << QByteArray("\xED\xBF\xBF");
    QTest::newRow("past U+10FFFF") << QByteArray("\xF4\x90\x80\x80");
    QTest::newRow("lead F5") << QByteArray("\xF5\x80\x80\x80");
    QTest::newRow("FE and FF") << QByteArray("\xFE\xFF");
    QTest::newRow("five-byte lead") << QByteArray("\xF8\x88\x80\x80\x80");
    QTest::newRow("lead then ASCII") << QByteArray("\xE7"
                                                   "a\xC3"
                                                   "b");
    QTest::newRow("long valid") << QByteArray(300, 'a') + QByteArray("\xE7\x94\xB5").repeated(100);
    // The bad byte comes after 400 good ones, so a decoder that has already written that much text
    // must still end with the right result.
    QTest::newRow("long with a bad byte at the end") << QByteArray(400, 'a') + QByteArray("\xFF");
}

void TestUtf8Text::decodesAsInTheAnswer()
{
    QFETCH(QByteArray, bytes);

    QCOMPARE(Utf8::decodeLenient(bytes.constData(), bytes.size()), Decoding::inAnswer(bytes));
}

void TestUtf8Text::piecesJoinToTheWholeText()
{
    // The reader decodes strings one by one; together with the ASCII between
    // them they must make the text of the whole answer.
    const QList<QByteArray> pieces = {"\"",
                                      ",",
                                      "a",
                                      "\xE7\x94\xB5",
                                      "\xE7\x94",
                                      "\x80",
                                      "\xC3\xA9",
                                      "\xC3",
                                      "\xF0\x9F\x98\x80",
                                      "\xF0\x9F",
                                      "\xEF\xBB\xBF",
                                      "\xED\xA0\x80",
                                      "\xFF",
                                      "\xC0\x80"};
    // A fixed seed makes a failing round repeatable.
    QRandomGenerator random(20240604);
    for (int round = 0; round < 5000; ++round) {
        QByteArray whole;
        for (int i = random.bounded(1, 16); i > 0; --i)
            whole += pieces.at(random.bounded(pieces.size()));
        QString joined;
        qsizetype start = 0;
        // The loop goes one past the last byte so that a piece reaching the end is decoded too.
        for (qsizetype i = 0; i <= whole.size(); ++i) {
            // Only ASCII bytes end a piece. They are never part of a longer sequence, so cutting
            // there cannot change how the bytes on either side are read or replaced.
            if (i < whole.size() && static_cast<unsigned char>(whole.at(i)) >= 0x80)
                continue;
            // For E7 94 'a' the piece 0 to 2 is decoded at i = 2, then the 'a' is added and start
            // becomes 3; at i = 3 the last piece is empty and adds nothing.
            joined += Utf8::decodeLenient(whole.constData() + start, i - start);
            if (i < whole.size())
                joined += QLatin1Char(whole.at(i));
            start = i + 1;
        }
        // The bytes are reported percent-encoded, since many of them are not valid text and could
        // not be told apart in a message.
        if (joined != Decoding::inAnswer(whole))
            QFAIL(qPrintable(QStringLiteral("differs on: ") +
                             QString::fromLatin1(whole.toPercentEncoding())));
    }
}

QTEST_GUILESS_MAIN(TestUtf8Text)
#include "tst_utf8text.moc"
