// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringDecoder>

// Cuts an incoming exchange file into its lines as the file is read, a slice
// at a time. A line ends at CR, LF or CR LF (also when the two come in
// different slices); a last line without a line end is a line; a byte-order
// mark at the very start of the file is dropped. A line is UTF-8 when it is
// valid UTF-8 and otherwise one character per byte, so that a balls byte
// written raw keeps its value.
//
// Memory stays bounded by what the caller has read and not yet taken: a line
// longer than kMaxLine is skipped (reported as such, in its place), and a long
// line is decoded while it is read, so that taking it costs no more than a
// short one.
class LocalLineReader
{
public:
    static constexpr qsizetype kMaxLine = 16 * 1024 * 1024;

    struct Line
    {
        // The line's bytes as in the file, without the line end; valid until
        // the reader is next given bytes.
        QByteArrayView bytes;
        QString text;
        // Read as UTF-8 (true) or byte for byte (false).
        bool utf8 = true;
        // The offset in the file just past the line end.
        qint64 end = 0;
        // Non-zero: a line of this many bytes, longer than kMaxLine, that was
        // skipped; bytes and text are empty.
        qint64 overlong = 0;
    };

    // A new file begins; gives the memory of the last one back. startOffset:
    // where in the file reading starts (a file taken up again after the
    // program ended while handing it over), so that lines keep their offsets.
    void reset(qint64 startOffset = 0);
    // Room for up to `size` bytes read from the file; commit() says how many
    // came. Nothing taken before may be used after this.
    char *reserve(qsizetype size);
    void commit(qsizetype size);
    // The file has ended: an unfinished last line is a line.
    void finish();

    // No whole line waits to be taken.
    bool isEmpty() const { return m_next == m_lines.size(); }
    // Bytes of a line whose end has not come yet wait (finish() makes them a line).
    bool hasUnfinished() const { return m_lineStart < m_buffer.size() - m_reserved || m_skipped > 0; }
    qsizetype size() const { return m_lines.size() - m_next; }
    Line takeLine();

private:
    struct Range
    {
        enum Kind : quint8 { Plain, DecodedUtf8, DecodedBytes, Overlong };
        qsizetype start;
        // For an overlong line, all its bytes.
        qsizetype size;
        qint64 end;
        // For a line decoded while it was read, its index in m_texts.
        qint32 text;
        Kind kind;
    };
    void compact();
    void scan();
    void addLine(qsizetype end, qsizetype lineEndSize);
    void decodeTail(qsizetype upTo);
    void dropTail();

    QByteArray m_buffer;
    // The offset in the file of m_buffer's first byte, as if the bytes of an
    // overlong line dropped so far had come before it.
    qint64 m_base = 0;
    QList<Range> m_lines;
    qsizetype m_next = 0;
    QList<QString> m_texts;
    QStringDecoder m_lineDecoder{QStringDecoder::Utf8,
                                 QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom};
    // Where the unfinished line starts, and where to look for its end.
    qsizetype m_lineStart = 0;
    qsizetype m_scan = 0;
    qsizetype m_reserved = 0;
    bool m_atFileStart = true;
    bool m_finished = false;
    // Bytes of a line too long to keep, dropped so far.
    qint64 m_skipped = 0;
    // A long unfinished line, decoded as it comes.
    QStringDecoder m_tailDecoder;
    QString m_tailText;
    qsizetype m_tailDecodedTo = -1;
};
