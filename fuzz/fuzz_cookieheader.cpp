// The Cookie header never holds a line break or NUL, whatever the map holds:
// names and values straight from the input as UTF-16 (lone surrogates and
// control characters included), or as the cookie.txt reader reads the input.
#include "fuzzcheck.h"
#include "login/cookiefile.h"

#include <cstddef>
#include <cstdint>

namespace {

// Pairs of texts separated by the unit 0xFFFF (a noncharacter, so it is never
// a cookie's); everything else is kept as it is.
CookieMap mapOfUnits(const uint8_t *data, size_t size)
{
    QString units;
    for (size_t i = 0; i + 1 < size; i += 2)
        units += QChar(ushort(data[i] | (data[i + 1] << 8)));
    const QStringList texts = units.split(QChar(0xffff));
    CookieMap map;
    for (int i = 0; i + 1 < texts.size(); i += 2)
        map.insert(texts.at(i), texts.at(i + 1));
    return map;
}

CookieMap mapOfFile(const uint8_t *data, size_t size)
{
    const Expected<CookieList> list =
        CookieFile::parse(QByteArray(reinterpret_cast<const char *>(data), int(size)));
    CookieMap map;
    if (list) {
        for (const CookieRecord &record : *list)
            map.insert(record.name, record.value);
    }
    return map;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const CookieMap map =
        data[0] & 1 ? mapOfUnits(data + 1, size - 1) : mapOfFile(data + 1, size - 1);
    const QByteArray header = CookieFile::requestHeader(map);
    FUZZ_CHECK(!header.contains('\r') && !header.contains('\n') && !header.contains('\0'),
               FuzzCheck::shown(header));
    FUZZ_CHECK(!map.isEmpty() || header.isEmpty(), FuzzCheck::shown(header));
    return 0;
}
