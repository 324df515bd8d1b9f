#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class QJsonValue;

namespace velmora {

// Finds, without building the tree, where each element of one array member of a JSON object lies in
// the file's bytes: {"documents":[{…},{…}]} gives the byte range of every {…}. Each element can then be
// parsed alone when it is needed, so a large file is never held as one parsed tree.
//
// The outline of the file (the object, its keys, separators, strings and nesting) is checked here;
// every other member's value is parsed to check it, the elements are left to their reader. A file that
// is no valid JSON is reported with the parser's own text and byte offset.
struct JsonArrayRanges
{
    enum Outcome { Found, NotJson, NoArray };
    Outcome outcome = NotJson;
    QList<QPair<qsizetype, qsizetype>> elements; // start, length
    qsizetype errorOffset = 0;                   // NotJson: byte offset of the fault
    QString errorText;                           // NotJson: what is wrong
};

JsonArrayRanges scanJsonArrayMember(const QByteArray &json, const QString &member);

// One element found by scanJsonArrayMember, parsed; `errorOffset` is then relative to the element.
// False with the parser's text when the element is no valid JSON value.
bool parseJsonElement(const QByteArray &json, QPair<qsizetype, qsizetype> range, QJsonValue &value, QString &errorText,
                      qsizetype &errorOffset);

} // namespace velmora
