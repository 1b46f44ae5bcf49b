// The spell check's underlines in MarkdownTextEdit. They are painted over
// the text after Qt has drawn it, from the positions of the lines Qt has
// already laid out. Neither the text nor any layout changes: giving a line
// formats or extra selections has Qt shape, lay out and draw the line
// again, which costs more than the check itself when every word of a note
// is unknown to the checker. Nothing here marks the note as changed, adds
// an undo step or emits the text's change signals.

#include "editing/editor.h"

#include <QColor>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <tuple>

namespace {

const QColor UNDERLINE_COLOUR(0xe3, 0x5b, 0x66);

QTextCharFormat underline_format()
{
    QTextCharFormat underline;
    underline.setUnderlineColor(UNDERLINE_COLOUR);
    underline.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    return underline;
}

// The wave Qt draws for a spell-check underline in a font: its height
// follows the font's underline offset (or line width) within the room the
// descent leaves, its wavelength the golden ratio of its height.
struct Wave {
    qreal amplitude = 1;   // half the wave's height
    qreal half_period = 2; // one hump
    qreal pen_width = 1;
    int height = 2;  // of the band the wave fills under the baseline
    int periods = 1; // in one tile
    qreal width = 4; // of one tile
};

Wave wave_for(const QFontMetricsF &metrics)
{
    Wave wave;
    const qreal room = metrics.descent() - 1;
    const qreal base = std::max<qreal>(
        1, std::min(std::max(metrics.underlinePos(), metrics.lineWidth()), room / 2));
    wave.half_period = std::max<qreal>(2, base * 1.61803399);
    wave.amplitude = std::floor(base * 2) / 2;
    wave.pen_width = std::min(metrics.lineWidth(), 0.8 * wave.amplitude);
    wave.height = std::min(int(wave.amplitude * 2), int(std::floor(room)));
    // A tile holds whole periods and is (nearly) a whole number of pixels
    // wide, so that tiles join without a seam.
    const qreal period = 2 * wave.half_period;
    for (wave.periods = 1; wave.periods < 64; ++wave.periods) {
        const qreal width = wave.periods * period;
        if (std::abs(width - std::round(width)) < 0.05)
            break;
    }
    wave.width = std::round(wave.periods * period);
    return wave;
}

// One tile of the wave, rendered once per colour, size and pixel ratio.
QPixmap wave_tile(const Wave &wave, const QColor &colour, qreal ratio)
{
    const QString key = QStringLiteral("scrivelark-wave-%1-%2-%3-%4-%5-%6")
                            .arg(colour.rgba())
                            .arg(wave.amplitude)
                            .arg(wave.half_period)
                            .arg(wave.pen_width)
                            .arg(wave.width)
                            .arg(ratio);
    QPixmap tile;
    if (QPixmapCache::find(key, &tile))
        return tile;
    const int tile_height = std::max(1, int(wave.amplitude * 2));
    tile = QPixmap(QSize(int(std::ceil(wave.width * ratio)), int(std::ceil(tile_height * ratio))));
    tile.setDevicePixelRatio(ratio);
    tile.fill(Qt::transparent);
    // The wave runs a period past either edge, so that the ends of a tile
    // hold what the neighbouring tiles' strokes reach into.
    const qreal step = wave.width / (2 * wave.periods);
    QPainterPath path(QPointF(-2 * step, 0));
    qreal crest = wave.amplitude;
    for (qreal x = -2 * step; x < wave.width + 2 * step;) {
        x += step;
        crest = -crest;
        path.quadTo(x - step / 2, crest, x, 0);
    }
    QPainter painter(&tile);
    QPen pen(colour, wave.pen_width);
    pen.setCapStyle(Qt::SquareCap);
    painter.setPen(pen);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(0, wave.amplitude);
    painter.drawPath(path);
    painter.end();
    QPixmapCache::insert(key, tile);
    return tile;
}

// The index of the line of `layout` holding layout position `position`,
// among lines [first, last].
int line_holding(const QTextLayout &layout, int position, int first, int last)
{
    while (first < last) {
        const int middle = first + (last - first + 1) / 2;
        if (layout.lineAt(middle).textStart() <= position)
            first = middle;
        else
            last = middle - 1;
    }
    return first;
}

} // namespace

void MarkdownTextEdit::_set_underlines()
{
    _watch_underline_document();
    QList<QRect> before = _underline_rects(viewport()->rect());
    _underlines.clear();
    _underlines.reserve(_misspellings.size());
    for (const auto &misspelling : std::as_const(_misspellings))
        _underlines.append({misspelling.start, misspelling.end});
    QList<QRect> after = _underline_rects(viewport()->rect());
    // Only where an underline came or went is drawn again.
    const auto order = [](const QRect &a, const QRect &b) {
        return std::tuple(a.y(), a.x(), a.width(), a.height()) <
               std::tuple(b.y(), b.x(), b.width(), b.height());
    };
    std::sort(before.begin(), before.end(), order);
    std::sort(after.begin(), after.end(), order);
    QList<QRect> changed;
    std::set_symmetric_difference(before.cbegin(), before.cend(), after.cbegin(), after.cend(),
                                  std::back_inserter(changed), order);
    for (const QRect &rect : std::as_const(changed))
        viewport()->update(rect);
}

void MarkdownTextEdit::inputMethodEvent(QInputMethodEvent *event)
{
    QPlainTextEdit::inputMethodEvent(event);
    // Qt reports the line of a composition as changed at every step, which
    // drops its underlines: it is checked again at once rather than left
    // bare until typing pauses.
    if (_spellcheck_enabled && _spellchecker)
        run_spellcheck();
}

