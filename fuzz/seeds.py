#!/usr/bin/env python3
"""Writes the seed corpora under fuzz/corpus/<target>/ from the test tables
(the rows of the Qt tests' _data() functions) and the examples of
docs/protocol.md, so the fuzzers start from the inputs the project already
knows. Run it again after those change; fuzz/run.sh works on copies.

    fuzz/seeds.py            rewrite fuzz/corpus/
    fuzz/seeds.py --check    exit 1 when fuzz/corpus/ differs from what it would write
"""

import hashlib
import pathlib
import re
import shutil
import struct
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent

# --- reading C++ test sources -------------------------------------------------


def skip_literal(text, i):
    """Index after the string literal whose opening quote is at text[i]."""
    if i > 0 and text[i - 1] == "R":
        close = text.index("(", i)
        delimiter = ")" + text[i + 1 : close] + '"'
        return text.index(delimiter, close) + len(delimiter)
    i += 1
    while text[i] != '"':
        i += 2 if text[i] == "\\" else 1
    return i + 1


def decode_literal(body, wide):
    """The value of a non-raw literal's body: str for wide literals, bytes otherwise."""
    units = []  # code units: bytes (narrow) or UTF-16 units (wide)
    i = 0
    while i < len(body):
        c = body[i]
        if c != "\\":
            if wide:
                units.extend(struct.unpack("<%dH" % (len(c.encode("utf-16-le")) // 2), c.encode("utf-16-le")))
            else:
                units.extend(c.encode("utf-8"))
            i += 1
            continue
        e = body[i + 1]
        i += 2
        simple = {"n": 10, "r": 13, "t": 9, "v": 11, "f": 12, "a": 7, "b": 8, "\\": 92, '"': 34, "'": 39, "?": 63}
        if e in simple:
            units.append(simple[e])
        elif e == "x":
            m = re.match(r"[0-9a-fA-F]+", body[i:])
            units.append(int(m.group(0), 16))
            i += len(m.group(0))
        elif e in "uU":
            n = 4 if e == "u" else 8
            code = int(body[i : i + n], 16)
            i += n
            encoded = chr(code).encode("utf-16-le", "surrogatepass") if wide else chr(code).encode("utf-8")
            units.extend(struct.unpack("<%dH" % (len(encoded) // 2), encoded) if wide else encoded)
        elif e in "01234567":
            m = re.match(r"[0-7]{1,3}", body[i - 1 :])
            units.append(int(m.group(0), 8))
            i += len(m.group(0)) - 1
        else:
            raise ValueError("unknown escape \\" + e)
    if wide:
        return struct.pack("<%dH" % len(units), *units).decode("utf-16-le", "surrogatepass")
    return bytes(units)


def literal_value(text, start, end):
    """Decoded value of the literal text[start:end] (prefix included)."""
    quote = text.index('"', start)
    prefix = text[start:quote]
    raw = prefix.endswith("R")
    wide = prefix.startswith("u") and not prefix.startswith("u8")
    closing = text.rindex('"', start, end)
    if raw:
        open_paren = text.index("(", quote)
        body = text[open_paren + 1 : text.rindex(")", start, closing + 1)]
        return body if wide else body.encode("utf-8")
    return decode_literal(text[quote + 1 : closing], wide)


LITERAL_START = re.compile(r'(?<![A-Za-z0-9_])(u8R|uR|u8|u|R)?"')


def literals(text):
    """[(start, end, value)] for every string literal in text, in order."""
    found = []
    i = 0
    while True:
        m = LITERAL_START.search(text, i)
        if not m:
            return found
        end = skip_literal(text, m.end() - 1)
        found.append((m.start(), end, literal_value(text, m.start(), end)))
        i = end


def blank_out_literals(text):
    """The text with every literal's characters replaced by "#", lengths kept."""
    out = list(text)
    for start, end, _ in literals(text):
        for i in range(start, end):
            out[i] = "#"
    return "".join(out)


def split_top(text, separator):
    """Splits at separators outside brackets and literals."""
    masked = blank_out_literals(text)
    parts, depth, last, i = [], 0, 0, 0
    while i < len(text):
        c = masked[i]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif depth == 0 and masked.startswith(separator, i):
            parts.append(text[last:i])
            i += len(separator)
            last = i
            continue
        i += 1
    parts.append(text[last:])
    return [p.strip() for p in parts]


def value_of(arg, constants):
    """A C++ argument as a value: its literals joined (CP936 inside gb(...)),
    a named constant, or None."""
    found = literals(arg)
    if not found:
        return constants.get(arg.strip())
    parts = [v for _, _, v in found]
    joined = "".join(parts) if isinstance(parts[0], str) else b"".join(parts)
    if re.match(r"(QStringLiteral|u)\(", arg) and isinstance(joined, bytes):
        joined = joined.decode("utf-8")  # a QString made from UTF-8
    if arg.startswith("gb("):
        return joined.encode("cp936")
    return joined


def strip_comments(text):
    """The text without // comments (a "//" inside a literal stays)."""
    out, i = [], 0
    while i < len(text):
        m = LITERAL_START.search(text, i)
        comment = text.find("//", i)
        if comment >= 0 and (not m or comment < m.start()):
            out.append(text[i:comment])
            newline = text.find("\n", comment)
            i = len(text) if newline < 0 else newline
        elif m:
            end = skip_literal(text, m.end() - 1)
            out.append(text[i:end])
            i = end
        else:
            out.append(text[i:])
            break
    return "".join(out)


def function_body(source, name):
    start = source.index(name + "()\n{")
    end = source.index("\n}\n", start)
    return source[source.index("{", start) + 1 : end]


def constants_of(source):
    """Top-level "const QString Name = ...;" values."""
    constants = {}
    for m in re.finditer(r"^const (?:QString|QByteArray) (\w+) =(.*?);\n", source, re.S | re.M):
        value = value_of(m.group(2).strip(), {})
        if value is not None:
            constants[m.group(1)] = value
    return constants


def rows(path, function):
    """The argument values of each table row of a _data() function: the
    columns of QTest::newRow(...) << ..., or the arguments of a row helper."""
    source = strip_comments((ROOT / path).read_text(encoding="utf-8"))
    constants = constants_of(source)
    body = function_body(source, function)
    result = []
    for statement in split_top(body, ";"):
        statement = statement.strip()
        if statement.startswith("QTest::newRow("):
            columns = split_top(statement, "<<")[1:]
        elif re.match(r"(row|same)\(", statement):
            inner = statement[statement.index("(") + 1 : statement.rindex(")")]
            columns = split_top(inner, ",")[1:]
        else:
            continue
        values = [value_of(c, constants) for c in columns] + [None] * 4
        result.append((values, columns))
    return result


def column_values(path, function):
    return [values for values, _ in rows(path, function)]


def as_bytes(value):
    if value is None:
        return b""
    return value if isinstance(value, bytes) else value.encode("utf-8", "surrogatepass")


# --- the examples of docs/protocol.md -------------------------------------------


def protocol_examples():
    """Status lines, records and commands as docs/protocol.md shows them."""
    text = (ROOT / "docs/protocol.md").read_text(encoding="utf-8")
    found = []
    for block in re.findall(r"```\n(.*?)```", text, re.S):
        found += [line for line in block.splitlines() if line[:1] in "<%"]
    found += [span for span in re.findall(r"`([^`\n]+)`", text) if span[:1] in "<%" and ":" in span]
    unique = []
    for line in found:
        if line not in unique:
            unique.append(line)
    return [line.encode("utf-8") for line in unique]


# --- the seeds of each target --------------------------------------------------------

PROTOCOL = "tests/riglink/tst_protocol.cpp"


def seeds():
    """{target: [bytes]}"""
    out = {}

    status = [as_bytes(r[0]) for r in column_values(PROTOCOL, "ProtocolTest::statusTags_data")]
    starts = [as_bytes(r[0]) for r in column_values(PROTOCOL, "ProtocolTest::lineStarts_data")]
    docs = protocol_examples()
    # A rig's stream: lines with their ends, as the link reads them.
    stream = b"\r\n".join(docs + status) + b"\r\n"
    out["wire"] = status + starts + docs + [stream, b"\n".join(starts) + b"\n<tail"]

    records = [as_bytes(r[0]) for r in column_values(PROTOCOL, "ProtocolTest::recordItems_data")]
    out["record"] = records + [line for line in docs if b"%" in line]

    ini = []
    for r in column_values("tests/base/tst_inifile.cpp", "TestBase::iniRead_data"):
        file, section, key = as_bytes(r[0]), as_bytes(r[1]), as_bytes(r[2])
        ini.append(file)  # the default key set on the file as it is
        ini.append(section + b"\0" + key + b"\0" + " 新值 ".encode("utf-8") + b"\0" + file)
    for r in column_values("tests/base/tst_inifile.cpp", "TestBase::iniWriteRoundTrip_data"):
        ini.append("监控器\0开机启动\0".encode("utf-8") + as_bytes(r[0]) + b"\0" + "[监控器]\r\n".encode("cp936"))
    out["ini"] = ini

    cp936 = [value.encode("cp936") for value, *_ in column_values("tests/base/tst_text.cpp", "TestBase::cp936RoundTrip_data")]
    cp936 += [as_bytes(r[1]) for r in column_values("tests/base/tst_text.cpp", "TestBase::cp936Lossy_data") if r[1]]
    out["cp936"] = cp936

    unescape = [as_bytes(r[0]) for r in column_values("tests/web/tst_unescape.cpp", "UnescapeTest::unescape_data")]
    out["unescape"] = [s for s in unescape if s]

    # The options column as the first byte: fuzz_pattern's flags.
    flags = {"G": 0x4, "M": 0x2, "Global": 0x4, "Multiline": 0x2, "IgnoreCase": 0x1, "Singleline": 0x8}
    seeds_pattern = []
    for function, replacement_column in [
        ("PatternTest::systemPatterns_data", None),
        ("PatternTest::ecmaScriptReading_data", None),
        ("PatternTest::replace_data", 3),
    ]:
        for values, columns in rows("tests/web/tst_patterns.cpp", function):
            if values[0] is None or values[2] is None:
                continue
            option = sum(bit for name, bit in flags.items() if re.search(r"\b%s\b" % name, columns[1]))
            replacement = as_bytes(values[replacement_column]) if replacement_column else b"[$1]"
            seeds_pattern.append(bytes([option]) + as_bytes(values[0]) + b"\0" + as_bytes(values[2]) + b"\0" + replacement)
    out["pattern"] = seeds_pattern

    json_file = "tests/web/tst_jsondocument.cpp"
    source = strip_comments((ROOT / json_file).read_text(encoding="utf-8"))
    json = [as_bytes(constants_of(source)["Sample"])]
    json += [as_bytes(r[0]) for r in column_values(json_file, "JsonDocumentTest::countsAndMemberNames_data")]
    json += [as_bytes(r[0]) for r in column_values(json_file, "JsonDocumentTest::notJson_data") if r[0]]
    json += [as_bytes(r[0]) for r in column_values(json_file, "JsonDocumentTest::edits_data") if r[0]]
    out["json"] = json
    return out


def write(directory):
    for target, inputs in seeds().items():
        folder = directory / target
        folder.mkdir(parents=True, exist_ok=True)
        unique = {hashlib.sha1(data).hexdigest()[:16]: data for data in inputs}
        for name, data in sorted(unique.items()):
            (folder / name).write_bytes(data)


def main():
    corpus = ROOT / "fuzz" / "corpus"
    if sys.argv[1:] == ["--check"]:
        with tempfile.TemporaryDirectory() as scratch:
            write(pathlib.Path(scratch))
            made = sorted(p.relative_to(scratch) for p in pathlib.Path(scratch).rglob("*") if p.is_file())
            kept = sorted(p.relative_to(corpus) for p in corpus.rglob("*") if p.is_file())
            return 0 if made == kept else 1
    shutil.rmtree(corpus, ignore_errors=True)
    write(corpus)
    for folder in sorted(corpus.iterdir()):
        print(folder.name, len(list(folder.iterdir())))
    return 0


if __name__ == "__main__":
    sys.exit(main())
