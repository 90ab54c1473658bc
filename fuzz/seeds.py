#!/usr/bin/env python3
"""seeds.py TARGET OUT_DIR

Writes the seed corpus of one fuzz target into OUT_DIR: every string literal
of the unit tests that feed the same reader (adjacent literals joined, escapes
decoded to the bytes the compiler makes), plus a few whole inputs of the forms
the program meets. Targets whose first byte chooses a kind of input get it put
in front.
"""
import hashlib
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

PRODUCT = (b'{"applyId":0,"productName":"\xe8\x93\x9d\xe7\x89\x99\xe8\x80\xb3\xe6\x9c\xba",'
           b'"refPrice":"59.00","totalCopyNumSum":10,"sellPoint":"\xe5\xa5\xbd\xe7\x94\xa8",'
           b'"productImg400":"//img.example/a.jpg","productId":"100"}')
APPLIED = b'{"applyId":7,"productName":"x","productId":1}'
ARRAY = b'[' + PRODUCT + b',' + APPLIED + b',{"applyId":0,"productName":"\\u7f8e",' \
    b'"refPrice":299,"totalCopyNumSum":"5","sellPoint":"","productImg400":"","productId":12}]'
ANSWER = b'getFreeTabData(\n{"code":"1","data":{"productBriefInfoDTOList":' + ARRAY + b'}})'
CONFIG = ('[保留]\n关键词 = 手机,耳机\n开关 = 2\n\n[排除]\n关键词 = 50%%\n开关 = 0\n\n'
          '[排序]\n方式 = -3\n\n[分类]\n选择 = [2, 0, 1, 2]\n\n').encode()
COOKIES = b"[{'name': 'a', 'value': '1'}, {'name': \"it's\", 'value': '\\u00e9\\n'}]"

# target: (test sources, prefix byte or None, whole inputs)
TARGETS = {
    'fuzz_cookiefile': (['tests/login/tst_cookiefile.cpp'], None, [COOKIES]),
    'fuzz_cookieheader': (['tests/login/tst_cookiefile.cpp'], b'\x00', [COOKIES]),
    'fuzz_inifile': (['tests/base/tst_inidocument.cpp', 'tests/settings/tst_configfile.cpp'],
                     None, [CONFIG]),
    'fuzz_configfile': (['tests/settings/tst_configfile.cpp'], b'\x01', [CONFIG]),
    'fuzz_productlist': (['tests/catalogue/tst_categorylist.cpp', 'tests/support/catalogue.h'],
                         None, [ARRAY]),
    'fuzz_productcut': (['tests/catalogue/tst_categorylist.cpp', 'tests/catalogue/tst_workinglist.cpp',
                         'tests/catalogue/tst_fetch.cpp', 'tests/support/catalogue.h'],
                        None, [ANSWER]),
}

SIMPLE_ESCAPES = {'n': 10, 't': 9, 'r': 13, '0': 0, '\\': 92, '"': 34, "'": 39, '?': 63,
                  'a': 7, 'b': 8, 'f': 12, 'v': 11}


def decode_literal(body):
    """The bytes of an ordinary C++ string literal's body (UTF-8 source)."""
    out = bytearray()
    i = 0
    while i < len(body):
        c = body[i]
        if c != '\\':
            out += c.encode()
            i += 1
            continue
        e = body[i + 1]
        if e == 'x':
            m = re.match(r'[0-9a-fA-F]+', body[i + 2:])
            out.append(int(m.group(0), 16) & 0xff)
            i += 2 + len(m.group(0))
        elif e in 'uU':
            width = 4 if e == 'u' else 8
            out += chr(int(body[i + 2:i + 2 + width], 16)).encode('utf-8', 'surrogatepass')
            i += 2 + width
        elif e in '01234567':
            m = re.match(r'[0-7]{1,3}', body[i + 1:])
            out.append(int(m.group(0), 8) & 0xff)
            i += 1 + len(m.group(0))
        else:
            out.append(SIMPLE_ESCAPES.get(e, ord(e)))
            i += 2
    return bytes(out)


def literals(source):
    """Every string literal of a C++ source, adjacent ones joined."""
    result = []
    joined = None
    i, n = 0, len(source)
    while i < n:
        if source.startswith('//', i):
            i = source.find('\n', i)
            i = n if i < 0 else i
            continue
        if source.startswith('/*', i):
            i = source.find('*/', i) + 2
            continue
        raw = re.match(r'(?:u8|u|U|L)?R"([^(\s]*)\(', source[i:])
        if raw and (i == 0 or not (source[i - 1].isalnum() or source[i - 1] == '_')):
            end = source.find(')' + raw.group(1) + '"', i + raw.end())
            value = source[i + raw.end():end].encode()
            i = end + len(raw.group(1)) + 2
        elif source[i] == '"':
            j = i + 1
            while source[j] != '"':
                j += 2 if source[j] == '\\' else 1
            value = decode_literal(source[i + 1:j])
            i = j + 1
        elif source[i] == "'" and not source[i - 1].isalnum():  # a character literal
            j = i + 1
            while source[j] != "'":
                j += 2 if source[j] == '\\' else 1
            i = j + 1
            continue
        else:
            if not source[i].isspace() and joined is not None:
                result.append(joined)
                joined = None
            i += 1
            continue
        joined = value if joined is None else joined + value
    if joined is not None:
        result.append(joined)
    return result


def main():
    target, out_dir = sys.argv[1], sys.argv[2]
    sources, prefix, whole = TARGETS[target]
    seeds = set(whole)
    for path in sources:
        with open(os.path.join(ROOT, path), encoding='utf-8') as f:
            seeds.update(s for s in literals(f.read()) if s)
    os.makedirs(out_dir, exist_ok=True)
    for seed in seeds:
        data = (prefix or b'') + seed
        name = hashlib.sha1(data).hexdigest()
        with open(os.path.join(out_dir, name), 'wb') as f:
            f.write(data)
    print(f'{target}: {len(seeds)} seeds')


if __name__ == '__main__':
    main()
