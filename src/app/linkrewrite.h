#pragma once

// Note links in the rendered preview: rewriting [[title]] outside code into
// Markdown links under the program's own URL scheme, and reading a clicked
// link back.

#include <QRegularExpression>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// The URL scheme of a note link in the preview: "scrivelark-note:<id>".
inline constexpr const char *NOTE_URL_SCHEME = "scrivelark-note";

// The Markdown link for a resolved note link: "[label](scrivelark-note:<id>)"
// with every "[" and "]" of the label escaped so the link stays intact.
QString note_link_markdown(const QString &label, qint64 note_id);

// Replaces every match of `link_pattern` that lies outside fenced blocks
// (lines whose trimmed start is three backticks toggle them) and outside
// backtick code spans by what `replacement` returns for it. Everything else,
// line breaks included, is kept as written.
QString
rewrite_note_links(const QString &markdown, const QRegularExpression &link_pattern,
                   const std::function<QString(const QRegularExpressionMatch &)> &replacement);

// The note id of a clicked preview link: the scheme "scrivelark-note" and a
// path of ASCII decimal digits only (no sign, space or other numerals) that
// fits a positive id. Anything else gives no value.
std::optional<qint64> note_id_from_url(const QUrl &url);