void MarkdownTextEdit::_clear_underlines()
{
    if (_underline_document == document())
        for (const QRect &rect : _underline_rects(viewport()->rect()))
            viewport()->update(rect);
    _underlines.clear();
}

void MarkdownTextEdit::_watch_underline_document()
{
    if (_underline_document == document())
        return;
    // Underlines set on another document are no longer this editor's to draw.
    _underlines.clear();
    disconnect(_underline_connection);
    _underline_document = document();
    _underline_connection = connect(document(), &QTextDocument::contentsChange, this,
                                    [this](int position, int removed, int added) {
                                        _underlines_follow_change(position, removed, added);
                                    });
}

void MarkdownTextEdit::_underlines_follow_change(int position, int removed, int added)
{
    if (_underlines.isEmpty())
        return;
    // Underlines after the change move with the text, and a word the change
    // touches loses its underline until the next check looks at it again.
    // Qt draws the changed lines again by itself.
    QList<std::pair<int, int>> kept;
    kept.reserve(_underlines.size());
    const int shift = added - removed;
    for (const auto &[start, end] : std::as_const(_underlines)) {
        if (end <= position)
            kept.append({start, end});
        else if (start >= position + removed)
            kept.append({start + shift, end + shift});
    }
    _underlines = std::move(kept);
}

QList<QRect> MarkdownTextEdit::_underline_rects(const QRect &area) const
{
    QList<QRect> rects;
    if (_underlines.isEmpty() || _underline_document != document())
        return rects;
    const QFontMetricsF metrics(document()->defaultFont(), viewport());
    const int band = wave_for(metrics).height;
    if (band <= 0)
        return rects;
    const QPointF offset = contentOffset();
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        if (!block.isVisible())
            continue;
        const QRectF bounds = blockBoundingGeometry(block).translated(offset);
        if (bounds.top() > area.bottom())
            break;
        const QTextLayout *layout = block.layout();
        if (bounds.bottom() < area.top() || layout->lineCount() == 0)
            continue;
        // Only the lines that meet the area: a line of a megabyte wraps into
        // thousands of them.
        const auto line_bottom = [&](int i) {
            const QTextLine line = layout->lineAt(i);
            return bounds.top() + line.y() + line.height();
        };
        int first_line = 0;
        for (int last = layout->lineCount() - 1; first_line < last;) {
            const int middle = (first_line + last) / 2;
            if (line_bottom(middle) < area.top())
                first_line = middle + 1;
            else
                last = middle;
        }
        int last_line = first_line;
        while (last_line + 1 < layout->lineCount() &&
               bounds.top() + layout->lineAt(last_line + 1).y() <= area.bottom())
            ++last_line;
        // Text an input method is composing sits in the layout's text, not the
        // document's: the underlines after it are drawn past it.
        const int preedit_at = layout->preeditAreaPosition();
        const int preedit = int(layout->preeditAreaText().size());
        const auto in_layout = [&](int position) {
            return preedit > 0 && position >= preedit_at ? position + preedit : position;
        };
        const int from =
            block.position() + std::max(0, layout->lineAt(first_line).textStart() - preedit);
        const QTextLine last_text = layout->lineAt(last_line);
        const int to = block.position() + last_text.textStart() + last_text.textLength();
        auto range =
            std::lower_bound(_underlines.cbegin(), _underlines.cend(), from,
                             [](const std::pair<int, int> &r, int at) { return r.second <= at; });
        for (; range != _underlines.cend() && range->first < to; ++range) {
            const int start = in_layout(std::max(range->first - block.position(), 0));
            const int end = in_layout(std::min(range->second - block.position(), block.length()));
            const int start_line = line_holding(*layout, start, first_line, last_line);
            for (int i = start_line; i <= last_line; ++i) {
                const QTextLine line = layout->lineAt(i);
                const int line_end = line.textStart() + line.textLength();
                if (line.textStart() >= end)
                    break;
                const qreal a = line.cursorToX(std::max(start, line.textStart()));
                const qreal b = line.cursorToX(std::min(end, line_end));
                const qreal left = bounds.left() + std::min(a, b);
                const qreal width = std::abs(b - a);
                if (width <= 0)
                    continue;
                const qreal baseline = bounds.top() + line.y() + line.ascent();
                rects.append(
                    QRect(int(left), int(std::round(baseline + 1)), int(std::ceil(width)), band));
            }
        }
    }
    return rects;
}

void MarkdownTextEdit::paintEvent(QPaintEvent *event)
{
    QPlainTextEdit::paintEvent(event);
    const QList<QRect> rects = _underline_rects(event->rect());
    if (rects.isEmpty())
        return;
    const QFontMetricsF metrics(document()->defaultFont(), viewport());
    const Wave wave = wave_for(metrics);
    const QPixmap tile = wave_tile(wave, UNDERLINE_COLOUR, viewport()->devicePixelRatioF());
    // The wave's phase is fixed to the text's left edge: a word drawn in two
    // passes (part of it scrolled into view) joins up.
    const qreal origin = contentOffset().x();
    QPainter painter(viewport());
    for (const QRect &rect : rects) {
        const qreal phase = std::fmod(rect.x() - origin, wave.width);
        painter.drawTiledPixmap(rect, tile, QPointF(phase < 0 ? phase + wave.width : phase, 0));
    }
}

QList<QTextLayout::FormatRange> MarkdownTextEdit::underlines() const
{
    QList<QTextLayout::FormatRange> out;
    if (_underline_document != document())
        return out;
    out.reserve(_underlines.size());
    const QTextCharFormat format = underline_format();
    for (const auto &[start, end] : _underlines)
        out.append({start, end - start, format});
    return out;
}
