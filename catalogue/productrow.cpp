/*
 * Packs each row's five texts into UTF-16 blocks that rows share, and reads a column back through
 * the offsets and flags in its row. The maker writes through a raw pointer and records where each
 * text ends. Rows receive their block only when a new one is started or at finish().
 */
#include "catalogue/productrow.h"

#include "base/utf8.h"

#include <algorithm>
#include <cstring>

ProductRow::ProductRow(QStringView name, const Price &price, QStringView copies,
                       QStringView sellPoint, QStringView picture, QStringView id)
{
    ProductRows made;
    ProductRowMaker maker(&made, name.size() + copies.size() + sellPoint.size() + picture.size() +
                                     id.size());
    for (QStringView text : {name, copies, sellPoint, picture, id}) {
        maker.append(text);
        maker.endText();
    }
    maker.endRow(price);
    maker.finish();
    *this = std::move(made.first());
}

QString ProductRow::display(int m) const
{
    if (m == PriceColumn)
        return m_price.display();
    if (m < 0 || m >= columnCount)
        return QString();
    // The price has no text, so later columns shift down by one: Copies, column 2, is text 1.
    const int index = m < PriceColumn ? m : m - 1;
    if ((m_ends[index] & rawText) == 0)
        return units(index).toString();
    const auto *bytes = reinterpret_cast<const char *>(m_texts.constData() + begin(index));
    // Two bytes per unit, less the unused byte of an odd size: 5 bytes lie in 3 units, 2 * 3 - 1 =
    // 5.
    const qsizetype size =
        2 * qsizetype(end(index) - begin(index)) - ((m_ends[index] & oddBytes) != 0 ? 1 : 0);
    return Utf8::decodeLenient(bytes, size);
}

ProductRowMaker::ProductRowMaker(ProductRows *rows, qsizetype blockUnits)
    : m_rows(*rows)
    , m_blockUnits(blockUnits)
    , m_blockFirst(rows->size())
{
    nextBlock(0);
}

void ProductRowMaker::nextBlock(qsizetype units)
{
    // The row being written moves over with what it has so far.
    const qsizetype written = m_used - m_start;
    QString block;
    block.reserve(int(std::max(m_blockUnits, written + units)));
    auto *base = reinterpret_cast<char16_t *>(block.data());
    std::copy(m_base + m_start, m_base + m_used, base);
    // Ends already closed become relative to the new block: with m_start 100, 120 becomes 20. No
    // offset is below m_start, so the subtraction leaves the flag bits alone.
    for (int t = 0; t < m_text; ++t)
        m_ends[t] -= m_start;
    // Keeps the unfinished row out of the old block when handOver() cuts it.
    m_used = m_start;
    handOver();
    m_block = std::move(block);
    m_base = base;
    m_capacity = m_block.capacity();
    m_used = written;
    m_start = 0;
}

// The finished rows since the last hand-over get the block, cut to their texts.
void ProductRowMaker::handOver()
{
    if (m_blockFirst < m_rows.size()) {
        m_block.resize(int(m_used));
        m_block.squeeze(); // shrinks in place: nothing is copied
        for (int i = m_blockFirst; i < m_rows.size(); ++i)
            m_rows[i].m_texts = m_block;
    }
    m_blockFirst = m_rows.size();
}

void ProductRowMaker::append(QStringView text)
{
    char16_t *out = room(text.size());
    wrote(std::copy(text.utf16(), text.utf16() + text.size(), out));
}

void ProductRowMaker::append(QLatin1String text)
{
    char16_t *out = room(text.size());
    // Unsigned, so that byte 0xE9 widens to 0x00E9 even where char is signed.
    const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
    wrote(std::copy(bytes, bytes + text.size(), out));
}

void ProductRowMaker::endRow(Price price)
{
    Q_ASSERT(m_text == ProductRow::textCount);
    ProductRow row;
    row.m_start = m_start;
    std::memcpy(row.m_ends, m_ends, sizeof m_ends);
    row.m_price = std::move(price);
    m_rows.append(std::move(row));
    // The next row's name starts where this id ends.
    m_start = quint32(m_used);
    m_text = 0;
}

void ProductRowMaker::finish()
{
    Q_ASSERT(m_text == 0);
    handOver();
}
