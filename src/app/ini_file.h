#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace velmora {

// The Windows profile format used by config.ini, grid.ini and ph.ini: "[section]" lines and "key=value"
// lines, sections and keys matched without regard to case, order kept, Chinese names as plain UTF-8 text.
// Files written in GB18030 by older installations are read too. A section or key name holding "[", "]",
// "=", "\" or a line break is stored escaped ("\x5d", "\n", ...) so it reads back unchanged.
class IniFile
{
public:
    IniFile() = default;
    explicit IniFile(const QString &path);   // loads when the file exists

    // Reads the file; false (and an empty store) when it cannot be read. A file that is not an INI file
    // at all (binary data) is rejected with false as well.
    bool load(const QString &path);
    // Writes atomically (a temporary file renamed over the old one).
    bool save() const;
    bool saveAs(const QString &path) const;
    QString path() const { return m_path; }

    QStringList sections() const;
    QStringList keys(const QString &section) const;
    bool hasSection(const QString &section) const;
    bool hasKey(const QString &section, const QString &key) const;
    QString value(const QString &section, const QString &key, const QString &defaultValue = QString()) const;
    int intValue(const QString &section, const QString &key, int defaultValue = 0) const;
    void setValue(const QString &section, const QString &key, const QString &value);
    void removeKey(const QString &section, const QString &key);
    void removeSection(const QString &section);

    QByteArray toUtf8() const;
    void parse(const QString &text);

    static QString escapeName(const QString &name);
    static QString unescapeName(const QString &name);

private:
    struct Entry { QString key; QString value; };
    struct Section { QString name; QList<Entry> entries; };
    int sectionIndex(const QString &name) const;
    static int entryIndex(const Section &s, const QString &key);

    QString m_path;
    QList<Section> m_sections;
};

} // namespace velmora
