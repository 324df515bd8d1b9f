#include "app/ini_file.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace velmora {

IniFile::IniFile(const QString &path)
{
    load(path);
}

bool IniFile::load(const QString &path)
{
    m_path = path;
    m_sections.clear();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    if (bytes.contains('\0'))
        return false;
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        QStringDecoder gb("GB18030");
        if (gb.isValid())
            text = gb.decode(bytes);
    }
    parse(text);
    return true;
}

void IniFile::parse(const QString &text)
{
    m_sections.clear();
    int current = -1;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.startsWith(QChar(0xFEFF)))
            line.remove(0, 1);
        const QString t = line.trimmed();
        if (t.isEmpty() || t.startsWith(QLatin1Char(';')))
            continue;
        if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
            const QString name = unescapeName(t.mid(1, t.size() - 2).trimmed());
            current = sectionIndex(name);
            if (current < 0) {
                m_sections.append(Section{name, {}});
                current = int(m_sections.size()) - 1;
            }
            continue;
        }
        const int eq = t.indexOf(QLatin1Char('='));
        if (eq <= 0 || current < 0)
            continue;
        const QString key = unescapeName(t.left(eq).trimmed());
        const QString value = t.mid(eq + 1).trimmed();
        Section &s = m_sections[current];
        const int e = entryIndex(s, key);
        if (e < 0)
            s.entries.append(Entry{key, value});
    }
}

QByteArray IniFile::toUtf8() const
{
    QString out;
    for (const Section &s : m_sections) {
        out += QLatin1Char('[') + escapeName(s.name) + QStringLiteral("]\r\n");
        for (const Entry &e : s.entries) {
            QString v = e.value;
            v.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
            out += escapeName(e.key) + QLatin1Char('=') + v + QStringLiteral("\r\n");
        }
        out += QStringLiteral("\r\n");
    }
    return out.toUtf8();
}

bool IniFile::save() const
{
    return saveAs(m_path);
}

bool IniFile::saveAs(const QString &path) const
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(toUtf8());
    return f.commit();
}

QStringList IniFile::sections() const
{
    QStringList out;
    for (const Section &s : m_sections)
        out << s.name;
    return out;
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList out;
    const int i = sectionIndex(section);
    if (i >= 0) {
        for (const Entry &e : m_sections[i].entries)
            out << e.key;
    }
    return out;
}

bool IniFile::hasSection(const QString &section) const
{
    return sectionIndex(section) >= 0;
}

bool IniFile::hasKey(const QString &section, const QString &key) const
{
    const int i = sectionIndex(section);
    return i >= 0 && entryIndex(m_sections[i], key) >= 0;
}

QString IniFile::value(const QString &section, const QString &key, const QString &defaultValue) const
{
    const int i = sectionIndex(section);
    if (i < 0)
        return defaultValue;
    const int e = entryIndex(m_sections[i], key);
    return e < 0 ? defaultValue : m_sections[i].entries[e].value;
}

int IniFile::intValue(const QString &section, const QString &key, int defaultValue) const
{
    bool ok = false;
    const int v = value(section, key).trimmed().toInt(&ok);
    return ok ? v : defaultValue;
}

void IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    int i = sectionIndex(section);
    if (i < 0) {
        m_sections.append(Section{section, {}});
        i = int(m_sections.size()) - 1;
    }
    Section &s = m_sections[i];
    const int e = entryIndex(s, key);
    if (e < 0)
        s.entries.append(Entry{key, value});
    else
        s.entries[e].value = value;
}

void IniFile::removeKey(const QString &section, const QString &key)
{
    const int i = sectionIndex(section);
    if (i < 0)
        return;
    const int e = entryIndex(m_sections[i], key);
    if (e >= 0)
        m_sections[i].entries.removeAt(e);
}

void IniFile::removeSection(const QString &section)
{
    const int i = sectionIndex(section);
    if (i >= 0)
        m_sections.removeAt(i);
}

int IniFile::sectionIndex(const QString &name) const
{
    for (int i = 0; i < m_sections.size(); ++i) {
        if (m_sections[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int IniFile::entryIndex(const Section &s, const QString &key)
{
    for (int i = 0; i < s.entries.size(); ++i) {
        if (s.entries[i].key.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString IniFile::escapeName(const QString &name)
{
    QString out;
    out.reserve(name.size());
    for (int i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        const bool edgeSpace = c.isSpace() && (i == 0 || i == name.size() - 1);
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else if (c == QLatin1Char('[') || c == QLatin1Char(']') || c == QLatin1Char('=') || c == QLatin1Char(';') || edgeSpace)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

QString IniFile::unescapeName(const QString &name)
{
    if (!name.contains(QLatin1Char('\\')))
        return name;
    QString out;
    for (int i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        if (c != QLatin1Char('\\') || i + 1 >= name.size()) {
            out += c;
            continue;
        }
        const QChar n = name[i + 1];
        if (n == QLatin1Char('\\')) { out += QLatin1Char('\\'); ++i; }
        else if (n == QLatin1Char('n')) { out += QLatin1Char('\n'); ++i; }
        else if (n == QLatin1Char('r')) { out += QLatin1Char('\r'); ++i; }
        else if (n == QLatin1Char('x') && i + 3 < name.size()) {
            bool ok = false;
            const ushort code = name.mid(i + 2, 2).toUShort(&ok, 16);
            if (ok) { out += QChar(code); i += 3; }
            else out += c;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace velmora
