// SPDX-License-Identifier: MIT
#include "link/LocalLineReader.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// A line longer than this is decoded while it is read.
constexpr qsizetype kDecodeAhead = 64 * 1024;

// The bytes end inside a UTF-8 sequence, which a decoder that keeps its state
// across slices would still be waiting to complete.
bool endsInsideSequence(QByteArrayView bytes)
{
    qsizetype lead = bytes.size();
    int following = 0;
    while (lead > 0 && following < 3 && (uchar(bytes[lead - 1]) & 0xC0) == 0x80) {
        --lead;
        ++following;
    }
    if (lead == 0)
        return false;
    const uchar first = uchar(bytes[lead - 1]);
    const int length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
    return length > following + 1;
}

} // namespace

void LocalLineReader::reset(qint64 startOffset)
{
    *this = LocalLineReader();
    m_base = startOffset;
    // A byte-order mark counts only at the very start of the file.
    m_atFileStart = startOffset == 0;
}

char *LocalLineReader::reserve(qsizetype size)
{
    compact();
    const qsizetype old = m_buffer.size();
    if (m_buffer.capacity() < old + size)
        m_buffer.reserve(std::max(old + size, 2 * m_buffer.capacity()));
    m_buffer.resize(old + size);
    m_reserved = size;
    return m_buffer.data() + old;
}

void LocalLineReader::commit(qsizetype size)
{
    m_buffer.resize(m_buffer.size() - m_reserved + std::clamp<qsizetype>(size, 0, m_reserved));
    m_reserved = 0;
    scan();
}

void LocalLineReader::finish()
{
    m_finished = true;
    scan();
}

LocalLineReader::Line LocalLineReader::takeLine()
{
    const Range &range = m_lines.at(m_next++);
    Line line;
    line.end = range.end;
    switch (range.kind) {
    case Range::Overlong:
        line.overlong = range.size;
        return line;
    case Range::DecodedUtf8:
    case Range::DecodedBytes:
        line.bytes = QByteArrayView(m_buffer).sliced(range.start, range.size);
        line.text = std::exchange(m_texts[range.text], QString());
        line.utf8 = range.kind == Range::DecodedUtf8;
        return line;
    case Range::Plain:
        break;
    }
    line.bytes = QByteArrayView(m_buffer).sliced(range.start, range.size);
    // Nearly every message is one ASCII character: one shared string for each
    // instead of a million copies of "q".
    static const std::array<QString, 128> singles = [] {
        std::array<QString, 128> texts;
        for (char16_t c = 0; c < 128; ++c)
            texts[c] = QString(QChar(c));
        return texts;
    }();
    if (line.bytes.size() == 1 && uchar(line.bytes.front()) < 128) {
        line.text = singles[uchar(line.bytes.front())];
        return line;
    }
    m_lineDecoder.resetState();
    line.text = m_lineDecoder(line.bytes);
    if (m_lineDecoder.hasError()) {
        line.text = QString::fromLatin1(line.bytes);
        line.utf8 = false;
    }
    return line;
}

// Only once every line has been taken can the bytes before the unfinished
// one go; a buffer grown for a long line is given back then.
void LocalLineReader::compact()
{
    if (!isEmpty())
        return;
    m_lines.clear();
    m_next = 0;
    m_texts.clear();
    if (m_lineStart > 0) {
        m_buffer.remove(0, m_lineStart);
        m_base += m_lineStart;
        m_scan -= m_lineStart;
        if (m_tailDecodedTo >= 0)
            m_tailDecodedTo -= m_lineStart;
        m_lineStart = 0;
    }
    if (m_buffer.capacity() > 4 * kDecodeAhead && m_buffer.size() < kDecodeAhead)
        m_buffer.squeeze();
}

void LocalLineReader::scan()
{
    if (m_atFileStart) {
        // Up to three bytes decide whether the file begins with a byte-order
        // mark; a file still being written may have fewer so far.
        const QByteArrayView bom("\xEF\xBB\xBF");
        const QByteArrayView head = QByteArrayView(m_buffer).first(std::min<qsizetype>(3, m_buffer.size()));
        if (head.size() < 3 && !m_finished && bom.startsWith(head))
            return;
        if (head == bom)
            m_lineStart = m_scan = 3;
        m_atFileStart = false;
    }
    const char *const data = m_buffer.constData();
    const qsizetype size = m_buffer.size();
    qsizetype i = m_scan;
    for (; i < size; ++i) {
        const char c = data[i];
        if (c != '\r' && c != '\n')
            continue;
        // The LF of a CR LF may come with the next slice.
        if (c == '\r' && i + 1 == size && !m_finished)
            break;
        const qsizetype lineEnd = c == '\r' && i + 1 < size && data[i + 1] == '\n' ? 2 : 1;
        addLine(i, lineEnd);
        i += lineEnd - 1;
    }
    m_scan = i;
    if (m_finished) {
        if (m_lineStart < size || m_skipped > 0)
            addLine(size, 0);
        return;
    }
    const qsizetype unfinished = m_scan - m_lineStart;
    if (m_skipped > 0 || unfinished > kMaxLine)
        dropTail();
    else if (unfinished > kDecodeAhead)
        decodeTail(m_scan);
}

void LocalLineReader::addLine(qsizetype end, qsizetype lineEnd)
{
    Range range{m_lineStart, end - m_lineStart, m_base + end + lineEnd, -1, Range::Plain};
    const QByteArrayView bytes = QByteArrayView(m_buffer).sliced(range.start, range.size);
    if (m_skipped > 0 || range.size > kMaxLine) {
        range.kind = Range::Overlong;
        range.size += m_skipped;
        m_skipped = 0;
    } else if (m_tailDecodedTo >= 0) {
        decodeTail(end);
        const bool utf8 = !m_tailDecoder.hasError() && !endsInsideSequence(bytes);
        m_texts.append(utf8 ? std::exchange(m_tailText, QString()) : QString::fromLatin1(bytes));
        range.text = qint32(m_texts.size() - 1);
        range.kind = utf8 ? Range::DecodedUtf8 : Range::DecodedBytes;
    }
    m_tailText = QString();
    m_tailDecodedTo = -1;
    m_lines.append(range);
    m_lineStart = end + lineEnd;
}

void LocalLineReader::decodeTail(qsizetype upTo)
{
    if (m_tailDecodedTo < 0) {
        m_tailDecoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        m_tailText = QString();
        m_tailDecodedTo = m_lineStart;
    }
    // Once it is not UTF-8 it is read byte for byte at its end.
    if (!m_tailDecoder.hasError())
        m_tailText += m_tailDecoder(QByteArrayView(m_buffer).sliced(m_tailDecodedTo, upTo - m_tailDecodedTo));
    m_tailDecodedTo = upTo;
}

// A line too long to keep: what has come of it is dropped and counted, and
// so is the rest until its line end.
void LocalLineReader::dropTail()
{
    m_skipped += m_scan - m_lineStart;
    // The bytes after them move up in the buffer, not in the file.
    m_base += m_scan - m_lineStart;
    m_buffer.remove(m_lineStart, m_scan - m_lineStart);
    m_scan = m_lineStart;
    m_tailText = QString();
    m_tailDecodedTo = -1;
}
