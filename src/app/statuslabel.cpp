/*
 * Draws its text cut to the contents width with a trailing ellipsis, and keeps a tool tip with the
 * whole text only while the text is cut; setText and every resize recompute that tool tip from
 * shown_text(), which paintEvent also draws.
 */
#include "app/statuslabel.h"

#include "presentation/plaintext.h"

#include <QPainter>
#include <QStyle>

StatusLabel::StatusLabel(const QString &text, QWidget *parent) : QLabel(parent)
{
    // Its text holds error reasons and titles: never rich text.
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Preferred, sizePolicy().verticalPolicy());
    setText(text);
}

void StatusLabel::setText(const QString &text)
{
    QLabel::setText(text);
    _update_tool_tip();
}

QString StatusLabel::shown_text() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

QSize StatusLabel::minimumSizeHint() const
{
    const QSize whole = QLabel::minimumSizeHint();
    const QMargins margins = contentsMargins();
    // Room for the ellipsis and the margins only; the height stays QLabel's.
    return {fontMetrics().horizontalAdvance(QStringLiteral(u"\u2026")) + margins.left() +
                margins.right(),
            whole.height()};
}

void StatusLabel::paintEvent(QPaintEvent * /*event*/)
{
    QPainter painter(this);
    drawFrame(&painter);
    style()->drawItemText(&painter, contentsRect(), int(alignment()) | Qt::TextSingleLine,
                          palette(), isEnabled(), shown_text(), foregroundRole());
}

void StatusLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    _update_tool_tip();
}

void StatusLabel::_update_tool_tip()
{
    const QString shown = shown_text();
    // A null string clears the tool tip once the whole text fits.
    setToolTip(shown == text() ? QString() : plain_tool_tip(text()));
}
