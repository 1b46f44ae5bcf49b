/*
 * Builds a modal dialog with a fixed-width sidebar of categories beside a stack of scrollable
 * pages, and Save and Cancel beneath the pages. Each sidebar item holds its page's stack index in
 * Qt::UserRole, and _select_category turns a change of current item into a page switch.
 * preferences() copies the given value and overwrites only the fields the pages' controls show, so
 * every other field passes through unchanged. Save runs the duplicate-shortcut check and accepts
 * only when it finds none. The theme name is kept as a dialog property that the switches and the
 * web-site link read.
 */
#include "settings/settingsdialog.h"

#include "presentation/dialogs.h"
#include "presentation/i18n.h"
#include "settings/combobox.h"
#include "settings/pagecontrols.h"
#include "settings/shortcutcheck.h"
#include "settings/switch.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The dialog is fixed at this size, so a page taller than the area scrolls rather than growing the
// dialog.
constexpr int DIALOG_WIDTH = 760;
constexpr int DIALOG_HEIGHT = 550;

} // namespace

SettingsDialog::SettingsDialog(const settings::Preferences &preferences,
                               const QString &database_path, QWidget *parent)
    : QDialog(parent), _given(preferences)
{
    // Used both for the dialog property and for the Appearance page's initial selection.
    const QString &theme = preferences.theme_name;
    // Before any page exists: the switches read it when they first paint.
    setProperty(THEME_PROPERTY, theme);

    setWindowTitle(i18n::tr(QStringLiteral("settings.title")));
    setModal(true);
    // Room for the label column and the widest choice beside it.
    setFixedSize(DIALOG_WIDTH, DIALOG_HEIGHT);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    auto *content = new QWidget;
    auto *content_layout = new QHBoxLayout(content);
    content_layout->setContentsMargins(0, 0, 0, 0);
    content_layout->setSpacing(0);

    auto *navigation = new QFrame;
    navigation->setObjectName(QStringLiteral("settingsSidebar"));
    // The sidebar keeps this width; the right panel takes the remaining width through its stretch
    // factor of 1.
    navigation->setFixedWidth(180);
    auto *nav_layout = new QVBoxLayout(navigation);
    nav_layout->setContentsMargins(12, 14, 12, 14);

    category_list = new QListWidget;
    category_list->setObjectName(QStringLiteral("settingsCategories"));
    // The index stored here must match the order in which the pages are added to the stack below,
    // because _select_category passes it straight to setCurrentIndex.
    const auto add_category = [this](const char *key, int page_index) {
        auto *item = new QListWidgetItem(i18n::tr(QString::fromLatin1(key)), category_list);
        item->setData(Qt::UserRole, page_index);
    };
    add_category("settings.editor", 0);
    add_category("settings.notes", 1);
    add_category("settings.language", 2);
    add_category("settings.appearance", 3);
    add_category("settings.keymap", 4);
    // Separates the preferences from the data and information pages.
    auto *spacer = new QListWidgetItem(category_list);
    spacer->setFlags(Qt::NoItemFlags);
    spacer->setSizeHint(QSize(0, 14));
    add_category("settings.data", 5);
    add_category("settings.about", 6);
    nav_layout->addWidget(category_list, 1);

    auto *page_frame = new QFrame;
    auto *page_layout = new QVBoxLayout(page_frame);
    page_layout->setContentsMargins(28, 22, 28, 18);
    pages = new QStackedWidget;
    // The order of these calls fixes the stack indexes 0 to 6 that the categories refer to.
    pages->addWidget(_scrollable_page(_editor_page(preferences)));
    pages->addWidget(_scrollable_page(_notes_page(preferences)));
    pages->addWidget(_scrollable_page(_language_page(preferences.interface_language)));
    pages->addWidget(_scrollable_page(_appearance_page(theme)));
    pages->addWidget(_scrollable_page(_keymap_page(preferences.shortcuts)));
    pages->addWidget(_scrollable_page(_data_page(database_path)));
    pages->addWidget(_scrollable_page(_about_page()));
    page_layout->addWidget(pages, 1);

    // Made inside the dialog, so that the theme sheet decides whether its
    // buttons carry icons (it gives them none).
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    buttons->setContentsMargins(12, 8, 18, 12);
    // Save goes through the validation first, which can refuse and keep the dialog open; Cancel
    // rejects directly.
    connect(buttons, &QDialogButtonBox::accepted, this, &SettingsDialog::_validate_and_accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *right_panel = new QWidget;
    auto *right_layout = new QVBoxLayout(right_panel);
    right_layout->setContentsMargins(0, 0, 0, 0);
    right_layout->setSpacing(0);
    right_layout->addWidget(page_frame, 1);
    right_layout->addWidget(buttons);

    content_layout->addWidget(navigation);
    content_layout->addWidget(right_panel, 1);
    root->addWidget(content, 1);

    connect(category_list, &QListWidget::currentItemChanged, this,
            &SettingsDialog::_select_category);
    // Row 0 is the Editor category, whose page is also the first in the stack.
    category_list->setCurrentRow(0);
}

settings::Preferences SettingsDialog::preferences() const
{
    // Fields read from no control here, such as the interface language and the database path, keep
    // the values the dialog was given.
    settings::Preferences values = _given;
    // The theme combo's items are the theme names themselves, so the current text is the value to
    // store.
    values.theme_name = theme_combo->currentText();
    _take_editor_values(values);
    _take_notes_values(values);
    values.shortcuts = shortcut_values();
    return values;
}

void SettingsDialog::set_theme_name(const QString &name)
{
    setProperty(THEME_PROPERTY, name);
    // The switches read the theme property only when they paint, so each one is asked to repaint;
    // the link is then rebuilt in the new theme's link colour.
    for (SettingsSwitch *control : findChildren<SettingsSwitch *>())
        control->update();
    _show_website_link();
}

QScrollArea *SettingsDialog::_scrollable_page(QWidget *page)
{
    auto *area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    // The page is resized to the area's width, and with the horizontal bar off only vertical
    // scrolling remains.
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(page);
    return area;
}

std::pair<QWidget *, QVBoxLayout *> SettingsDialog::_page_heading(const QString &title,
                                                                  const QString &description)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);

    QLabel *heading = settings::plain_label(title);
    heading->setObjectName(QStringLiteral("settingsHeading"));
    QLabel *hint = settings::plain_label(description);
    hint->setObjectName(QStringLiteral("settingsHint"));
    hint->setWordWrap(true);

    layout->addWidget(heading);
    layout->addWidget(hint);
    layout->addSpacing(18);
    // The caller adds its form and buttons to this layout, below the heading, the wrapped hint and
    // an 18-pixel gap.
    return {page, layout};
}

void SettingsDialog::_validate_and_accept()
{
    // The duplicates come back in the stored portable text.
    const QStringList duplicates = settings::duplicate_shortcuts(shortcut_values().values());
    if (!duplicates.isEmpty()) {
        // Named as the fields above show them, not in their stored form.
        QStringList shown;
        for (const QString &duplicate : duplicates)
            shown.append(settings::shortcut_text(duplicate));
        dialogs().warning(
            this, i18n::tr(QStringLiteral("keymap.duplicate_title")),
            i18n::tr(QStringLiteral("keymap.duplicate_message"),
                     {{QStringLiteral("duplicates"), shown.join(QStringLiteral(", "))}}));
        // Returning without accept leaves the dialog open with every edit still in place.
        return;
    }
    QDialog::accept();
}

void SettingsDialog::_select_category(QListWidgetItem *current, QListWidgetItem *)
{
    // No current item, as when the current item is removed: the page stays as it is.
    if (current == nullptr)
        return;
    const QVariant page_index = current->data(Qt::UserRole);
    // The spacer item has no page index, so its invalid variant leaves the current page unchanged.
    if (!page_index.isValid())
        return;
    pages->setCurrentIndex(page_index.toInt());
}
