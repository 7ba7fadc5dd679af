// What the page sends the player through objName_receiveData(type, data), converted into the
// toolkit's values.
#pragma once

#include <QString>
#include <QVariant>

// The kind of a JavaScript value as the page's message relay reports it, with the value: a
// number or boolean as such, a string as text, an array in its text form (its elements joined by
// commas, nested arrays flattened the same way), and nothing for any other kind.
struct JsValue {
    enum Kind { Number, Boolean, String, Array, Other };
    Kind kind = Other;
    QVariant value;
};

// The kind named by the relay's word: "number", "boolean", "string", "array"; anything else is
// Other.
JsValue::Kind jsKindNamed(const QString& word);

// JavaScript's conversion of a number to a 32-bit integer: fractions dropped, NaN and infinities
// give 0, numbers beyond the range wrap around modulo 2^32.
int jsToInt32(double number);

// The value the player hands on for a message of this type:
// - a number: an int (jsToInt32);
// - a boolean: a bool; a string: the string;
// - an array: for "boundary" a QStringList holding its text form; for "routepoints" a QVariantList
//   holding one QStringList of "longitude,latitude" points, made by pairing the comma-separated
//   items of its text form in order (an odd last item, having no partner, is left out); for any
//   other type nothing;
// - anything else: nothing (an invalid QVariant).
QVariant convertJsData(const QString& type, const JsValue& data);
