// The spell check's underlines in MarkdownTextEdit. On a line of ordinary
// length they are formats of the line's layout, as a syntax highlighter
// sets them: Qt draws them with the text, where extra selections have it
// clip and draw the line again per underline, at a cost that grows with
// the square of the underlines on a line. Layout formats are no part of
// the text: setting them marks nothing as changed, adds no undo step and
// emits none of the text's change signals.

#include "editing/editor.h"

#include <QColor>
#include <QInputMethodEvent>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace {

QTextCharFormat underline_format()
{
    QTextCharFormat underline;
    underline.setUnderlineColor(QColor(0xe3, 0x5b, 0x66));
    underline.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    return underline;
}

} // namespace

void MarkdownTextEdit::_set_underlines()
{
    _watch_underline_document();
    const QTextCharFormat format = underline_format();
    const QList<std::pair<int, int>> old = std::exchange(_line_underlines, {});
    QList<QTextEdit::ExtraSelection> selections;
    QTextCursor cursor(document());
    QTextBlock block;
    for (const auto &misspelling : _misspellings) {
        if (!block.isValid() || !block.contains(misspelling.start))
            block = document()->findBlock(misspelling.start);
        if (block.length() > LONG_LINE) {
            cursor.setPosition(misspelling.start);
            cursor.setPosition(misspelling.end, QTextCursor::KeepAnchor);
            selections.append({cursor, format});
        } else {
            _line_underlines.append({misspelling.start, misspelling.end});
        }
    }
    // The lines that held underlines and those that now hold them.
    QList<int> lines;
    lines.reserve(old.size() + _line_underlines.size());
    for (const auto &range : old)
        lines.append(range.first);
    for (const auto &range : _line_underlines)
        lines.append(range.first);
    _refresh_lines(std::move(lines), true);
    setExtraSelections(selections);
}

void MarkdownTextEdit::inputMethodEvent(QInputMethodEvent *event)
{
    QPlainTextEdit::inputMethodEvent(event);
    // Qt gives the line the formats of the text being composed alone and
    // reports the whole line as changed, which drops its underlines: it is
    // checked again at once rather than left bare until typing pauses.
    if (_spellcheck_enabled && _spellchecker)
        run_spellcheck();
}

void MarkdownTextEdit::_clear_underlines()
{
    QList<int> lines;
    lines.reserve(_line_underlines.size());
    for (const auto &range : std::exchange(_line_underlines, {}))
        lines.append(range.first);
    if (_underline_document == document())
        _refresh_lines(std::move(lines), true);
    setExtraSelections({});
}

void MarkdownTextEdit::_watch_underline_document()
{
    if (_underline_document == document())
        return;
    // Underlines set on another document are no longer this editor's to mend.
    _line_underlines.clear();
    disconnect(_underline_connection);
    _underline_document = document();
    _underline_connection = connect(document(), &QTextDocument::contentsChange, this,
                                    [this](int position, int removed, int added) {
                                        _underlines_follow_change(position, removed, added);
                                    });
}

void MarkdownTextEdit::_underlines_follow_change(int position, int removed, int added)
{
    if (_line_underlines.isEmpty())
        return;
    // A line's formats keep their offsets in the line whatever happens to
    // its text: those after the change move with it, and a word the change
    // touches loses its underline until the next check looks at it again.
    QList<std::pair<int, int>> kept;
    kept.reserve(_line_underlines.size());
    const int shift = added - removed;
    for (const auto &[start, end] : std::as_const(_line_underlines)) {
        if (end <= position)
            kept.append({start, end});
        else if (start >= position + removed)
            kept.append({start + shift, end + shift});
    }
    _line_underlines = std::move(kept);
    // Only the lines at either end of the change can hold formats that are
    // now out of place: the lines between are new. Qt lays them out after
    // this signal, with the formats mended here.
    _refresh_lines({position, position + added}, false);
}

QList<QTextLayout::FormatRange> MarkdownTextEdit::_line_formats(const QTextBlock &block) const
{
    QList<QTextLayout::FormatRange> formats;
    const int from = block.position();
    const int to = from + block.length();
    auto range =
        std::lower_bound(_line_underlines.cbegin(), _line_underlines.cend(), from,
                         [](const std::pair<int, int> &r, int at) { return r.second <= at; });
    if (range == _line_underlines.cend() || range->first >= to)
        return formats;
    const QTextCharFormat format = underline_format();
    for (; range != _line_underlines.cend() && range->first < to; ++range) {
        const int start = std::max(range->first, from);
        const int end = std::min(range->second, to);
        if (end > start)
            formats.append({start - from, end - start, format});
    }
    return formats;
}

void MarkdownTextEdit::_refresh_lines(QList<int> positions, bool mark_dirty)
{
    QTextDocument *doc = document();
    const int last_position = std::max(0, doc->characterCount() - 1);
    std::sort(positions.begin(), positions.end());
    // Lines whose formats changed are laid out and drawn again, one run of
    // neighbouring lines at a time, so that nothing between runs is.
    QTextBlock run_first;
    QTextBlock run_last;
    const auto flush = [&] {
        if (mark_dirty && run_first.isValid())
            doc->markContentsDirty(run_first.position(),
                                   run_last.position() + run_last.length() - run_first.position());
        run_first = run_last = QTextBlock();
    };
    QTextBlock block;
    for (const int position : std::as_const(positions)) {
        const int at = std::clamp(position, 0, last_position);
        if (block.isValid() && block.contains(at))
            continue;
        block = doc->findBlock(at);
        if (!block.isValid())
            continue;
        QTextLayout *layout = block.layout();
        QList<QTextLayout::FormatRange> formats = _line_formats(block);
        // Text an input method is still composing sits in the layout's text,
        // not the document's, and has formats of its own in the same list:
        // they stay until the composition ends, and the underlines after it
        // move past it.
        if (const int preedit = int(layout->preeditAreaText().size()); preedit > 0) {
            const int from = layout->preeditAreaPosition();
            for (QTextLayout::FormatRange &range : formats) {
                if (range.start >= from)
                    range.start += preedit;
                else if (range.start + range.length > from)
                    range.length += preedit;
            }
            const QTextCharFormat underline = underline_format();
            for (const QTextLayout::FormatRange &range : layout->formats())
                if (range.start >= from && range.start + range.length <= from + preedit &&
                    range.format != underline)
                    formats.append(range);
            std::stable_sort(formats.begin(), formats.end(),
                             [](const auto &a, const auto &b) { return a.start < b.start; });
        }
        // Unchanged formats are left alone: setting them has Qt lay the line out again.
        if (layout->formats() == formats)
            continue;
        layout->setFormats(formats);
        if (!run_last.isValid() || run_last.next() != block) {
            flush();
            run_first = block;
        }
        run_last = block;
    }
    flush();
}

QList<QTextLayout::FormatRange> MarkdownTextEdit::underlines() const
{
    QList<QTextLayout::FormatRange> out;
    if (_underline_document == document()) {
        QTextBlock block;
        for (const auto &range : _line_underlines) {
            if (block.isValid() && block.contains(range.first))
                continue;
            block = document()->findBlock(range.first);
            for (QTextLayout::FormatRange format : block.layout()->formats()) {
                format.start += block.position();
                out.append(format);
            }
        }
    }
    for (const QTextEdit::ExtraSelection &selection : extraSelections())
        out.append({selection.cursor.selectionStart(),
                    selection.cursor.selectionEnd() - selection.cursor.selectionStart(),
                    selection.format});
    std::sort(out.begin(), out.end(),
              [](const auto &a, const auto &b) { return a.start < b.start; });
    return out;
}
