#pragma once

// UI texts: the built-in English/Spanish string table, the lookup `tr` with
// named placeholders, and the translator that serves the table to Qt.
//
//     i18n::tr("note.untitled")
//     i18n::tr("backlinks.heading", {{"count", 3}})
//     i18n::tr("history.title", {{"title", note.title}})
//
// Always call it qualified: inside a QObject subclass a bare tr(...) is
// QObject::tr, which fills no placeholders.

#include <QHash>
#include <QList>
#include <QLocale>
#include <QString>
#include <QTranslator>

#include <array>
#include <span>
#include <concepts>
#include <utility>

class QCoreApplication;

namespace i18n {

// One row of STRINGS: the key and its English and Spanish texts (UTF-8).
struct UiString {
    const char *key;
    const char *english;
    const char *spanish;
};

// Every UI text by key, in table order. Both columns hold the same placeholders.
extern const std::span<const UiString> STRINGS;

// Interface-language choices (value stored under "language/interface", label
// key), in the order the settings dialog offers them. Spanish has no entry:
// it is used only when "system" resolves to it.
inline constexpr std::array<std::pair<const char *, const char *>, 2> LANGUAGES{{
    {"system", "language.system"},
    {"en", "language.english"},
}};

// A placeholder value for tr: a text, or an integer written in decimal.
struct NamedValue {
    NamedValue(QString key, QString text) : name(std::move(key)), value(std::move(text)) {}
    NamedValue(QString key, const char *text) : name(std::move(key)), value(QString::fromUtf8(text))
    {
    }
    template <std::integral T>
    NamedValue(QString key, T number) : name(std::move(key)), value(QString::number(number))
    {
    }

    QString name;
    QString value;
};

// The text of key in the interface language with each "{name}" that has a
// value filled in, in one pass (braces inside a value stay as they are).
// Without an application object the English text is used; once one exists
// the text comes through the installed translator (before install, the key).
// A key the table lacks yields the key; a placeholder without a value is
// left as written. Never throws.
QString tr(const QString &key, const QList<NamedValue> &values = {});

// The text for a count: key + "." + the interface language's plural category
// of count ("one", "other", ...), falling back to key + ".other" when the
// table has no text for that category. Every counted text has at least its
// ".one" and ".other" forms.
//
//     i18n::tr_plural("dialog.backup_result", n, {{"count", n}, {"folder", path}})
QString tr_plural(const QString &key, qint64 count, const QList<NamedValue> &values = {});

// The CLDR plural category ("zero", "one", "two", "few", "many" or "other")
// of count in language ("en" or "es").
QString plural_category(const QString &language, qint64 count);

// Fills "{name}" placeholders of text from values in one pass; the lookup-free
// half of tr.
QString fill_placeholders(const QString &text, const QList<NamedValue> &values);

// The interface-language code ("en" or "es") for a configured value: "system"
// follows system_locale's language, a LANGUAGES value stays, anything else is "en".
QString resolved_language(const QString &value, const QLocale &system_locale = QLocale::system());

// Installs the translator of the configured interface language (any text,
// resolved as resolved_language does) into app for the rest of its life
// (object name "_scrivelark_translator"), and for Spanish also Qt's own
// "qtbase_es" catalogue when it is installed ("_scrivelark_qt_translator");
// sets app's property "interfaceLanguage" to the resolved code. Called once
// at start-up, after the application object exists and before any window.
void install_configured_language(QCoreApplication &app, const QString &configured,
                                 const QLocale &system_locale = QLocale::system());

// Answers every translation request, whatever its context, from one column
// of STRINGS ("es" picks Spanish, anything else English); other texts come
// back unchanged.
class DictionaryTranslator : public QTranslator {
    Q_OBJECT
public:
    explicit DictionaryTranslator(const QString &language);

    QString translate(const char *context, const char *source_text,
                      const char *disambiguation = nullptr, int n = -1) const override;
    bool isEmpty() const override { return false; }

private:
    QHash<QString, QString> _translations;
};

} // namespace i18n
