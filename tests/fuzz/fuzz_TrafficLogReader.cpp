// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes to the traffic log reader, as marquelle-peer --replay
// reads any file it is given. Besides crashes and sanitizer reports it checks
// that the reader keeps counting lines forward, ends, and that every row it
// takes is written back as a line that reads as the same row.
#include "traffic/TrafficLogFormat.h"
#include "traffic/TrafficLogReader.h"

#include <QBuffer>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void expect(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz_TrafficLogReader: %s\n", what);
        std::abort();
    }
}

bool sameRow(const TrafficRow &a, const TrafficRow &b)
{
    return a.time == b.time && a.direction == b.direction && a.link == b.link &&
           (a.direction != TrafficRow::Direction::Sent || a.origin == b.origin) && a.bytes == b.bytes &&
           a.text == b.text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    TrafficLogReader reader(buffer);
    TrafficLogFormat format;
    qint64 lastLine = 0;
    // Every call reads at least one line, so a reader that ends takes at most one call a byte.
    for (size_t calls = 0; calls <= size + 1; ++calls) {
        TrafficRow row;
        const TrafficLogReader::Status status = reader.next(&row);
        if (status == TrafficLogReader::Status::End)
            return 0;
        expect(reader.lineNumber() > lastLine, "the line number did not move on");
        lastLine = reader.lineNumber();
        if (status == TrafficLogReader::Status::Truncated) {
            expect(reader.next(&row) == TrafficLogReader::Status::End, "reading went on after a cut last line");
            return 0;
        }
        if (status == TrafficLogReader::Status::Bad) {
            expect(!reader.error().isEmpty(), "a malformed line without a reason");
            continue;
        }
        const QByteArray line = format.line(row);
        expect(!line.contains('\n'), "a row was written over more than one line");
        const std::optional<TrafficRow> again = TrafficLogFormat::parseLine(line);
        expect(again.has_value(), "a row read did not read again once written");
        expect(sameRow(*again, row), "a row read was not the same once written and read again");
    }
    expect(false, "the reader did not end");
    return 0;
}
