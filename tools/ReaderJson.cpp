// Option parsing and JSON text for the vexa subcommands that open recordings.
#include "ReaderJson.h"

#include "platform/TextOutput.h"
#include "reader/QFileReader.h"
#include "reader/Records.h"

#include <QLoggingCategory>
#include <QStringList>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace readerjson {

namespace {

QString headerText(const FileInfoRecord& info)
{
    // The field need not hold a terminating NUL, so strnlen stops at the first one or at the
    // field's size.
    return QString::fromLocal8Bit(info.text, int(strnlen(info.text, sizeof info.text)));
}

// Builds one JSON object, members in the order of the calls: add("a", 1) then add("b", 2) finish
// as {"a":1,"b":2}. The opening brace comes with the first member, so at least one add must
// precede finish.
class ObjectText {
public:
    // Both key and json go in unescaped: json must already be valid JSON, so strings pass through
    // quoted() first.
    void add(const char* key, const QByteArray& json)
    {
        text_ += (text_.isEmpty() ? "{" : ",");
        text_ += '"';
        text_ += key;
        text_ += "\":";
        text_ += json;
    }
    void add(const char* key, long long value) { add(key, QByteArray::number(value)); }
    // Has its own name because a bool given to add would convert to long long and print as 1 or 0.
    void addBool(const char* key, bool value) { add(key, QByteArray(value ? "true" : "false")); }
    QByteArray finish() const { return text_ + "}"; }

private:
    QByteArray text_;
};

}  // namespace

QByteArray quoted(const QString& text)
{
    QByteArray out = "\"";
    // Valid UTF-8 whatever the text holds: a name with bytes that are not UTF-8 gets U+FFFD.
    for (const char c : utf8Text(text)) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and pass the test for
        // control characters below.
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            out += QByteArray("\\u00") + QByteArray::number(u, 16).rightJustified(2, '0');
        } else {
            out += c;
        }
    }
    return out + "\"";
}

QString formatName(const QFileReader& reader)
{
    return QString::fromLatin1(reader.traits().name);
}

QByteArray describe(const QFileReader& reader)
{
    FileInfoRecord info;
    reader.getFileInfo(&info);
    QByteArray channels = "[";
    // Channels 0 and 2 give [0,2]; no channels give [].
    for (int i = 0; i < reader.channelCount(); ++i)
        channels += (i ? "," : "") + QByteArray::number(reader.channelAt(i));
    channels += "]";
    const size_t alarms = reader.alarmTableValid() ? alarmRecordsInUse(reader.alarmTable()) : 0;

    ObjectText o;
    o.add("format", quoted(formatName(reader)));
    o.add("version", (long long)reader.versionWord());
    o.add("name", quoted(reader.name()));
    o.add("text", quoted(headerText(info)));
    o.add("duration", (long long)reader.duration());
    o.add("headerValue", (long long)info.headerValue);
    o.add("frameRate", (long long)reader.frameRate());
    o.add("frameInterval", (long long)reader.frameInterval());
    o.add("width", (long long)reader.videoWidth());
    o.add("height", (long long)reader.videoHeight());
    o.add("audioType", (long long)reader.audioType());
    o.addBool("hasAudio", reader.hasAudio());
    o.add("channelCount", (long long)reader.channelCount());
    o.add("channels", channels);
    o.add("deviceType", (long long)reader.deviceType());
    o.addBool("h265", reader.isH265());
    o.add("channel", (long long)reader.channel());
    // Formatted as unsigned, since the long long overload would print a value with the top bit set
    // as negative.
    o.add("startTime", QByteArray::number(qulonglong(reader.startTime())));
    o.add("indexEntries", (long long)reader.indexEntryCount());
    o.addBool("alarmTable", reader.alarmTableValid());
    o.add("alarmRecords", (long long)alarms);
    o.add("oneChannelPerFile", (long long)info.oneChannelPerFile);
    o.add("extraCode", (long long)info.extraCode);
    return o.finish();
}

bool parseInt(const char* text, int& value)
{
    if (!text || !*text)
        return false;
    // strtol sets errno on overflow but never clears it, so an old error would reject a good
    // number.
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    // Trailing characters fail, as in "12x", and so does text without digits, where end stays at
    // its start. With a 64-bit long, 2147483648 parses without error and only the range test
    // refuses it. On failure value keeps what it had.
    if (errno != 0 || *end != '\0' || v < INT32_MIN || v > INT32_MAX)
        return false;
    value = int(v);
    return true;
}

void quietReaderLog()
{
    // Rules given in the environment stand; otherwise only the default category's debug messages
    // are turned off, and warnings still appear.
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
}

}  // namespace readerjson
