#pragma once

// Note links in the rendered preview: rewriting [[title]] outside code into
// Markdown links under the program's own URL scheme, and reading a clicked
// link back.

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

// The URL scheme of a note link in the preview: "scrivelark-note:<id>".
inline constexpr const char *NOTE_URL_SCHEME = "scrivelark-note";

// `text` with a backslash before every ASCII punctuation character, so that
// Markdown shows it literally.
QString escape_markdown_punctuation(const QString &text);

// The Markdown link for a resolved note link: "[label](scrivelark-note:<id>)"
// with the label escaped so it shows as written and the link stays intact.
QString note_link_markdown(const QString &label, qint64 note_id);

// Replaces every match of `link_pattern` that lies outside fenced blocks
// (lines whose trimmed start is three backticks toggle them) and outside
// backtick code spans by what `replacement` returns for it. Everything else,
// line breaks included, is kept as written.
QString
rewrite_note_links(const QString &markdown, const QRegularExpression &link_pattern,
                   const std::function<QString(const QRegularExpressionMatch &)> &replacement);

// The distinct link titles (trimmed) that rewrite_note_links would look up
// in `markdown`, in first-seen order: one lookup per title and rendering.
QStringList note_link_titles(const QString &markdown, const QRegularExpression &link_pattern);

// The note id of a clicked preview link: the scheme "scrivelark-note" and a
// path of ASCII decimal digits only (no sign, space or other numerals) that
// fits a positive id. Anything else gives no value.
std::optional<qint64> note_id_from_url(const QUrl &url);
