// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes to LocalLineReader, as the other program's file would
// be read: in slices of sizes taken from the input itself, and then whole.
// Besides crashes and sanitizer reports it checks that both readings give the
// same lines, that every line's bytes and end lie where the file has them,
// and that each line's text is its bytes as UTF-8 or, when they are not
// UTF-8, one character a byte.
#include "link/LocalLineReader.h"

#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void expect(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz_LocalLineReader: %s\n", what);
        std::abort();
    }
}

struct Taken {
    QString text;
    QByteArray bytes;
    qint64 end;
    bool utf8;
};

void takeAll(LocalLineReader &reader, QList<Taken> &lines)
{
    while (!reader.isEmpty()) {
        const LocalLineReader::Line line = reader.takeLine();
        lines.append({line.text, line.bytes.toByteArray(), line.end, line.utf8});
    }
}

QList<Taken> read(const QByteArray &file, const uint8_t *sizes, size_t sizeCount)
{
    LocalLineReader reader;
    QList<Taken> lines;
    size_t next = 0;
    for (qsizetype at = 0; at < file.size();) {
        const qsizetype slice =
            std::min<qsizetype>(sizeCount ? 1 + sizes[next++ % sizeCount] % 97 : file.size(), file.size() - at);
        std::memcpy(reader.reserve(slice), file.constData() + at, size_t(slice));
        reader.commit(slice);
        at += slice;
        takeAll(reader, lines);
    }
    reader.finish();
    takeAll(reader, lines);
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The first bytes choose the slices; the rest is the file.
    const size_t sizeCount = size > 0 ? std::min<size_t>(data[0] % 8, size - 1) : 0;
    const uint8_t *sizes = data + (size > 0 ? 1 : 0);
    const size_t skip = size > 0 ? 1 + sizeCount : 0;
    const QByteArray file(reinterpret_cast<const char *>(data + skip), qsizetype(size - skip));

    const QList<Taken> sliced = read(file, sizes, sizeCount);
    const QList<Taken> whole = read(file, nullptr, 0);
    expect(sliced.size() == whole.size(), "slices and the whole file give different numbers of lines");
    qint64 start = 0;
    for (qsizetype i = 0; i < sliced.size(); ++i) {
        const Taken &line = sliced.at(i);
        expect(line.text == whole.at(i).text && line.end == whole.at(i).end, "slices change a line");
        expect(line.end > start || (line.end == start && line.end == file.size()), "a line ends before it starts");
        expect(line.end <= file.size(), "a line ends past the file");
        // The line's bytes lie in its stretch of the file, before its line end.
        const QByteArray stretch = file.mid(start, line.end - start);
        expect(stretch.contains(line.bytes), "a line's bytes are not where it lies");
        if (line.utf8)
            expect(line.text.toUtf8() == line.bytes || (start == 0 && line.bytes.startsWith("\xEF\xBB\xBF")),
                   "a UTF-8 line's text is not its bytes");
        else
            expect(line.text == QString::fromLatin1(line.bytes), "a byte line's text is not its bytes");
        start = line.end;
    }
    // A file that holds nothing but its byte-order mark has no line at all.
    expect(start == file.size() || (sliced.isEmpty() && file == "\xEF\xBB\xBF"),
           "the lines do not cover the file");
    return 0;
}
