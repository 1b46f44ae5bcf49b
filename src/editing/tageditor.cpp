#include "editing/tageditor.h"

#include "editing/flowlayout.h"
#include "editing/tagentry.h"
#include "presentation/i18n.h"
#include "presentation/plaintext.h"
#include "store/tags.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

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

QString more_tags_tool_tip(const QStringList &tags, qsizetype first_hidden, qsizetype names_shown)
{
    const qsizetype count = tags.size() - first_hidden;
    QString tip = i18n::tr_plural(QStringLiteral("tags.more_tooltip"), count,
                                  {{QStringLiteral("count"), QString::number(count)}});
    QStringList names;
    const qsizetype end = first_hidden + std::min(count, names_shown);
    for (qsizetype i = first_hidden; i < end; ++i)
        names << u'#' + tags.at(i);
    if (count > names_shown)
        names << QStringLiteral("…");
    if (!names.isEmpty())
        tip += u'\n' + names.join(u' ');
    return plain_tool_tip(tip);
}

} // namespace editing

namespace {

// As tall as the wrapped chips need at the width it is given, up to its
// maximum height; only more chips than that scroll.
class ChipArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const QWidget *content = widget();
        if (content == nullptr || content->layout() == nullptr)
            return 0;
        const QMargins margins = contentsMargins();
        const int inner = width - margins.left() - margins.right() -
                          (verticalScrollBar()->isVisible() ? verticalScrollBar()->width() : 0);
        return std::min(content->layout()->heightForWidth(inner) + margins.top() + margins.bottom(),
                        maximumHeight());
    }
    QSize sizeHint() const override
    {
        QSize hint = QScrollArea::sizeHint();
        hint.setHeight(heightForWidth(width() > 0 ? width() : hint.width()));
        return hint;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Chips added or removed change the height the area needs.
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }
};

// The lines of chips an expanded editor shows before it scrolls.
constexpr int EXPANDED_LINES = 6;
// The hidden tags a marker's tool tip names.
constexpr qsizetype TOOL_TIP_NAMES = 20;

} // namespace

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
    connect(entry, &TagEntry::remove_previous, this, &TagEditor::_remove_previous);
    _layout->addWidget(entry, 1);
}

TagEditor::~TagEditor()
{
    // The children go after this part of the editor is gone: a scroll bar
    // emptied on the way out must not call back into it.
    if (_expanded_area)
        disconnect(_expanded_area->verticalScrollBar(), nullptr, this, nullptr);
}

QString TagEditor::text() const
{
    return _text;
}

void TagEditor::setText(const QString &value)
{
    // The text given back after every save is the one shown: a great many
    // tags need not be parsed again to see that nothing changed.
    if (value == _text)
        return;
    QStringList tags = parse_tags(value);
    if (tags == _tags)
        return;
    _tags = std::move(tags);
    _text = _tags.join(QStringLiteral(", "));
    // Another note's tags start folded into one row.
    if (_expanded)
        set_expanded(false);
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
        _text += (_tags.size() > 1 ? QStringLiteral(", ") : QString()) + tags.first();
        _render();
        emit textChanged();
        _reveal_last_chip();
    }
    entry->setFocus();
}

