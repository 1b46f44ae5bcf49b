// The Keymap page: one shortcut field per window action and a reset to the
// defaults. Duplicates are refused on Save, not here.

#include "presentation/i18n.h"
#include "settings/formrows.h"
#include "settings/settingsdialog.h"
#include "settings/shortcutedit.h"
#include "settings/tables.h"

#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int KEYMAP_ROW_SPACING = 8;

// Stored shortcuts are portable text, which must not be read as the
// platform's native (translated) form.
QKeySequence portable_sequence(const QString &text)
{
    return QKeySequence::fromString(text, QKeySequence::PortableText);
}

} // namespace

QWidget *SettingsDialog::_keymap_page(const settings::ShortcutMap &shortcuts)
{
    auto [page, layout] = _page_heading(i18n::tr(QStringLiteral("settings.keymap")),
                                        i18n::tr(QStringLiteral("settings.keymap.description")));
    // Closer rows than the other pages: all eight and the reset button fit
    // the page without scrolling.
    QFormLayout *form = settings::_settings_form(KEYMAP_ROW_SPACING);
    shortcut_edits = {};

    for (const auto &[action_id, label_key] : settings::SHORTCUT_LABELS) {
        const QString id(action_id);
        auto *edit =
            settings::_settings_control(new ShortcutEdit(portable_sequence(shortcuts.value(id))));
        shortcut_edits.insert(id, edit);
        form->addRow(settings::_settings_label(i18n::tr(QString(label_key))), edit);
    }

    auto *reset_button = new QPushButton(i18n::tr(QStringLiteral("keymap.reset")));
    connect(reset_button, &QPushButton::clicked, this, &SettingsDialog::_reset_shortcuts);

    layout->addLayout(form);
    layout->addSpacing(10);
    layout->addWidget(reset_button, 0, Qt::AlignLeft);
    layout->addStretch();
    return page;
}

settings::ShortcutMap SettingsDialog::shortcut_values() const
{
    settings::ShortcutMap values;
    for (const auto &[action_id, edit] : shortcut_edits)
        values.insert(action_id, edit->keySequence().toString(QKeySequence::PortableText));
    return values;
}

void SettingsDialog::_reset_shortcuts()
{
    for (const auto &[action_id, default_text] : settings::DEFAULT_SHORTCUTS) {
        if (ShortcutEdit *edit = shortcut_edits.value(QString(action_id)))
            edit->setKeySequence(portable_sequence(QString(default_text)));
    }
}
