#pragma once

#include "catalogue/price.h"

#include <QMetaType>
#include <QString>
#include <QVector>

// One trial product, in the table's column order. Its five texts lie one after
// another in a block that the rows of one read share: a row costs no block of
// its own, and copying one touches a single reference count. Rows are values:
// made whole, never changed.
class ProductRow
{
public:
    enum Column
    {
        Name = 0,
        PriceColumn = 1,
        Copies = 2,
        SellPoint = 3,
        Picture = 4,
        Id = 5
    };
    static constexpr int columnCount = 6;

    ProductRow() = default; // empty texts, price 0
    // A row with a block of its own; picture is the whole address.
    ProductRow(QStringView name, const Price &price, QStringView copies, QStringView sellPoint,
               QStringView picture, QStringView id);

    QStringView name() const { return units(0); }
    const Price &price() const { return m_price; }
    // The display text of column m (0..5).
    QString display(int m) const;

private:
    friend class ProductRowMaker;
    static constexpr int textCount = 5; // every column but the price
    // Flags of a text's end: the text is UTF-8 bytes, decoded when shown, and
    // its last unit holds a single byte.
    static constexpr quint32 rawText = 1u << 31;
    static constexpr quint32 oddBytes = 1u << 30;
    static constexpr quint32 offsetMask = oddBytes - 1;

    quint32 begin(int index) const { return index == 0 ? m_start : m_ends[index - 1] & offsetMask; }
    quint32 end(int index) const { return m_ends[index] & offsetMask; }
    // Text index (0 name .. 4 id) as units; not for a raw text.
    QStringView units(int index) const
    {
        return QStringView(m_texts.constData() + begin(index),
                           qsizetype(end(index) - begin(index)));
    }

    QString m_texts;                // the block; null for a default row
    quint32 m_start = 0;            // where the name starts in it
    quint32 m_ends[textCount] = {}; // where each text ends (with its flags), name to id
    Price m_price;
};

// It holds only a QString and plain values, which may move in memory as bytes: a
// growing QVector of rows then reallocates instead of moving each row.
Q_DECLARE_TYPEINFO(ProductRow, Q_MOVABLE_TYPE);

using ProductRows = QVector<ProductRow>;

// Makes rows whose texts share blocks, as a read makes them: the texts of a row
// are written in column order (name, copies, selling point, picture, id), each
// closed with endText(), and the row with endRow(). A block holds the texts of
// many rows and stays small enough to come from the heap's free lists; a row
// that no longer fits moves to the next one. finish() hands the blocks to the
// rows; until then they must not be used.
class ProductRowMaker
{
public:
    static constexpr qsizetype defaultBlockUnits = 16 * 1024;

    // Rows are appended to rows.
    explicit ProductRowMaker(ProductRows *rows, qsizetype blockUnits = defaultBlockUnits);

    // Room for up to units more units of the current text: write them there,
    // then give the end of what was written to wrote().
    char16_t *room(qsizetype units)
    {
        if (m_capacity - m_used < units)
            nextBlock(units);
        return m_base + m_used;
    }
    void wrote(const char16_t *end) { m_used = end - m_base; }

    void append(QStringView text);
    void append(QLatin1String text);
    void endText()
    {
        Q_ASSERT(m_text < ProductRow::textCount);
        m_ends[m_text++] = quint32(m_used);
    }

    // A text kept as the UTF-8 bytes it came in, decoded when it is shown (not
    // the name, which the filters read): room for its size bytes, to be written
    // there whole before endRawText(size) closes it.
    char *rawRoom(qsizetype size) { return reinterpret_cast<char *>(room((size + 1) / 2)); }
    void endRawText(qsizetype size)
    {
        Q_ASSERT(m_text > 0 && m_text < ProductRow::textCount);
        m_used += (size + 1) / 2;
        m_ends[m_text++] =
            quint32(m_used) | ProductRow::rawText | ((size & 1) != 0 ? ProductRow::oddBytes : 0);
    }
    void endRow(Price price);

    void finish();

private:
    void nextBlock(qsizetype units);
    void handOver();

    ProductRows &m_rows;
    const qsizetype m_blockUnits;
    int m_blockFirst;           // the first row whose texts are in m_block
    QString m_block;            // its size stays 0 until handed over; m_used counts
    char16_t *m_base = nullptr; // its units
    qsizetype m_capacity = 0;
    qsizetype m_used = 0;
    quint32 m_start = 0; // of the row being written
    quint32 m_ends[ProductRow::textCount] = {};
    int m_text = 0;
};

Q_DECLARE_METATYPE(ProductRow)
Q_DECLARE_METATYPE(ProductRows)
