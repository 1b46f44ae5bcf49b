#include "editing/tageditor.h"

#include "editing/tagentry.h"
#include "presentation/i18n.h"
#include "presentation/plaintext.h"
#include "store/tags.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace editing {

QString chip_tool_tip(const QString &name)
{
    return plain_tool_tip(
        i18n::tr(QStringLiteral("tags.search_tooltip"), {{QStringLiteral("tag"), name}}));
}

QString chip_button_text(const QString &name)
{
    return u'#' + literal_label(name);
}

} // namespace editing

TagEditor::TagEditor(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("tags"));
    _layout = new QHBoxLayout(this);
    _layout->setContentsMargins(0, 4, 0, 4);
    _layout->setSpacing(5);
    entry = new TagEntry;
    entry->setObjectName(QStringLiteral("tagEntry"));
    entry->setPlaceholderText(i18n::tr(QStringLiteral("note.add_tag")));
    connect(entry, &TagEntry::tag_committed, this, &TagEditor::add_tag);
    connect(entry, &TagEntry::remove_previous, this, &TagEditor::remove_last);
    _layout->addWidget(entry, 1);
}

QString TagEditor::text() const
{
    return _tags.join(QStringLiteral(", "));
}

void TagEditor::setText(const QString &value)
{
    const QStringList tags = parse_tags(value);
    if (tags == _tags)
        return;
    _tags = tags;
    _render();
    emit textChanged();
}

void TagEditor::set_read_only(bool read_only)
{
    entry->setReadOnly(read_only);
}

void TagEditor::set_tags(const QStringList &tags)
{
    entry->set_tags(tags);
}

void TagEditor::add_tag(const QString &tag)
{
    const QStringList tags = parse_tags(tag);
    if (!tags.isEmpty() && !_tags.contains(tags.first())) {
        _tags.append(tags.first());
        _render();
        emit textChanged();
    }
    entry->setFocus();
}

void TagEditor::remove_tag(const QString &tag)
{
    if (_tags.removeOne(tag)) {
        _render();
        emit textChanged();
    }
    entry->setFocus();
}

void TagEditor::remove_last()
{
    if (!_tags.isEmpty())
        remove_tag(_tags.last());
}

void TagEditor::_render()
{
    // A chip is a few widgets: thousands of them would stall every change,
    // and no row shows that many.
    const qsizetype built = std::min<qsizetype>(_tags.size(), MAX_CHIPS);
    // The chips already built are given the new names: making widgets and
    // styling them costs far more than a new text, and opening a note
    // changes every chip.
    while (_chips.size() > built) {
        QFrame *chip = _chips.takeLast();
        _layout->removeWidget(chip);
        // Later, not now: the chip being removed may be the one whose click
        // is still being delivered.
        chip->hide();
        chip->deleteLater();
    }
    for (qsizetype i = 0; i < built; ++i) {
        const QString &name = _tags.at(i);
        if (i == _chips.size()) {
            auto *chip = new QFrame;
            chip->setProperty("tagPill", true);
            auto *chip_layout = new QHBoxLayout(chip);
            chip_layout->setContentsMargins(0, 0, 0, 0);
            chip_layout->setSpacing(0);
            auto *button = new QPushButton;
            button->setProperty("tagName", true);
            button->setCursor(Qt::PointingHandCursor);
            // The chip's tag is read at the click: a chip outlives the name it
            // was made for.
            connect(button, &QPushButton::clicked, this, [this, chip] {
                if (const qsizetype at = _chips.indexOf(chip); at >= 0 && at < _tags.size())
                    emit tag_clicked(_tags.at(at));
            });
            chip_layout->addWidget(button);
            _layout->insertWidget(int(i), chip);
            _chips.append(chip);
        }
        auto *button = _chips.at(i)->findChild<QPushButton *>();
        button->setText(editing::chip_button_text(name));
        button->setToolTip(editing::chip_tool_tip(name));
    }
    _fit_chips();
}

void TagEditor::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    _fit_chips();
}

void TagEditor::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    _fit_chips();
}

void TagEditor::_fit_chips()
{
    // The chips that fit beside the entry are shown, the rest are counted by
    // the marker: a row squeezed below the chips' width shows none legibly.
    constexpr int ENTRY_ROOM = 120;
    const int spacing = _layout->spacing();
    const int available = contentsRect().width() - ENTRY_ROOM;
    const int marker_room =
        fontMetrics().horizontalAdvance(QStringLiteral("+%1").arg(_tags.size())) + 2 * spacing;
    qsizetype shown = _chips.size();
    // Before the row is shown its width is not yet the one it will have.
    if (isVisible()) {
        shown = 0;
        int used = 0;
        for (QFrame *chip : std::as_const(_chips)) {
            const int width = chip->sizeHint().width() + spacing;
            const bool last = shown + 1 == _tags.size();
            // The first chip is always shown.
            if (shown > 0 && used + width + (last ? 0 : marker_room) > available)
                break;
            used += width;
            ++shown;
        }
    }
    for (qsizetype i = 0; i < _chips.size(); ++i)
        _chips[i]->setHidden(i >= shown);

    const qsizetype rest = _tags.size() - shown;
    if (rest == 0) {
        if (_more) {
            _layout->removeWidget(_more);
            _more->deleteLater();
            _more = nullptr;
        }
        return;
    }
    if (!_more) {
        _more = new QLabel;
        _more->setObjectName(QStringLiteral("tagsMore"));
        _more->setTextFormat(Qt::PlainText);
        _layout->insertWidget(_layout->count() - 1, _more);
    }
    const QString count = QString::number(rest);
    _more->setText(i18n::tr(QStringLiteral("tags.more"), {{QStringLiteral("count"), count}}));
    _more->setToolTip(i18n::tr_plural(QStringLiteral("tags.more_tooltip"), rest,
                                      {{QStringLiteral("count"), count}}));
}
