#include "app/windowsettings.h"

#include <QSettings>

#include <climits>

QString settings_text(const QVariant &value)
{
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

std::optional<qint64> settings_whole_number(const QVariant &value)
{
    bool ok = false;
    const qint64 number = settings_text(value).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return number;
}

std::optional<QSize> settings_size(const QVariant &value)
{
    if (!value.canConvert<QSize>())
        return std::nullopt;
    const QSize size = value.toSize();
    if (!size.isValid())
        return std::nullopt;
    return size;
}

QSize fit_to_screen(const QSize &size, const QSize &available)
{
    if (!available.isValid() || available.isEmpty())
        return size;
    return size.boundedTo(available);
}

namespace {

QString choice(const QSettings &settings, const QString &key, const QString &fallback,
               const QStringList &choices)
{
    const QString value = settings_text(settings.value(key, fallback));
    return choices.contains(value) ? value : fallback;
}

} // namespace

WindowSettings read_window_settings(const QSettings &settings, const SettingsChoices &choices)
{
    WindowSettings result;
    result.interface_language = choice(settings, QStringLiteral("language/interface"),
                                       QStringLiteral("system"), choices.interface_languages);
    result.theme_name =
        choice(settings, QStringLiteral("theme"), QStringLiteral("Dark"), choices.themes);
    result.editor_width_mode = choice(settings, QStringLiteral("appearance/editor_width"),
                                      QStringLiteral("cozy"), choices.editor_widths);
    const QString first_font = choices.fonts.value(0, QStringLiteral("monospace"));
    result.editor_font_family =
        choice(settings, QStringLiteral("appearance/editor_font"), first_font, choices.fonts);

    // A size that is not a whole number would otherwise stop the start-up.
    const auto size = settings_whole_number(
        settings.value(QStringLiteral("appearance/editor_font_size"), DEFAULT_EDITOR_FONT_SIZE));
    result.editor_font_size = size && *size >= INT_MIN && *size <= INT_MAX
                                  ? static_cast<int>(*size)
                                  : DEFAULT_EDITOR_FONT_SIZE;
    result.auto_pair_enabled = settings.value(QStringLiteral("editor/auto_pair"), true).toBool();

    // An empty text under the newer key means "off" and hides the older key.
    QString language;
    const QString language_key = QStringLiteral("editor/spellcheck_language");
    if (settings.contains(language_key))
        language = settings_text(settings.value(language_key));
    else if (settings.value(QStringLiteral("editor/spellcheck"), true).toBool())
        language = QStringLiteral("en");
    if (!language.isEmpty() && choices.spellcheck_languages.contains(language))
        result.spellcheck_language = language;

    result.note_sort_by =
        choice(settings, QStringLiteral("notes/sort_by"), QStringLiteral("modified"),
               {QStringLiteral("modified"), QStringLiteral("newest")});
    result.startup_mode =
        choice(settings, QStringLiteral("notes/startup_mode"), QStringLiteral("last"),
               {QStringLiteral("last"), QStringLiteral("latest"), QStringLiteral("new")});
    result.search_archived =
        settings.value(QStringLiteral("notes/search_archived"), false).toBool();
    result.confirm_deletion =
        settings.value(QStringLiteral("notes/confirm_deletion"), true).toBool();
    return result;
}
