#pragma once

#include <QHash>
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
    explicit IniFile(const QString &path); // loads when the file exists

    // Files larger than this are not settings files: they are refused rather than read into memory.
    static constexpr qint64 MaxFileSize = 4 * 1024 * 1024;

    enum class ReadStatus { Read, Missing, NotAFile, TooLarge, NoPermission, Failed, Binary };
    struct Text
    {
        ReadStatus status = ReadStatus::Failed;
        QString text;    // the decoded text (UTF-8, or GB18030 written by older installations)
        QString message; // why it was not read, for the user; empty when read or missing
    };
    // Reads a settings file's text. Looks before it opens: a folder, a pipe or a device under the
    // file's name never blocks the program or fills its memory.
    static Text readText(const QString &path);

    // Reads the file; false (and an empty store) when it cannot be read. A file that is not an INI file
    // at all (binary data) is rejected with false as well; loadMessage() then says why.
    bool load(const QString &path);
    QString loadMessage() const { return m_loadMessage; }
    // Why the last save failed (the system's text), empty after a successful one.
    QString saveError() const { return m_saveError; }
    // Sets the file save() writes, and the text its store holds.
    void setContent(const QString &path, const QString &text);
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
    struct Entry
    {
        QString key;
        QString value;
    };
    // Names are looked up through a hash of their case-folded form, so reading n keys takes time in
    // proportion to n (a file of many keys used to take minutes).
    struct Section
    {
        QString name;
        QList<Entry> entries;
        QHash<QString, int> index;
        void reindex();
    };
    int sectionIndex(const QString &name) const;
    static int entryIndex(const Section &s, const QString &key);
    void reindexSections();

    QString m_path;
    QString m_loadMessage;
    mutable QString m_saveError;
    QList<Section> m_sections;
    QHash<QString, int> m_sectionIndex;
};

} // namespace velmora
