// Writers of the GPS track documents. XML is written with Qt's XML stream writer; GeoJSON is
// written here, so that its numbers read as in the other formats. Every document is valid UTF-8:
// a name read from a recording may hold bytes that are not, which come out as U+FFFD.
#include "map/core/GpsTrackFormats.h"

#include "map/core/GpsCoordinates.h"
#include "platform/TextOutput.h"
#include "reader/GpsRecord.h"

#include <QXmlStreamWriter>

#include <cmath>

namespace {

// Turns a list of points into one complete document held in memory. trackDocument picks the writer
// for the format, and the writers share degrees, speed and utcText, so a value reads the same in
// each format. The track name goes through xmlText for GPX and KML and through jsonString for
// GeoJSON, while CSV carries no name. Coordinate order differs: GPX and CSV put latitude first,
// GeoJSON and KML longitude first. The writers do not test their points with isPlottable, so a
// caller that needs that guarantee has to filter beforehand.
constexpr int kDecimals = 8;  // 1 mm: more than any receiver resolves
const char* const kCreator = "VexaPlayerV6";
const char* const kGpxNamespace = "http://www.topografix.com/GPX/1/1";
// The speed has no element of its own in GPX 1.1: it goes into the track point's extensions,
// in the player's own namespace, in km/h.
const char* const kSpeedNamespace = "urn:x-vexaplayer:gpx-speed:1";
const char* const kKmlNamespace = "http://www.opengis.net/kml/2.2";

QString degrees(double value)
{
    // Fixed notation keeps small values out of exponent form: 0.00001 is written as 0.00001000.
    return QString::number(value, 'f', kDecimals);
}

QString speed(double kmh)
{
    return QString::number(kmh, 'f', 1);
}

QString utcText(const QDateTime& time)
{
    // For a UTC time Qt::ISODate ends in Z and leaves out milliseconds, as in
    // 2024-05-01T12:00:00Z. An invalid time gives an empty text, which CSV writes as an empty
    // field; the other writers test validity before they call this.
    return time.isValid() ? time.toUTC().toString(Qt::ISODate) : QString();
}

// The text with U+FFFD for the characters XML 1.0 cannot hold (control characters, unpaired
// surrogates, U+FFFE and U+FFFF): a name read from a recording may hold anything.
QString xmlText(const QString& rawText)
{
    const QString text = withReplacementCharacters(rawText);
    QString out;
    // Working on UCS-4 codes joins each surrogate pair into one code, so a character such as
    // U+1F600 is tested whole and kept, instead of being rejected as two surrogates.
    const QVector<uint> codes = text.toUcs4();
    for (uint code : codes) {
        const bool allowed = code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
            (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
        if (!allowed)
            code = QChar::ReplacementCharacter;
        out += QString::fromUcs4(&code, 1);
    }
    return out;
}

QByteArray gpx(const std::vector<TrackPoint>& points, const QString& rawName)
{
    const QString name = xmlText(rawName);
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    // Both namespaces are declared before the root element starts, which makes the writer put them
    // on the root. Later elements name the namespace by its URI, and the writer supplies the
    // prefix: none for GPX, vexa for the speed.
    xml.writeDefaultNamespace(QLatin1String(kGpxNamespace));
    xml.writeNamespace(QLatin1String(kSpeedNamespace), QStringLiteral("vexa"));
    xml.writeStartElement(QLatin1String(kGpxNamespace), QStringLiteral("gpx"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.1"));
    xml.writeAttribute(QStringLiteral("creator"), QLatin1String(kCreator));
    // Without points the track is left out altogether, and the document is a gpx root with its
    // attributes alone.
    if (!points.empty()) {
        xml.writeStartElement(QLatin1String(kGpxNamespace), QStringLiteral("trk"));
        xml.writeTextElement(QLatin1String(kGpxNamespace), QStringLiteral("name"), name);
        xml.writeStartElement(QLatin1String(kGpxNamespace), QStringLiteral("trkseg"));
        for (const TrackPoint& p : points) {
            xml.writeStartElement(QLatin1String(kGpxNamespace), QStringLiteral("trkpt"));
            xml.writeAttribute(QStringLiteral("lat"), degrees(p.latitude));
            xml.writeAttribute(QStringLiteral("lon"), degrees(p.longitude));
            // The order of these children matters: the GPX schema wants time before extensions.
            if (p.time.isValid())
                xml.writeTextElement(QLatin1String(kGpxNamespace), QStringLiteral("time"), utcText(p.time));
            xml.writeStartElement(QLatin1String(kGpxNamespace), QStringLiteral("extensions"));
            xml.writeTextElement(QLatin1String(kSpeedNamespace), QStringLiteral("speed"), speed(p.speedKmh));
            // Closes extensions, then the trkpt.
            xml.writeEndElement();
            xml.writeEndElement();
        }
        // Closes trkseg, then trk.
        xml.writeEndElement();
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

QByteArray csv(const std::vector<TrackPoint>& points)
{
    // The column names must stay in step with the order of the fields list below.
    QByteArray out =
        "time,latitude,longitude,speed_kmh,gcj02_latitude,gcj02_longitude,bd09_latitude,bd09_longitude\n";
    for (const TrackPoint& p : points) {
        const LatLon wgs{p.latitude, p.longitude};
        const LatLon gcj = wgs84ToGcj02(wgs);
        // BD-09 is computed from the GCJ-02 position, not from WGS-84, so the two conversions have
        // to run in this order.
        const LatLon bd = gcj02ToBd09(gcj);
        const QStringList fields{utcText(p.time),      degrees(p.latitude),   degrees(p.longitude),
                                 speed(p.speedKmh),    degrees(gcj.latitude), degrees(gcj.longitude),
                                 degrees(bd.latitude), degrees(bd.longitude)};
        // The fields need no quoting: they hold formatted numbers and ISO times, neither of which
        // contains a comma, since QString::number ignores the locale and writes a decimal point.
        out += fields.join(QLatin1Char(',')).toUtf8() + '\n';
    }
    return out;
}

// A JSON string: quotes, backslashes and control characters escaped, the rest as UTF-8.
QByteArray jsonString(const QString& text)
{
    QByteArray out = "\"";
    for (const char c : utf8Text(text)) {
        // The loop runs over UTF-8 bytes. Where char is signed, bytes from 0x80 up are negative
        // and would pass the test below 0x20; the unsigned value lets multi-byte characters
        // through untouched.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            out += "\\u00" + QByteArray::number(u, 16).rightJustified(2, '0');
        } else {
            out += c;
        }
    }
    return out + '"';
}

QByteArray jsonPosition(const TrackPoint& p)
{
    return '[' + degrees(p.longitude).toLatin1() + ", " + degrees(p.latitude).toLatin1() + ']';
}

// The arguments are pasted in as finished JSON, so text has to go through jsonString first. The
// properties come without their braces, which are added here.
QByteArray jsonFeature(const QByteArray& geometryType, const QByteArray& coordinates,
                       const QByteArray& properties)
{
    return "    {\"type\": \"Feature\", \"geometry\": {\"type\": \"" + geometryType +
        "\", \"coordinates\": " + coordinates + "}, \"properties\": {" + properties + "}}";
}

QByteArray geoJson(const std::vector<TrackPoint>& points, const QString& name)
{
    QByteArrayList features;
    // A LineString needs at least two positions, so a single point yields just its Point feature.
    if (points.size() >= 2) {
        QByteArrayList line;
        for (const TrackPoint& p : points)
            line << jsonPosition(p);
        features << jsonFeature("LineString", '[' + line.join(", ") + ']', "\"name\": " + jsonString(name));
    }
    for (const TrackPoint& p : points) {
        // A missing time is written as null, so each Point has the same two properties.
        const QByteArray time = p.time.isValid() ? jsonString(utcText(p.time)) : QByteArray("null");
        features << jsonFeature("Point", jsonPosition(p),
                                "\"time\": " + time + ", \"speed_kmh\": " + speed(p.speedKmh).toLatin1());
    }
    QByteArray out = "{\n  \"type\": \"FeatureCollection\",\n  \"features\": [";
    // The line breaks are added only when there are features; an empty list gives "features": [].
    if (!features.isEmpty())
        out += '\n' + features.join(",\n") + "\n  ";
    return out + "]\n}\n";
}

QString kmlPosition(const TrackPoint& p)
{
    // Longitude, latitude and a fixed altitude of 0, with no spaces inside, because a space
    // separates one position from the next in the LineString's coordinates.
    return degrees(p.longitude) + QLatin1Char(',') + degrees(p.latitude) + QStringLiteral(",0");
}

QByteArray kml(const std::vector<TrackPoint>& points, const QString& rawName)
{
    const QString name = xmlText(rawName);
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeDefaultNamespace(QLatin1String(kKmlNamespace));
    xml.writeStartElement(QLatin1String(kKmlNamespace), QStringLiteral("kml"));
    xml.writeStartElement(QLatin1String(kKmlNamespace), QStringLiteral("Document"));
    xml.writeTextElement(QLatin1String(kKmlNamespace), QStringLiteral("name"), name);
    // As in GeoJSON, the joined line needs two points; the single points follow in either case.
    if (points.size() >= 2) {
        QStringList line;
        for (const TrackPoint& p : points)
            line << kmlPosition(p);
        xml.writeStartElement(QLatin1String(kKmlNamespace), QStringLiteral("Placemark"));
        xml.writeTextElement(QLatin1String(kKmlNamespace), QStringLiteral("name"), name);
        xml.writeStartElement(QLatin1String(kKmlNamespace), QStringLiteral("LineString"));
        xml.writeTextElement(QLatin1String(kKmlNamespace), QStringLiteral("coordinates"),
                             line.join(QLatin1Char(' ')));
        xml.writeEndElement();
        xml.writeEndElement();
    }
    for (const TrackPoint& p : points) {
        xml.writeStartElement(QLatin1String(kKmlNamespace), QStringLiteral("Placemark"));
        if (p.time.isValid()) {
            xml.writeStartElement(QLatin1String(kKmlNamespace), QStringLiteral("TimeStamp"));
            xml.writeTextElement(QLatin1String(kKmlNamespace), QStringLiteral("when"), utcText(p.time));
            xml.writeEndElement();
        }
        xml.writeTextElement(QLatin1String(kKmlNamespace), QStringLiteral("description"),
                             speed(p.speedKmh) + QStringLiteral(" km/h"));
        xml.writeStartElement(QLatin1String(kKmlNamespace), QStringLiteral("Point"));
        xml.writeTextElement(QLatin1String(kKmlNamespace), QStringLiteral("coordinates"), kmlPosition(p));
        xml.writeEndElement();
        xml.writeEndElement();
    }
    // Closes Document, then kml.
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

}  // namespace

bool trackFormatNamed(const QString& name, TrackFormat* format)
{
    static const struct {
        const char* name;
        TrackFormat format;
    } kNames[] = {{"gpx", TrackFormat::Gpx},
                  {"csv", TrackFormat::Csv},
                  {"geojson", TrackFormat::GeoJson},
                  {"kml", TrackFormat::Kml}};
    for (const auto& entry : kNames) {
        // The comparison is case-sensitive, so "GPX" is not found. On failure *format is left as
        // the caller set it.
        if (name == QLatin1String(entry.name)) {
            *format = entry.format;
            return true;
        }
    }
    return false;
}

TrackPoint trackPointOf(const GpsFix& fix)
{
    TrackPoint point;
    point.latitude = fix.latitude;
    point.longitude = fix.longitude;
    point.speedKmh = fix.speedKmh;
    const QDate day(fix.year, fix.month, fix.day);
    const QTime time(fix.hour, fix.minute, fix.second);
    // A date such as 30 February or a second of 60 is invalid in Qt; the point then keeps its
    // position and speed but has no time.
    if (fix.hasTime && day.isValid() && time.isValid())
        point.time = QDateTime(day, time, Qt::UTC);
    return point;
}

bool isPlottable(const TrackPoint& p)
{
    // -180 and 180 are the same meridian; of the two just -180 passes.
    return std::isfinite(p.latitude) && std::isfinite(p.longitude) && std::isfinite(p.speedKmh) &&
        std::fabs(p.latitude) <= 90.0 && p.longitude >= -180.0 && p.longitude < 180.0;
}

QByteArray trackDocument(TrackFormat format, const std::vector<TrackPoint>& points, const QString& name)
{
    switch (format) {
    case TrackFormat::Gpx:
        return gpx(points, name);
    case TrackFormat::Csv:
        return csv(points);
    case TrackFormat::GeoJson:
        return geoJson(points, name);
    case TrackFormat::Kml:
        return kml(points, name);
    }
    // Reached only by a value outside the enum. Having no default label lets compilers that check
    // enum switches warn when a new format has no case.
    return QByteArray();
}
