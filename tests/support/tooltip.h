#pragma once

// The text a tool tip shows: Qt renders a tip that might be rich text as
// HTML, any other as written.

#include <QString>
#include <QTextDocument>

namespace test_support {

inline QString shown_tool_tip(const QString &tip)
{
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

} // namespace test_support
