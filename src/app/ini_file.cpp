/*
 * Reads, edits and writes INI-style settings files, held in memory as an ordered list of sections,
 * each an ordered list of key/value entries, with case-folded hashes from names to positions.
 * readText checks the path through probeFile, caps the size, refuses binary content and decodes
 * UTF-8, falling back to GB18030; parse then builds the sections and keeps the first of repeated
 * keys. Lookups and setValue go through the hashes, which are rebuilt after a removal because
 * positions shift. Saving writes UTF-8 with CRLF lines through QSaveFile and escapes names so they
 * parse back the same.
 */
#include "app/ini_file.h"

#include "app/file_access.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace velmora {

// A failed load leaves an empty object, with the reason in m_loadMessage.
IniFile::IniFile(const QString &path)
{
    load(path);
}

IniFile::Text IniFile::readText(const QString &path)
{
    Text t;
    const QString where = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    // probeFile is asked first, so a pipe or device is refused without being opened, since opening
    // it could block.
    const FileProbe probe = probeFile(path);
    switch (probe.state) {
    case FileState::Regular: break;
    // Missing carries no message, unlike every other failure.
    case FileState::Missing: t.status = ReadStatus::Missing; return t;
    case FileState::NotRegular:
        t.status = ReadStatus::NotAFile;
        t.message = QStringLiteral("%1 不是普通文件（可能是文件夹或设备），不能作为设置文件读取！").arg(where);
        return t;
    case FileState::NoPermission:
        t.status = ReadStatus::NoPermission;
        t.message = QStringLiteral("没有权限读取设置文件 %1：%2").arg(where, probe.error);
        return t;
    case FileState::Failed:
        t.status = ReadStatus::Failed;
        t.message = QStringLiteral("无法读取设置文件 %1：%2").arg(where, probe.error);
        return t;
    }
    // The size is shown in MB with one decimal: 13107200 bytes give "12.5".
    if (probe.size > MaxFileSize) {
        t.status = ReadStatus::TooLarge;
        t.message = QStringLiteral("设置文件 %1 太大（%2 MB），不是设置文件，请检查或删除它后重试！")
                        .arg(where)
                        .arg(double(probe.size) / (1024 * 1024), 0, 'f', 1);
        return t;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        t.status = ReadStatus::Failed;
        t.message = QStringLiteral("无法读取设置文件 %1：%2").arg(where, f.errorString());
        return t;
    }
    // Read no more than the limit, even if the file grew since it was looked at.
    const QByteArray bytes = f.read(MaxFileSize + 1);
    // Reading one byte past the limit shows an overlong file without reading the rest of it.
    if (bytes.size() > MaxFileSize) {
        t.status = ReadStatus::TooLarge;
        t.message = QStringLiteral("设置文件 %1 太大，不是设置文件，请检查或删除它后重试！").arg(where);
        return t;
    }
    // A single NUL byte makes the whole file count as binary.
    if (bytes.contains('\0')) {
        t.status = ReadStatus::Binary;
        t.message = QStringLiteral("设置文件 %1 不是文本文件，请检查或删除它后重试！").arg(where);
        return t;
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    t.text = utf8.decode(bytes);
    // Invalid UTF-8 is decoded again as GB18030; when that codec is unavailable, the UTF-8 result
    // with its replacement characters is kept.
    if (utf8.hasError()) {
        QStringDecoder gb("GB18030");
        if (gb.isValid())
            t.text = gb.decode(bytes);
    }
    t.status = ReadStatus::Read;
    return t;
}

bool IniFile::load(const QString &path)
{
    m_path = path;
    // Earlier sections are cleared before reading, so a failed load keeps none of them, while
    // m_path already names the new file that save() will write.
    m_sections.clear();
    m_sectionIndex.clear();
    const Text t = readText(path);
    m_loadMessage = t.message;
    if (t.status != ReadStatus::Read)
        return false;
    parse(t.text);
    return true;
}

void IniFile::setContent(const QString &path, const QString &text)
{
    m_path = path;
    m_loadMessage.clear();
    // Parses the given text without touching the disk.
    parse(text);
}

void IniFile::parse(const QString &text)
{
    m_sections.clear();
    m_sectionIndex.clear();
    int current = -1;
    // A line ends at CR LF, LF or a lone CR, so no value ever holds a line break.
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = normalized.split(QLatin1Char('\n'));
    for (QString line : lines) {
        // A byte-order mark is dropped at the start of any line, not only the first.
        if (line.startsWith(QChar(0xFEFF)))
            line.remove(0, 1);
        const QString t = line.trimmed();
        // Only lines that start with ';' are comments; a ';' later in a line stays part of the
        // value.
        if (t.isEmpty() || t.startsWith(QLatin1Char(';')))
            continue;
        if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
            // "[ a ]" gives "a"; names are matched ignoring case, so a repeated section adds to
            // the first one.
            const QString name = unescapeName(t.mid(1, t.size() - 2).trimmed());
            current = sectionIndex(name);
            if (current < 0) {
                m_sections.append(Section{name, {}, {}});
                current = int(m_sections.size()) - 1;
                m_sectionIndex.insert(name.toCaseFolded(), current);
            }
            continue;
        }
        const int eq = t.indexOf(QLatin1Char('='));
        // Lines without '=', with an empty key, or before any section header are dropped.
        if (eq <= 0 || current < 0)
            continue;
        const QString key = unescapeName(t.left(eq).trimmed());
        // Values are trimmed but never unescaped.
        const QString value = t.mid(eq + 1).trimmed();
        Section &s = m_sections[current];
        // The first of repeated keys counts, as in the Windows profile functions.
        const QString folded = key.toCaseFolded();
        if (!s.index.contains(folded)) {
            s.index.insert(folded, int(s.entries.size()));
            s.entries.append(Entry{key, value});
        }
    }
}

