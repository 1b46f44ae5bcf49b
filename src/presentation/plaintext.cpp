#include "presentation/plaintext.h"

#include "common/text.h"

#include <QTextDocument>

QString plain_tool_tip(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() +
           QStringLiteral("</p>");
}

QString literal_label(const QString &text)
{
    return QString(text).replace(u'&', QStringLiteral("&&"));
}

QString elided_text(const QString &text, qsizetype code_points)
{
    // Each code point takes at most two units: a text that short fits whole.
    if (text.size() <= code_points)
        return text;
    QString prefix = text::left_code_points(text, code_points);
    if (prefix.size() == text.size())
        return prefix;
    return prefix + QChar(0x2026);
}
