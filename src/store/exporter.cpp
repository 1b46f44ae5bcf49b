/*
 * Turns notes into Markdown files with a front-matter header and writes them to disk, singly or as
 * a new backup folder. note_markdown builds the text with a JSON-quoted title and tags, and
 * export_note writes it through QSaveFile. backup_markdown creates a fresh folder and exports each
 * note under a zero-padded id plus a cleaned, byte-limited title, calling the optional hook after
 * each file. Names pass through clean_stem, then fit_name, then with_suffix.
 */
#include "store/exporter.h"

#include "common/errors.h"
#include "common/folders.h"
#include "common/text.h"
#include "store/tags.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <filesystem>
#include <system_error>

namespace {

// Caps the cleaned title in code points before fit_name trims it further by bytes.
constexpr qsizetype TITLE_CODE_POINTS = 80;
// File systems take 255 bytes in a name; QSaveFile writes beside the file
// under the name plus a short random suffix, which must fit too.
constexpr qsizetype NAME_BYTES = 240;

// Escapes quotes, backslashes and the controls below 0x20, using the short forms where JSON has
// them. All other characters, non-ASCII included, are copied unchanged.
QString json_string(const QString &value)
{
    QString out;
    out.reserve(value.size() + 2);
    out += u'"';
    for (const QChar c : value) {
        switch (c.unicode()) {
        case u'"':
            out += QLatin1String("\\\"");
            break;
        case u'\\':
            out += QLatin1String("\\\\");
            break;
        case 0x08:
            out += QLatin1String("\\b");
            break;
        case 0x09:
            out += QLatin1String("\\t");
            break;
        case 0x0a:
            out += QLatin1String("\\n");
            break;
        case 0x0c:
            out += QLatin1String("\\f");
            break;
        case 0x0d:
            out += QLatin1String("\\r");
            break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += u'"';
    return out;
}

QString json_array(const QStringList &values)
{
    QStringList items;
    for (const QString &value : values)
        items.append(json_string(value));
    // An empty list gives "[]".
    return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// Drops code points from the end until prefix + stem + ".md" fits in NAME_BYTES.
QString fit_name(const QString &prefix, QString stem)
{
    // The 3 counts ".md". With an empty prefix the stem may take 237 bytes, so 80 three-byte code
    // points (240 bytes) are cut to 79.
    const qsizetype fixed = prefix.toUtf8().size() + 3;
    qsizetype count = text::code_point_count(stem);
    // The stem is re-encoded after each drop. If the count reaches 0 the stem is empty, and
    // with_suffix then substitutes the default title.
    while (count > 0 && fixed + stem.toUtf8().size() > NAME_BYTES)
        stem = text::left_code_points(stem, --count);
    return stem;
}

QString clean_stem(const QString &title)
{
    static const QRegularExpression reserved(QStringLiteral("[<>:\"/\\\\|?*\\x{0}-\\x{1f}]"),
                                             QRegularExpression::UseUnicodePropertiesOption);
    // Embeddings, overrides, isolates and the directional marks can make a
    // name read other than it is.
    static const QRegularExpression bidi_controls(
        QStringLiteral("[\\x{61c}\\x{200e}\\x{200f}\\x{202a}-\\x{202e}\\x{2066}-\\x{2069}]"));
    static const QRegularExpression ends(QStringLiteral("^[ .-]+|[ .-]+$"));
    static const QRegularExpression spaces(QString::fromLatin1(text::SPACE_CLASS) +
                                               QLatin1Char('+'),
                                           QRegularExpression::UseUnicodePropertiesOption);
    // A lone surrogate has no encoding in a file name, and regular expressions skip it.
    QString stem = text::replace_lone_surrogates(title);
    stem.remove(bidi_controls);
    // Reserved characters become dashes before the ends are trimmed, so "?Plan?" becomes "-Plan-"
    // and then "Plan".
    stem.replace(reserved, QStringLiteral("-"));
    stem.remove(ends);
    stem.replace(spaces, QStringLiteral(" "));
    return text::left_code_points(stem, TITLE_CODE_POINTS);
}

QString with_suffix(const QString &stem)
{
    // An empty stem, for example from a title made only of dots or spaces, falls back to
    // DEFAULT_NOTE_TITLE.
    return (stem.isEmpty() ? QString(DEFAULT_NOTE_TITLE) : stem) + QStringLiteral(".md");
}

[[noreturn]] void raise_system(const std::error_code &error, const QString &path)
{
    throw FileSystemError(QString::fromStdString(error.message()) + QStringLiteral(": ") + path);
}

std::filesystem::path fs_path(const QString &path)
{
    // Built from UTF-16 so the path's characters reach std::filesystem without a narrow-encoding
    // step.
    return std::filesystem::path(path.toStdU16String());
}

std::function<void(const QString &)> &backup_file_hook()
{
    // A function-local static, so one hook is shared by all callers; it stays empty until set.
    static std::function<void(const QString &)> hook;
    return hook;
}

} // namespace

QString safe_filename(const QString &title)
{
    return with_suffix(fit_name(QString(), clean_stem(title)));
}

QString note_markdown(const Note &note)
{
    QString out;
    out += QStringLiteral("---\n");
    // The id and both timestamps are written unquoted, while the title and tags go through the
    // JSON quoting.
    out += QStringLiteral("id: %1\n").arg(note.id());
    out += QStringLiteral("title: ") + json_string(note.title()) + u'\n';
    out += QStringLiteral("tags: ") + json_array(parse_tags(note.tags())) + u'\n';
    out += QStringLiteral("created: ") + note.created_at() + u'\n';
    out += QStringLiteral("updated: ") + note.updated_at() + u'\n';
    out += QStringLiteral("pinned: ") + QLatin1String(note.pinned() ? "true" : "false") + u'\n';
    out += QStringLiteral("archived: ") + QLatin1String(note.archived() ? "true" : "false") + u'\n';
    out += QStringLiteral("---\n\n");
    out += note.body();
    // A non-empty body always ends in a newline; an empty body leaves the file ending at the blank
    // line after the header.
    if (!note.body().isEmpty() && !note.body().endsWith(u'\n'))
        out += u'\n';
    return out;
}

QString export_note(const Note &note, const QString &destination)
{
    // The parent folder is created first so QSaveFile can write its temporary file beside the
    // target.
    make_folders(QFileInfo(destination).path());
    QString content = note_markdown(note);
#ifdef Q_OS_WIN
    content.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
#endif
    // Written beside the target and renamed over it, so a failed write leaves
    // any earlier file of that name whole.
    QSaveFile file(destination);
    if (!file.open(QIODevice::WriteOnly))
        throw FileSystemError(file.errorString() + QStringLiteral(": ") + destination);
    const QByteArray bytes = content.toUtf8();
    // On a short write the error text is read before cancelWriting, and the cancelled file cannot
    // replace the target on commit.
    if (file.write(bytes) != bytes.size()) {
        const QString message = file.errorString();
        file.cancelWriting();
        throw FileSystemError(message + QStringLiteral(": ") + destination);
    }
    if (!file.commit())
        throw FileSystemError(file.errorString() + QStringLiteral(": ") + destination);
    return destination;
}

QString backup_markdown(const QList<Note> &notes, const QString &destination, const QDateTime &now)
{
    const QString name = QStringLiteral("Scrivelark Backup ") +
                         now.toLocalTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    make_folders(destination);
    const QString folder = QDir(destination).filePath(name);
    std::error_code error;
    // create_directory returns false without an error when the folder already exists. That case is
    // turned into file_exists, so a backup never writes into an earlier one, and a second backup
    // in the same second fails.
    if (!std::filesystem::create_directory(fs_path(folder), error) && !error)
        error = std::make_error_code(std::errc::file_exists);
    if (error)
        raise_system(error, folder);

    for (const Note &note : notes) {
        // e.g. id 42 gives "000042 - ". The prefix also counts against the byte limit in fit_name.
        const QString prefix = QStringLiteral("%1 - ").arg(note.id(), 6, 10, QLatin1Char('0'));
        const QString file = prefix + with_suffix(fit_name(prefix, clean_stem(note.title())));
        const QString path = export_note(note, QDir(folder).filePath(file));
        // The hook receives the path of each file after it has been written.
        if (backup_file_hook())
            backup_file_hook()(path);
    }
    return folder;
}

void set_backup_file_hook(std::function<void(const QString &path)> hook)
{
    // Passing an empty function turns the hook off again.
    backup_file_hook() = std::move(hook);
}