QByteArray IniFile::toUtf8() const
{
    QString out;
    for (const Section &s : m_sections) {
        // Each line ends in CRLF, and a blank line follows each section.
        out += QLatin1Char('[') + escapeName(s.name) + QStringLiteral("]\r\n");
        for (const Entry &e : s.entries) {
            QString v = e.value;
            // Values are written unescaped, so line breaks become spaces to keep each entry on one
            // line.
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
    // The new text goes to a temporary file that replaces the old one only once it is wholly written
    // and flushed: a full disk or a failing write leaves the old file as it was.
    QSaveFile f(path);
    m_saveError.clear();
    // Unbuffered: a failing write is seen here, not lost in a flush that commit() does not report.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        m_saveError = f.errorString();
        return false;
    }
    const QByteArray bytes = toUtf8();
    // A short write or a device error drops the temporary file: after cancelWriting, commit
    // discards it and the target stays as it was.
    if (f.write(bytes) != bytes.size() || f.error() != QFileDevice::NoError) {
        m_saveError = f.errorString();
        f.cancelWriting();
        f.commit();
        return false;
    }
    if (!f.commit()) {
        m_saveError = f.errorString();
        return false;
    }
    return true;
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
    // Spaces around the number are ignored; text such as "12px" or an empty value fails toInt and
    // gives the default.
    const int v = value(section, key).trimmed().toInt(&ok);
    return ok ? v : defaultValue;
}

void IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    int i = sectionIndex(section);
    // A new section or key keeps the caller's spelling; a later lookup in another case still finds
    // it.
    if (i < 0) {
        m_sections.append(Section{section, {}, {}});
        i = int(m_sections.size()) - 1;
        m_sectionIndex.insert(section.toCaseFolded(), i);
    }
    Section &s = m_sections[i];
    const int e = entryIndex(s, key);
    if (e < 0) {
        s.index.insert(key.toCaseFolded(), int(s.entries.size()));
        s.entries.append(Entry{key, value});
    } else {
        // An existing key keeps its first spelling; only the value changes.
        s.entries[e].value = value;
    }
}

void IniFile::removeKey(const QString &section, const QString &key)
{
    const int i = sectionIndex(section);
    if (i < 0)
        return;
    const int e = entryIndex(m_sections[i], key);
    if (e >= 0) {
        m_sections[i].entries.removeAt(e);
        // Removing an entry shifts the positions after it, so the key hash is rebuilt.
        m_sections[i].reindex();
    }
}

void IniFile::removeSection(const QString &section)
{
    const int i = sectionIndex(section);
    if (i >= 0) {
        m_sections.removeAt(i);
        // Positions of later sections shift as well, so the section hash is rebuilt.
        reindexSections();
    }
}

int IniFile::sectionIndex(const QString &name) const
{
    return m_sectionIndex.value(name.toCaseFolded(), -1);
}

int IniFile::entryIndex(const Section &s, const QString &key)
{
    return s.index.value(key.toCaseFolded(), -1);
}

void IniFile::Section::reindex()
{
    index.clear();
    for (int i = 0; i < entries.size(); ++i)
        index.insert(entries[i].key.toCaseFolded(), i);
}

void IniFile::reindexSections()
{
    m_sectionIndex.clear();
    for (int i = 0; i < m_sections.size(); ++i)
        m_sectionIndex.insert(m_sections[i].name.toCaseFolded(), i);
}

QString IniFile::escapeName(const QString &name)
{
    QString out;
    out.reserve(name.size());
    for (int i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        // Spaces are escaped only at the two ends, where parse's trimming would otherwise drop
        // them.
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
    // Names without a backslash need no work and are returned unchanged.
    if (!name.contains(QLatin1Char('\\')))
        return name;
    QString out;
    for (int i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        // A trailing backslash, or one before an unknown letter, is kept as written.
        if (c != QLatin1Char('\\') || i + 1 >= name.size()) {
            out += c;
            continue;
        }
        const QChar n = name[i + 1];
        if (n == QLatin1Char('\\')) {
            out += QLatin1Char('\\');
            ++i;
        } else if (n == QLatin1Char('n')) {
            out += QLatin1Char('\n');
            ++i;
        } else if (n == QLatin1Char('r')) {
            out += QLatin1Char('\r');
            ++i;
        } else if (n == QLatin1Char('x') && i + 3 < name.size()) {
            bool ok = false;
            const ushort code = name.mid(i + 2, 2).toUShort(&ok, 16);
            if (ok) {
                out += QChar(code);
                i += 3;
            } else
                out += c;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace velmora