void TagEditor::remove_tag(const QString &tag)
{
    if (_tags.removeOne(tag)) {
        _text = _tags.join(QStringLiteral(", "));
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

void TagEditor::_remove_previous()
{
    if (_tags.isEmpty())
        return;
    if (_last_chip_seen()) {
        remove_last();
        return;
    }
    // A tag the user cannot see is never removed: the key shows it instead.
    if (!_expanded)
        set_expanded(true);
    _reveal_last_chip();
}

bool TagEditor::_last_chip_seen() const
{
    const qsizetype last = _tags.size() - 1;
    if (last < 0 || last >= _chips.size() || _chips.at(last)->isHidden())
        return false;
    if (!_expanded || !isVisible())
        return true;
    const QWidget *viewport = _expanded_area->viewport();
    const QFrame *chip = _chips.at(last);
    return viewport->rect().contains(QRect(chip->mapTo(viewport, QPoint(0, 0)), chip->size()));
}

void TagEditor::_reveal_last_chip()
{
    if (!_expanded || _tags.isEmpty() || _tags.size() > _chips.size())
        return;
    // The area places the chips once its layout request is handled.
    QTimer::singleShot(0, this, [this] {
        if (_expanded && !_tags.isEmpty() && _tags.size() <= _chips.size())
            _expanded_area->ensureWidgetVisible(_chips.at(_tags.size() - 1), 0, 0);
    });
}

void TagEditor::_load_more_if_at_end()
{
    const QScrollBar *bar = _expanded_area->verticalScrollBar();
    if (!_expanded || bar->value() < bar->maximum() || _chips.size() >= _tags.size())
        return;
    _expanded_limit += EXPANDED_BATCH;
    _render();
}

void TagEditor::set_expanded(bool expanded)
{
    if (expanded == _expanded)
        return;
    const bool keyboard_on_marker = (_more && _more->hasFocus()) || (_fewer && _fewer->hasFocus());
    _expanded = expanded;
    if (expanded) {
        if (!_expanded_area) {
            _expanded_area = new ChipArea(this);
            _expanded_area->setObjectName(QStringLiteral("tagsExpanded"));
            _expanded_area->setFrameShape(QFrame::NoFrame);
            _expanded_area->setWidgetResizable(true);
            _expanded_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            auto *holder = new QWidget;
            holder->setObjectName(QStringLiteral("tagsExpandedChips"));
            _flow = new FlowLayout(holder);
            _flow->setContentsMargins(0, 0, 0, 0);
            _flow->setSpacing(_layout->spacing());
            _fewer = new QToolButton(this);
            _fewer->setObjectName(QStringLiteral("tagsFewer"));
            _fewer->setText(i18n::tr(QStringLiteral("tags.fewer")));
            _fewer->setCursor(Qt::PointingHandCursor);
            _fewer->installEventFilter(this);
            connect(_fewer, &QToolButton::clicked, this, [this] { set_expanded(false); });
            _expanded_area->setWidget(holder);
            connect(_expanded_area->verticalScrollBar(), &QScrollBar::valueChanged, this,
                    [this] { _load_more_if_at_end(); });
        }
        const int line =
            _chips.isEmpty() ? fontMetrics().height() : _chips.first()->sizeHint().height();
        _expanded_area->setMaximumHeight(EXPANDED_LINES * (line + _layout->spacing()));
        _expanded_limit = EXPANDED_BATCH;
        for (qsizetype i = 0; i < _chips.size(); ++i) {
            _layout->removeWidget(_chips.at(i));
            _flow->insertWidget(i, _chips.at(i));
        }
        _layout->insertWidget(0, _expanded_area, 2);
        // The chips take the width they can: the entry keeps enough for its
        // placeholder, which is longer in some languages than the row's room.
        _entry_minimum_width = entry->minimumWidth();
        const int placeholder =
            entry->fontMetrics().horizontalAdvance(entry->placeholderText()) + 16;
        entry->setMinimumWidth(std::max(_entry_minimum_width, placeholder));
        // Beside the entry, not after the chips: reachable however many there are.
        _layout->insertWidget(_layout->count() - 1, _fewer);
        _tab_before_entry(_fewer);
        _expanded_area->show();
        _fewer->show();
    } else {
        for (qsizetype i = 0; i < _chips.size(); ++i) {
            _flow->removeWidget(_chips.at(i));
            _layout->insertWidget(int(i), _chips.at(i));
        }
        _layout->removeWidget(_expanded_area);
        _layout->removeWidget(_fewer);
        entry->setMinimumWidth(_entry_minimum_width);
        _expanded_area->hide();
        _fewer->hide();
        _expanded_area->verticalScrollBar()->setValue(0);
    }
    _render();
    if (keyboard_on_marker) {
        if (_expanded)
            _fewer->setFocus(Qt::TabFocusReason);
        else if (_more)
            _more->setFocus(Qt::TabFocusReason);
        else
            entry->setFocus(Qt::TabFocusReason);
    }
}

void TagEditor::_tab_before_entry(QWidget *marker)
{
    // Qt orders only widgets that take the focus: the one Tab leaves for the
    // entry, skipping the editor's own frame.
    QWidget *before = entry->previousInFocusChain();
    while (before != entry && (before == marker || before->focusPolicy() == Qt::NoFocus))
        before = before->previousInFocusChain();
    if (before != entry)
        QWidget::setTabOrder(before, marker);
}

bool TagEditor::eventFilter(QObject *watched, QEvent *event)
{
    // The markers act on Enter as on Space, like a link.
    if ((watched == _more || watched == _fewer) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            static_cast<QToolButton *>(watched)->click();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void TagEditor::_render()
{
    // A chip is a few widgets: thousands of them would stall every change,
    // and no row shows that many.
    const qsizetype limit = _expanded ? _expanded_limit : qsizetype(MAX_CHIPS);
    const qsizetype built = std::min<qsizetype>(_tags.size(), limit);
    // The chips already built are given the new names: making widgets and
    // styling them costs far more than a new text, and opening a note
    // changes every chip.
    while (_chips.size() > built) {
        QFrame *chip = _chips.takeLast();
        if (QLayout *holder = chip->parentWidget()->layout())
            holder->removeWidget(chip);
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
            if (_expanded)
                _flow->insertWidget(i, chip);
            else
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
    if (_expanded) {
        for (QFrame *chip : std::as_const(_chips))
            chip->show();
        if (_more) {
            _layout->removeWidget(_more);
            _more->hide();
            _more->deleteLater();
            _more = nullptr;
        }
        _expanded_area->updateGeometry();
        return;
    }
    // The chips that fit beside the entry are shown, the rest are counted by
    // the marker: a row squeezed below the chips' width shows none legibly.
    constexpr int ENTRY_ROOM = 120;
    const int spacing = _layout->spacing();
    const int available = contentsRect().width() - ENTRY_ROOM;
    const int marker_room =
        fontMetrics().horizontalAdvance(QStringLiteral("+%1").arg(_tags.size())) + 4 * spacing;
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
            // Hidden at once: it may hold the focus that moves on.
            _more->hide();
            _more->deleteLater();
            _more = nullptr;
        }
        return;
    }
    if (!_more) {
        _more = new QToolButton;
        _more->setObjectName(QStringLiteral("tagsMore"));
        _more->setCursor(Qt::PointingHandCursor);
        _more->installEventFilter(this);
        connect(_more, &QToolButton::clicked, this, [this] { set_expanded(true); });
        _layout->insertWidget(_layout->count() - 1, _more);
        _tab_before_entry(_more);
    }
    const QString count = QString::number(rest);
    _more->setText(i18n::tr(QStringLiteral("tags.more"), {{QStringLiteral("count"), count}}));
    _more->setToolTip(editing::more_tags_tool_tip(_tags, shown, TOOL_TIP_NAMES));
}
