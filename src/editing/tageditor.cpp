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
    QString shown = name;
    shown.replace(u'&', QStringLiteral("&&"));
    return u'#' + shown;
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
    // The entry is always the last item and stays.
    while (_layout->count() > 1) {
        QLayoutItem *item = _layout->takeAt(0);
        // Later, not now: the chip being removed may be the one whose click
        // is still being delivered.
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    // A chip is a few widgets: thousands of them would stall every change,
    // and no row shows that many.
    const qsizetype shown = std::min<qsizetype>(_tags.size(), MAX_CHIPS);
    for (qsizetype i = 0; i < shown; ++i) {
        const QString &name = _tags.at(i);
        auto *chip = new QFrame;
        chip->setProperty("tagPill", true);
        auto *chip_layout = new QHBoxLayout(chip);
        chip_layout->setContentsMargins(0, 0, 0, 0);
        chip_layout->setSpacing(0);
        auto *button = new QPushButton(editing::chip_button_text(name));
        button->setProperty("tagName", true);
        button->setCursor(Qt::PointingHandCursor);
        button->setToolTip(editing::chip_tool_tip(name));
        connect(button, &QPushButton::clicked, this, [this, name] { emit tag_clicked(name); });
        chip_layout->addWidget(button);
        _layout->insertWidget(_layout->count() - 1, chip);
    }
    if (shown < _tags.size()) {
        const QString rest = QString::number(_tags.size() - shown);
        auto *more =
            new QLabel(i18n::tr(QStringLiteral("tags.more"), {{QStringLiteral("count"), rest}}));
        more->setObjectName(QStringLiteral("tagsMore"));
        more->setTextFormat(Qt::PlainText);
        more->setToolTip(
            i18n::tr(QStringLiteral("tags.more_tooltip"), {{QStringLiteral("count"), rest}}));
        _layout->insertWidget(_layout->count() - 1, more);
    }
}
