// Conversion of page messages into the toolkit's values.
#include "map/core/JsData.h"

#include <QStringList>

#include <cmath>
#include <cstdint>

namespace {

// Converts a page message into a QVariant according to the kind already stored in its JsValue. For
// arrays convertJsData also looks at the message type, through arrayValue and then routePoints,
// which pairs the comma-separated items: "1,2,3" gives the single point "1,2". An array of an
// unknown type and a value of kind Other both end as an invalid QVariant.
QVariant routePoints(const QString& text)
{
    const QStringList items = text.split(QLatin1Char(','));
    QStringList points;
    for (int i = 0; i + 1 < items.size(); i += 2)
        points << QStringLiteral("%1,%2").arg(items.at(i), items.at(i + 1));
    return QVariantList{QVariant(points)};
}

QVariant arrayValue(const QString& type, const QString& text)
{
    if (type == QLatin1String("boundary"))
        return QStringList{text};
    if (type == QLatin1String("routepoints"))
        return routePoints(text);
    return QVariant();
}

}  // namespace

JsValue::Kind jsKindNamed(const QString& word)
{
    if (word == QLatin1String("number"))
        return JsValue::Number;
    if (word == QLatin1String("boolean"))
        return JsValue::Boolean;
    if (word == QLatin1String("string"))
        return JsValue::String;
    if (word == QLatin1String("array"))
        return JsValue::Array;
    return JsValue::Other;
}

int jsToInt32(double number)
{
    if (!std::isfinite(number))
        return 0;
    const double whole = std::trunc(number);
    const double wrapped = std::fmod(whole, 4294967296.0);
    // fmod keeps the sign, so negative results are moved up into the unsigned range before the
    // cast: -1 becomes 4294967295 and comes out as -1 again, while 3000000000 wraps to
    // -1294967296.
    const double positive = wrapped < 0 ? wrapped + 4294967296.0 : wrapped;
    return static_cast<int>(static_cast<uint32_t>(positive));
}

QVariant convertJsData(const QString& type, const JsValue& data)
{
    switch (data.kind) {
    case JsValue::Number:
        return jsToInt32(data.value.toDouble());
    case JsValue::Boolean:
        return data.value.toBool();
    case JsValue::String:
        return data.value.toString();
    case JsValue::Array:
        return arrayValue(type, data.value.toString());
    case JsValue::Other:
        break;
    }
    return QVariant();
}
