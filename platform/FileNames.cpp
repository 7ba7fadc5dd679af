// The byte-exact file name codec and the readable form of the paths it gives.
#include "platform/FileNames.h"

#include <QByteArray>
#include <QTextCodec>

#include <mutex>

namespace {

// Bytes that are not part of valid UTF-8 become U+DC00 + byte (only bytes 0x80 to 0xFF can).
constexpr ushort kEscapeBase = 0xDC00;
constexpr ushort kFirstEscape = 0xDC80;
constexpr ushort kLastEscape = 0xDCFF;
// A number of our own, outside the registered character sets.
constexpr int kCodecMib = 0x7658;
constexpr int kMaxPending = 3;  // the start of a sequence split between two calls

bool isEscape(QChar c)
{
    return c.unicode() >= kFirstEscape && c.unicode() <= kLastEscape;
}

// The length of the valid UTF-8 sequence at `in` (1 to 4), 0 when the bytes there do not start
// one, or -1 when they could start one but the input ends first.
int validSequenceLength(const uchar* in, int available)
{
    const uchar b0 = in[0];
    if (b0 < 0x80)
        return 1;
    int length = 0;
    uchar low = 0x80;
    uchar high = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        if (b0 == 0xE0)
            low = 0xA0;  // no overlong forms
        else if (b0 == 0xED)
            high = 0x9F;  // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        if (b0 == 0xF0)
            low = 0x90;
        else if (b0 == 0xF4)
            high = 0x8F;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    for (int k = 1; k < length; ++k) {
        if (k >= available)
            return -1;
        const uchar b = in[k];
        if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF))
            return 0;
    }
    return length;
}

uint decodeSequence(const uchar* in, int length)
{
    static const uchar kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    uint code = in[0] & kLeadMask[length];
    for (int k = 1; k < length; ++k)
        code = (code << 6) | (in[k] & 0x3F);
    return code;
}

void appendUtf8(QByteArray& out, uint code)
{
    if (code < 0x80) {
        out.append(char(code));
    } else if (code < 0x800) {
        out.append(char(0xC0 | (code >> 6)));
        out.append(char(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.append(char(0xE0 | (code >> 12)));
        out.append(char(0x80 | ((code >> 6) & 0x3F)));
        out.append(char(0x80 | (code & 0x3F)));
    } else {
        out.append(char(0xF0 | (code >> 18)));
        out.append(char(0x80 | ((code >> 12) & 0x3F)));
        out.append(char(0x80 | ((code >> 6) & 0x3F)));
        out.append(char(0x80 | (code & 0x3F)));
    }
}

class ByteExactUtf8Codec : public QTextCodec {
public:
    QByteArray name() const override { return QByteArrayLiteral("x-vexa-byte-exact-utf-8"); }
    int mibEnum() const override { return kCodecMib; }

protected:
    // A stream decoder (state given) keeps the start of a sequence that the chunk cut off in
    // state_data, for the next chunk.
    QString convertToUnicode(const char* chars, int length, ConverterState* state) const override
    {
        QByteArray joined;
        if (state && state->remainingChars > 0) {
            for (int k = 0; k < state->remainingChars; ++k)
                joined.append(char(state->state_data[k]));
            joined.append(chars, length);
            state->remainingChars = 0;
            chars = joined.constData();
            length = joined.size();
        }
        const auto* in = reinterpret_cast<const uchar*>(chars);
        QString out;
        out.reserve(length);
        for (int i = 0; i < length;) {
            const int n = validSequenceLength(in + i, length - i);
            if (n < 0 && state && length - i <= kMaxPending) {
                for (int k = 0; i + k < length; ++k)
                    state->state_data[k] = in[i + k];
                state->remainingChars = length - i;
                break;
            }
            if (n <= 0) {
                out.append(QChar(ushort(kEscapeBase + in[i])));
                ++i;
                continue;
            }
            const uint code = decodeSequence(in + i, n);
            if (QChar::requiresSurrogates(code)) {
                out.append(QChar(QChar::highSurrogate(code)));
                out.append(QChar(QChar::lowSurrogate(code)));
            } else {
                out.append(QChar(ushort(code)));
            }
            i += n;
        }
        return out;
    }

    QByteArray convertFromUnicode(const QChar* in, int length, ConverterState* state) const override
    {
        QByteArray out;
        out.reserve(length);
        int i = 0;
        if (state && state->remainingChars > 0 && length > 0) {
            const QChar high(ushort(state->state_data[0]));
            state->remainingChars = 0;
            if (in[0].isLowSurrogate()) {
                appendUtf8(out, QChar::surrogateToUcs4(high, in[0]));
                i = 1;
            } else {
                out.append('?');
            }
        }
        for (; i < length; ++i) {
            const QChar c = in[i];
            if (c.isHighSurrogate() && i + 1 < length && in[i + 1].isLowSurrogate()) {
                appendUtf8(out, QChar::surrogateToUcs4(c, in[i + 1]));
                ++i;
            } else if (c.isHighSurrogate() && i + 1 == length && state) {
                state->state_data[0] = c.unicode();
                state->remainingChars = 1;
            } else if (isEscape(c)) {
                out.append(char(c.unicode() - kEscapeBase));
            } else if (c.isSurrogate()) {
                out.append('?');
                if (state)
                    ++state->invalidChars;
            } else {
                appendUtf8(out, c.unicode());
            }
        }
        return out;
    }
};

QString readableBytes(const QByteArray& bytes)
{
    static QTextCodec* const local = QTextCodec::codecForName("GB18030");
    if (local) {
        // Qt's decoder does not always count the bytes it cannot read (it drops a cut-off
        // sequence, puts U+FFFD for others): the text counts only when it gives the bytes back.
        const QString text = local->toUnicode(bytes);
        if (!text.contains(QChar::ReplacementCharacter) && local->fromUnicode(text) == bytes)
            return text;
    }
    QString escaped;
    for (char b : bytes)
        escaped += QStringLiteral("\\x") +
            QString::number(uchar(b), 16).rightJustified(2, QLatin1Char('0')).toUpper();
    return escaped;
}

}  // namespace

void useByteExactFileNames()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Registered with Qt's codecs when made; Qt keeps it for the life of the process.
        QTextCodec::setCodecForLocale(new ByteExactUtf8Codec);
    });
}

QString readableFileName(const QString& path)
{
    QString out;
    out.reserve(path.size());
    for (int i = 0; i < path.size();) {
        if (!isEscape(path.at(i))) {
            out.append(path.at(i++));
            continue;
        }
        QByteArray bytes;
        while (i < path.size() && isEscape(path.at(i)))
            bytes.append(char(path.at(i++).unicode() - kEscapeBase));
        out.append(readableBytes(bytes));
    }
    return out;
}
