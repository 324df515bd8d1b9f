#include "documents/json_array_scan.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <algorithm>
#include <cstring>

namespace velmora {

namespace {

// Walks the outline of a JSON text: whitespace, strings and whole values skipped without building them.
class Outline
{
public:
    explicit Outline(const QByteArray &json) : m_p(json.constData()), m_n(json.size()) {}

    qsizetype at() const { return m_i; }
    bool atEnd() const { return m_i >= m_n; }
    char peek() const { return m_i < m_n ? m_p[m_i] : '\0'; }

    void skipSpace()
    {
        while (m_i < m_n && (m_p[m_i] == ' ' || m_p[m_i] == '\t' || m_p[m_i] == '\n' || m_p[m_i] == '\r'))
            ++m_i;
    }

    bool take(char c)
    {
        skipSpace();
        if (peek() != c)
            return false;
        ++m_i;
        return true;
    }

    // A string starting at the current byte (its quotes included in the range).
    bool skipString()
    {
        if (peek() != '"')
            return false;
        for (++m_i; m_i < m_n; ++m_i) {
            const unsigned char c = static_cast<unsigned char>(m_p[m_i]);
            if (c == '"') {
                ++m_i;
                return true;
            }
            if (c == '\\')
                ++m_i; // the escaped byte is never the closing quote
            else if (c < 0x20)
                return false;
        }
        return false;
    }

    // Any value: strings, nested objects and arrays (their brackets balanced, strings inside skipped), and
    // the bytes of a number or literal. What the value holds is checked by parsing it.
    bool skipValue()
    {
        skipSpace();
        if (atEnd())
            return false;
        const char c = peek();
        if (c == '"')
            return skipString();
        if (c == '{' || c == '[') {
            QByteArray open; // the brackets still open, innermost last
            while (m_i < m_n) {
                const char b = m_p[m_i];
                if (b == '"') {
                    if (!skipString())
                        return false;
                    continue;
                }
                if (b == '{' || b == '[') {
                    open.append(b);
                } else if (b == '}' || b == ']') {
                    if (open.isEmpty() || open.back() != (b == '}' ? '{' : '['))
                        return false;
                    open.chop(1);
                    if (open.isEmpty()) {
                        ++m_i;
                        return true;
                    }
                }
                ++m_i;
            }
            return false;
        }
        const qsizetype start = m_i;
        while (m_i < m_n && !strchr(",}] \t\r\n", m_p[m_i]))
            ++m_i;
        return m_i > start;
    }

private:
    const char *m_p;
    qsizetype m_n;
    qsizetype m_i = 0;
};

// The text of a key (between and with its quotes), escapes resolved.
QString keyText(const QByteArray &json, qsizetype start, qsizetype end)
{
    const QByteArray raw = json.mid(start, end - start);
    if (!raw.contains('\\'))
        return QString::fromUtf8(raw.mid(1, raw.size() - 2));
    return QJsonDocument::fromJson('[' + raw + ']').array().at(0).toString();
}

} // namespace

bool parseJsonElement(const QByteArray &json, QPair<qsizetype, qsizetype> range, QJsonValue &value, QString &errorText,
                      qsizetype &errorOffset)
{
    // Wrapped in an array: the parser takes any value there, a number or a text as well as an object.
    QByteArray wrapped;
    wrapped.reserve(range.second + 2);
    wrapped.append('[').append(json.constData() + range.first, range.second).append(']');
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(wrapped, &err);
    if (err.error != QJsonParseError::NoError) {
        errorText = err.errorString();
        errorOffset = std::clamp<qsizetype>(err.offset - 1, 0, range.second);
        return false;
    }
    value = doc.array().at(0);
    return true;
}

JsonArrayRanges scanJsonArrayMember(const QByteArray &json, const QString &member)
{
    JsonArrayRanges r;
    Outline o(json);
    bool isObject = false;
    bool found = false;
    QList<QPair<qsizetype, qsizetype>> elements;
    const auto outline = [&]() -> bool {
        if (!o.take('{'))
            return false;
        isObject = true;
        if (o.take('}'))
            return true;
        for (;;) {
            o.skipSpace();
            const qsizetype keyStart = o.at();
            if (!o.skipString())
                return false;
            const QString key = keyText(json, keyStart, o.at());
            if (!o.take(':'))
                return false;
            o.skipSpace();
            if (key == member && o.peek() == '[') {
                // A later member of the same name wins, as with the parsed tree.
                found = true;
                elements.clear();
                o.take('[');
                if (!o.take(']')) {
                    for (;;) {
                        o.skipSpace();
                        const qsizetype start = o.at();
                        if (!o.skipValue())
                            return false;
                        elements.append({start, o.at() - start});
                        if (o.take(']'))
                            break;
                        if (!o.take(','))
                            return false;
                    }
                }
            } else {
                const qsizetype start = o.at();
                if (!o.skipValue())
                    return false;
                QJsonValue ignored;
                QString text;
                qsizetype offset = 0;
                if (!parseJsonElement(json, {start, o.at() - start}, ignored, text, offset))
                    return false;
                if (key == member)
                    found = false;
            }
            if (o.take('}'))
                break;
            if (!o.take(','))
                return false;
        }
        o.skipSpace();
        return o.atEnd();
    };
    if (!outline()) {
        // Not understood: the parser of the whole text says what is wrong and where (a file that is
        // not even an object may still be valid JSON: then it simply holds no such array).
        QJsonParseError err;
        const QJsonDocument whole = QJsonDocument::fromJson(json, &err);
        if (err.error == QJsonParseError::NoError && !isObject) {
            r.outcome = JsonArrayRanges::NoArray;
            return r;
        }
        r.outcome = JsonArrayRanges::NotJson;
        r.errorOffset = err.error == QJsonParseError::NoError ? o.at() : err.offset;
        r.errorText = err.error == QJsonParseError::NoError ? QStringLiteral("unexpected character") : err.errorString();
        return r;
    }
    r.outcome = found ? JsonArrayRanges::Found : JsonArrayRanges::NoArray;
    r.elements = elements;
    return r;
}

} // namespace velmora
