/*
 * Tests the dictionary-based translation layer: the integrity of its string table, exact English
 * and Spanish texts, placeholder filling, plural categories and counted texts. It also covers
 * resolving the language from a stored setting and the system locale, and installing translators
 * on the application. Most tests install a DictionaryTranslator for one language, call i18n::tr or
 * tr_plural, and remove the translator before comparing. init clears the interfaceLanguage
 * property and cleanup deletes translators left by install_configured_language, so each test
 * starts with none installed and tr returns keys unchanged.
 */
#include "presentation/i18n.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QtTest>

#include <algorithm>
#include <tuple>

using i18n::NamedValue;

namespace {

// Collects every brace pair with no brace inside, braces kept, as a set, so order and repeats do
// not count. "{a} {b} {a}" gives {a} and {b}, and "{{a}}" gives only {a}.
QSet<QString> placeholders(const QString &text)
{
    QSet<QString> names;
    static const QRegularExpression pattern(QStringLiteral("\\{[^{}]*\\}"));
    for (const QRegularExpressionMatch &m : pattern.globalMatch(text))
        names.insert(m.captured());
    return names;
}

// Alternating name, value pairs.
QList<NamedValue> named(const QStringList &flat)
{
    QList<NamedValue> values;
    // Stops before an unpaired last name, so {"a", "1", "b"} gives only a = 1.
    for (qsizetype i = 0; i + 1 < flat.size(); i += 2)
        values.append(NamedValue(flat[i], flat[i + 1]));
    return values;
}

// Finds translators left by an earlier test by object name among the application's direct
// children. install_configured_language is checked below to leave one under the first name.
void remove_installed_translators()
{
    for (const char *name : {"_scrivelark_translator", "_scrivelark_qt_translator"}) {
        const auto translators = QCoreApplication::instance()->findChildren<QTranslator *>(
            QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
        for (QTranslator *translator : translators)
            delete translator; // a deleted translator leaves the application
    }
}

} // namespace

class TestI18n : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void table_integrity();
    void exact_texts_data();
    void exact_texts();
    void given_spanish_texts_data();
    void given_spanish_texts();
    void languages_table();

    void key_before_install();
    void fill_placeholders_data();
    void fill_placeholders();
    void tr_with_values_data();
    void tr_with_values();

    void spanish_questions_and_exclamations_open();
    void plural_category_data();
    void plural_category();
    void counted_texts_data();
    void counted_texts();
    void every_counted_text_is_checked();

    void resolved_language_data();
    void resolved_language();
    void install_configured_language_data();
    void install_configured_language();
    void translator_answers_any_context_data();
    void translator_answers_any_context();
};

void TestI18n::initTestCase()
{
    // Test mode points QStandardPaths at test locations, so nothing here touches the user's own.
    QStandardPaths::setTestModeEnabled(true);
}

void TestI18n::init()
{
    // Setting an invalid QVariant removes the dynamic property that counted_texts and
    // install_configured_language set.
    QCoreApplication::instance()->setProperty("interfaceLanguage", QVariant());
}

void TestI18n::cleanup()
{
    remove_installed_translators();
}

void TestI18n::table_integrity()
{
    QSet<QString> keys;
    // Accepts lower-case words of letters and underscores joined by single dots.
    // "history.reason.before_restore" and "about" pass; digits, capitals, a leading or trailing
    // dot or "a..b" fail.
    static const QRegularExpression key_form(QStringLiteral("^[a-z_]+(\\.[a-z_]+)+$|^[a-z_]+$"));
    for (const i18n::UiString &row : i18n::STRINGS) {
        const QString key = QString::fromUtf8(row.key);
        const QString english = QString::fromUtf8(row.english);
        const QString spanish = QString::fromUtf8(row.spanish);
        // The second occurrence of a key fails with that key in the message.
        QVERIFY2(!keys.contains(key), qPrintable("duplicate key " + key));
        keys.insert(key);
        QVERIFY2(key_form.match(key).hasMatch(), qPrintable(key));
        QVERIFY2(!english.isEmpty(), qPrintable(key));
        // This one key alone may have an empty Spanish text.
        if (key != u"settings.appearance.description")
            QVERIFY2(!spanish.isEmpty(), qPrintable(key));
        // Compared as sets, so Spanish may reorder or repeat placeholders but not add, drop or
        // rename one.
        QCOMPARE(placeholders(spanish), placeholders(english));
        // A text that ends in an ellipsis does so in both languages.
        QCOMPARE(spanish.endsWith(QChar(0x2026)), english.endsWith(QChar(0x2026)));
    }
}

// Each row pins one key's exact English and Spanish text down to spacing and punctuation, such as
// two spaces before a count, or one ellipsis character against three full stops.
void TestI18n::exact_texts_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("spanish");
    QTest::newRow("two spaces before count") << "backlinks.heading"
                                             << "BACKLINKS  {count}"
                                             << "ENLACES ENTRANTES  {count}";
    // English keeps a space before the blank line and Spanish does not; both must stay as written.
    QTest::newRow("space before line breaks only in English")
        << "dialog.delete_note"
        << "Delete this note? \n\nThis action cannot be undone!"
        << QString::fromUtf8("¿Eliminar esta nota?\n\n¡Esta acción no se puede deshacer!");
    QTest::newRow("three full stops") << "keymap.enter_combo"
                                      << "Enter new Combo..."
                                      << "Introduce una nueva combinación...";
    QTest::newRow("two full stops")
        << "about.summary"
        << "An offline-first Markdown notes application. Named Scrivelark because it made me "
           "chuckle more than it should.."
        << QString::fromUtf8("Una aplicación privada de notas Markdown que funciona sin conexión. "
                             "Tus notas permanecen en este dispositivo salvo que decidas moverlas "
                             "o exportarlas.");
    QTest::newRow("empty Spanish description") << "settings.appearance.description"
                                               << "Customize how Scrivelark looks."
                                               << "";
    QTest::newRow("ellipsis character") << "note.add_tag" << QString::fromUtf8("Add tag\u2026")
                                        << QString::fromUtf8("A\u00f1adir etiqueta\u2026");
    QTest::newRow("middle dots")
        << "status.metrics.other"
        << QString::fromUtf8("{words} words \u00b7 {minutes} min \u00b7 {state}")
        << QString::fromUtf8("{words} palabras \u00b7 {minutes} min \u00b7 {state}");
    QTest::newRow("em dash") << "history.title" << QString::fromUtf8("History \u2014 {title}")
                             << QString::fromUtf8("Historial \u2014 {title}");
    QTest::newRow("line break") << "dialog.backup_result.other"
                                << "Exported {count} notes to:\n{folder}"
                                << "Se exportaron {count} notas a:\n{folder}";
    QTest::newRow("Spanish label in both")
        << "language.spanish" << QString::fromUtf8("Español") << QString::fromUtf8("Español");
    QTest::newRow("product name") << "app.name"
                                  << "Scrivelark"
                                  << "Scrivelark";
    QTest::newRow("first of the table kept unasked") << "common.save"
                                                     << "Save"
                                                     << "Guardar";
    QTest::newRow("reason key") << "history.reason.before_restore"
                                << "Before restore"
                                << "Antes de restaurar";
}

void TestI18n::exact_texts()
{
    QFETCH(QString, key);
    QFETCH(QString, english);
    QFETCH(QString, spanish);
    const auto row = std::find_if(i18n::STRINGS.begin(), i18n::STRINGS.end(),
                                  [&](const i18n::UiString &r) { return key == r.key; });
    QVERIFY(row != i18n::STRINGS.end());
    QCOMPARE(QString::fromUtf8(row->english), english);
    QCOMPARE(QString::fromUtf8(row->spanish), spanish);

    // The Spanish translator must return exactly the table's Spanish, so a translator that changed
    // or dropped a text fails here as well.
    i18n::DictionaryTranslator spanish_translator(QStringLiteral("es"));
    const QString answer = spanish_translator.translate("Scrivelark", key.toUtf8().constData());
    QCOMPARE(answer, spanish);
    QVERIFY(!answer.isNull()); // an empty text must not read as "no translation"
}

// Every Spanish text that the design fixes, key by key. The note menu shows
// two of them in title case only ("Desfijar", "Archivar"): those rows hold
// the text as shown.
void TestI18n::given_spanish_texts_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("spanish");
    QTest::addColumn<bool>("title_case");
    const std::tuple<const char *, const char *, bool> rows[] = {
        {"app.name", "Scrivelark", false},
        {"settings.appearance.description", "", false},
        {"about.version", "Versión {version}", false},
        {"about.summary",
         "Una aplicación privada de notas Markdown que funciona sin conexión. Tus notas permanecen "
         "en este dispositivo salvo que decidas moverlas o exportarlas.",
         false},
        {"about.url", "Sitio web: {website}", false},
        {"about.forum", "Foro: {forum}", false},
        {"spellcheck.suggestion_heading", "Ortografía: {word}", false},
        {"spellcheck.add_personal", "Añadir al diccionario personal", false},
        {"keymap.enter_combo", "Introduce una nueva combinación...", false},
        {"keymap.duplicate_message",
         "Cada acción necesita un atajo único. Duplicados: {duplicates}", false},
        {"language.system", "Predeterminado del sistema", false},
        {"language.english", "Inglés", false},
        {"language.spanish", "Español", false},
        {"language.changed_message",
         "Reinicia Scrivelark para aplicar el nuevo idioma de la interfaz.", false},
        {"status.metrics.one", "{words} palabra · {minutes} min · {state}", false},
        {"status.metrics.other", "{words} palabras · {minutes} min · {state}", false},
        {"status.link_not_found", "Nota no encontrada: {title}", false},
        {"backlinks.heading", "ENLACES ENTRANTES  {count}", false},
        {"dialog.backup_result.one", "Se exportó {count} nota a:\n{folder}", false},
        {"dialog.backup_result.other", "Se exportaron {count} notas a:\n{folder}", false},
        {"dialog.delete_note", "¿Eliminar esta nota?\n\n¡Esta acción no se puede deshacer!", false},
        {"dialog.delete_named_note", "¿Eliminar «{title}»?\n\n¡Esta acción no se puede deshacer!",
         false},
        {"history.title", "Historial — {title}", false},
        {"history.empty",
         "Aún no hay revisiones anteriores. Scrivelark crea una antes de la primera edición y "
         "periódicamente mientras escribes.",
         false},
        {"action.new", "Nueva nota", false},
        {"action.find", "Enfocar búsqueda", false},
        {"action.save", "Guardar ahora", false},
        {"action.preview", "Alternar vista previa Markdown", false},
        {"action.delete", "Eliminar nota", false},
        {"action.pin", "Fijar o desfijar nota", false},
        {"action.archive", "Archivar o restaurar nota", false},
        {"action.history", "Mostrar historial de la nota", false},
        {"note.pin", "FIJAR", false},
        {"note.restore", "RESTAURAR", false},
        {"note.unpin", "Desfijar", true},
        {"note.archive", "Archivar", true},
    };
    // The key doubles as the row name.
    for (const auto &[key, spanish, title_case] : rows)
        QTest::newRow(key) << QString::fromUtf8(key) << QString::fromUtf8(spanish) << title_case;
}

// First checks the translator against the table. For the two title-case rows it then raises the
// first letter and lowers the rest, so "ARCHIVAR" would compare as "Archivar"; other rows compare
// unchanged.
void TestI18n::given_spanish_texts()
{
    QFETCH(QString, key);
    QFETCH(QString, spanish);
    QFETCH(bool, title_case);
    const auto row = std::find_if(i18n::STRINGS.begin(), i18n::STRINGS.end(),
                                  [&](const i18n::UiString &r) { return key == r.key; });
    QVERIFY(row != i18n::STRINGS.end());
    QString text = i18n::DictionaryTranslator(QStringLiteral("es"))
                       .translate("Scrivelark", key.toUtf8().constData());
    QCOMPARE(text, QString::fromUtf8(row->spanish));
    if (title_case && !text.isEmpty())
        text = text.left(1).toUpper() + text.mid(1).toLower();
    QCOMPARE(text, spanish);
}

// Only two choices exist, the system default first and English second. Spanish is reached only
// through a Spanish system locale, as resolved_language_data shows.
void TestI18n::languages_table()
{
    QCOMPARE(i18n::LANGUAGES.size(), std::size_t(2));
    QCOMPARE(QString::fromUtf8(i18n::LANGUAGES[0].first), QStringLiteral("system"));
    QCOMPARE(QString::fromUtf8(i18n::LANGUAGES[0].second), QStringLiteral("language.system"));
    QCOMPARE(QString::fromUtf8(i18n::LANGUAGES[1].first), QStringLiteral("en"));
    QCOMPARE(QString::fromUtf8(i18n::LANGUAGES[1].second), QStringLiteral("language.english"));
}

// With no translator installed, tr returns the key itself. Values do not change it, because the
// key holds no placeholder.
void TestI18n::key_before_install()
{
    QCOMPARE(i18n::tr(QStringLiteral("note.untitled")), QStringLiteral("note.untitled"));
    QCOMPARE(i18n::tr(QStringLiteral("backlinks.heading"), {{"count", 3}}),
             QStringLiteral("backlinks.heading"));
}

// Filling is one pass: each {name} with a value is replaced, inserted values are not scanned
// again, and braces that form no placeholder stay as they are.
void TestI18n::fill_placeholders_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no values keeps braces") << "A {x} B" << QStringList{} << "A {x} B";
    QTest::newRow("two names") << "{a}-{b}" << QStringList{"a", "1", "b", "2"} << "1-2";
    QTest::newRow("name used twice") << "{a}{a}" << QStringList{"a", "x"} << "xx";
    // The value "{b}" for a is inserted literally while the original {b} becomes B, giving "{b}
    // B".
    QTest::newRow("value not rescanned")
        << "{a} {b}" << QStringList{"a", "{b}", "b", "B"} << "{b} B";
    QTest::newRow("value naming itself") << "{a}" << QStringList{"a", "{a}"} << "{a}";
    QTest::newRow("unused value ignored") << "plain" << QStringList{"a", "1"} << "plain";
    QTest::newRow("placeholder without value stays")
        << "{a} {missing}" << QStringList{"a", "1"} << "1 {missing}";
    // Only the inner {a} is a placeholder, so "{{a}}" becomes "{1}".
    QTest::newRow("doubled braces") << "{{a}}" << QStringList{"a", "1"} << "{1}";
    // The first brace meets another opening brace before any closing one, so "{a " stays literal
    // and only the second {a} is filled, giving "{a 1".
    QTest::newRow("unclosed brace") << "{a {a}" << QStringList{"a", "1"} << "{a 1";
    QTest::newRow("lone closing brace") << "} {a}" << QStringList{"a", "1"} << "} 1";
    QTest::newRow("empty value") << "[{a}]" << QStringList{"a", ""} << "[]";
    QTest::newRow("non-ASCII around") << QString::fromUtf8("Ortografía: {word}…")
                                      << QStringList{"word", QString::fromUtf8("naïve")}
                                      << QString::fromUtf8("Ortografía: naïve…");
}

void TestI18n::fill_placeholders()
{
    QFETCH(QString, text);
    QFETCH(QStringList, values);
    QFETCH(QString, expected);
    QCOMPARE(i18n::fill_placeholders(text, named(values)), expected);
}

// Each row fills the text translated for language. A key missing from the table comes back as
// given, and a language other than Spanish gives English.
void TestI18n::tr_with_values_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("expected");
    QTest::newRow("en heading") << "en"
                                << "backlinks.heading" << QStringList{"count", "3"}
                                << "BACKLINKS  3";
    QTest::newRow("es heading") << "es"
                                << "backlinks.heading" << QStringList{"count", "3"}
                                << "ENLACES ENTRANTES  3";
    QTest::newRow("en heading without values")
        << "en"
        << "backlinks.heading" << QStringList{} << "BACKLINKS  {count}";
    // The title value holds placeholders of its own, and they stay unfilled because the result is
    // not scanned again.
    QTest::newRow("title with braces") << "en"
                                       << "history.title" << QStringList{"title", "{count} {title}"}
                                       << QString::fromUtf8("History \u2014 {count} {title}");
    QTest::newRow("es title with braces") << "es"
                                          << "history.title" << QStringList{"title", "{title}"}
                                          << QString::fromUtf8("Historial \u2014 {title}");
    QTest::newRow("all three metrics")
        << "es"
        << "status.metrics.one"
        << QStringList{"words", "1", "minutes", "1", "state", QString::fromUtf8("Guardado")}
        << QString::fromUtf8("1 palabra \u00b7 1 min \u00b7 Guardado");
    QTest::newRow("two lines") << "en"
                               << "dialog.backup_result.other"
                               << QStringList{"count", "2", "folder", "/tmp/{x}"}
                               << "Exported 2 notes to:\n/tmp/{x}";
    QTest::newRow("unknown key with values")
        << "es"
        << "no.such.key" << QStringList{"count", "3"} << "no.such.key";
    QTest::newRow("unknown key with braces") << "en"
                                             << "{count}" << QStringList{} << "{count}";
    QTest::newRow("any other text is English") << "fr"
                                               << "note.untitled" << QStringList{} << "Untitled";
    // An empty Spanish text comes back empty, not replaced by the key or by English.
    QTest::newRow("empty Spanish text") << "es"
                                        << "settings.appearance.description" << QStringList{} << "";
}

void TestI18n::tr_with_values()
{
    QFETCH(QString, language);
    QFETCH(QString, key);
    QFETCH(QStringList, values);
    QFETCH(QString, expected);
    // The translator lives on the stack, so it is removed before QCOMPARE, which returns on
    // failure.
    i18n::DictionaryTranslator translator(language);
    QCoreApplication::installTranslator(&translator);
    const QString text = i18n::tr(key, named(values));
    QCoreApplication::removeTranslator(&translator);
    QCOMPARE(text, expected);
}

// Spanish opens every question and exclamation with its inverted mark.
void TestI18n::spanish_questions_and_exclamations_open()
{
    for (const i18n::UiString &row : i18n::STRINGS) {
        const QString spanish = QString::fromUtf8(row.spanish);
        // Counts are compared, not positions: "¿Eliminar?" passes while "Eliminar?" fails.
        QVERIFY2(spanish.count(u'?') == spanish.count(QChar(0x00bf)), row.key);
        QVERIFY2(spanish.count(u'!') == spanish.count(QChar(0x00a1)), row.key);
    }
}

// Both languages give "one" for 1 and "other" for 0, 2 and 21. For a million, Spanish gives "many"
// and English stays "other".
void TestI18n::plural_category_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("category");
    for (const char *language : {"en", "es"}) {
        QTest::addRow("%s 0", language) << language << qint64(0) << "other";
        QTest::addRow("%s 1", language) << language << qint64(1) << "one";
        QTest::addRow("%s 2", language) << language << qint64(2) << "other";
        QTest::addRow("%s 21", language) << language << qint64(21) << "other";
    }
    QTest::newRow("en million") << "en" << qint64(1000000) << "other";
    QTest::newRow("es million") << "es" << qint64(1000000) << "many";
}

void TestI18n::plural_category()
{
    QFETCH(QString, language);
    QFETCH(qint64, count);
    QFETCH(QString, category);
    QCOMPARE(i18n::plural_category(language, count), category);
}

namespace {

// Every text that shows a number, in both languages, with 0, 1 and 2: the
// key as callers pass it (a plural set by its stem) and the number's name.
struct CountedText {
    // The key callers pass: a plural set's stem without .one or .other, or a whole key.
    const char *key;
    // The name of the placeholder that carries the number.
    const char *number;
    // True when the text goes through tr_plural, false when it goes through tr.
    bool plural;
};

constexpr CountedText COUNTED_TEXTS[] = {
    {"status.metrics", "words", true},
    {"dialog.backup_result", "count", true},
    {"backlinks.heading", "count", false},
    {"tags.more", "count", false},
    {"tags.more_tooltip", "count", true},
    {"notice.conflicts_kept", "count", true},
};

} // namespace

// The million row expects the same wording as the "other" form, even though Spanish files a
// million under "many". "tags.more" is checked only with a count of 2.
void TestI18n::counted_texts_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("key");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("expected");
    const std::tuple<const char *, const char *, qint64, const char *> rows[] = {
        {"en", "status.metrics", 0, "0 words · 1 min · Saved"},
        {"en", "status.metrics", 1, "1 word · 1 min · Saved"},
        {"en", "status.metrics", 2, "2 words · 1 min · Saved"},
        {"es", "status.metrics", 0, "0 palabras · 1 min · Guardado"},
        {"es", "status.metrics", 1, "1 palabra · 1 min · Guardado"},
        {"es", "status.metrics", 2, "2 palabras · 1 min · Guardado"},
        {"es", "status.metrics", 1000000, "1000000 palabras · 1 min · Guardado"},
        {"en", "dialog.backup_result", 0, "Exported 0 notes to:\n/b"},
        {"en", "dialog.backup_result", 1, "Exported 1 note to:\n/b"},
        {"en", "dialog.backup_result", 2, "Exported 2 notes to:\n/b"},
        {"es", "dialog.backup_result", 0, "Se exportaron 0 notas a:\n/b"},
        {"es", "dialog.backup_result", 1, "Se exportó 1 nota a:\n/b"},
        {"es", "dialog.backup_result", 2, "Se exportaron 2 notas a:\n/b"},
        {"en", "backlinks.heading", 0, "BACKLINKS  0"},
        {"en", "backlinks.heading", 1, "BACKLINKS  1"},
        {"en", "backlinks.heading", 2, "BACKLINKS  2"},
        {"es", "backlinks.heading", 0, "ENLACES ENTRANTES  0"},
        {"es", "backlinks.heading", 1, "ENLACES ENTRANTES  1"},
        {"es", "backlinks.heading", 2, "ENLACES ENTRANTES  2"},
        {"en", "tags.more", 2, "+2"},
        {"en", "notice.conflicts_kept", 1, "1 version of your text was kept as a copy: “C”."},
        {"en", "notice.conflicts_kept", 2,
         "2 versions of your text were kept as copies; newest: “C”."},
        {"es", "notice.conflicts_kept", 1, "Se guardó 1 versión de tu texto como copia: «C»."},
        {"es", "notice.conflicts_kept", 2,
         "Se guardaron 2 versiones de tu texto como copias; la más reciente: «C»."},
        {"en", "tags.more_tooltip", 1, "1 more tag"},
        {"en", "tags.more_tooltip", 2, "2 more tags"},
        {"es", "tags.more_tooltip", 1, "1 etiqueta más"},
        {"es", "tags.more_tooltip", 2, "2 etiquetas más"},
    };
    // Row names join language, key and count, such as "es status.metrics 1000000".
    for (const auto &[language, key, count, expected] : rows)
        QTest::addRow("%s %s %lld", language, key, static_cast<long long>(count))
            << language << key << count << QString::fromUtf8(expected);
}

void TestI18n::counted_texts()
{
    QFETCH(QString, language);
    QFETCH(QString, key);
    QFETCH(qint64, count);
    QFETCH(QString, expected);
    i18n::DictionaryTranslator translator(language);
    QCoreApplication::installTranslator(&translator);
    // A translator plus the interfaceLanguage property mirror what install_configured_language
    // sets; init removes the property for the next test.
    QCoreApplication::instance()->setProperty("interfaceLanguage", language);
    const auto found = std::find_if(std::begin(COUNTED_TEXTS), std::end(COUNTED_TEXTS),
                                    [&](const CountedText &text) { return key == text.key; });
    QVERIFY(found != std::end(COUNTED_TEXTS));
    // One value list serves every key: each text uses the names it contains and ignores the rest.
    // The state comes from tr, so it is already in the row's language: Saved or Guardado.
    const QList<NamedValue> values{{QString::fromLatin1(found->number), count},
                                   {"minutes", 1},
                                   {"state", i18n::tr("status.saved")},
                                   {"folder", "/b"},
                                   {"copy", "C"}};
    // Plural sets take the count to choose their form; single texts go through tr with the same
    // values.
    const QString text =
        found->plural ? i18n::tr_plural(key, count, values) : i18n::tr(key, values);
    QCoreApplication::removeTranslator(&translator);
    QCOMPARE(text, expected);
}

// A text that shows a number and is missing from the checks above fails
// here: every number placeholder of the table belongs to one of them, and
// every plural set has its "one" and "other" forms.
void TestI18n::every_counted_text_is_checked()
{
    // Only these three names count as numbers, so a number shown under another placeholder name
    // escapes this check.
    static const QRegularExpression number(QStringLiteral("\\{(count|words|minutes)\\}"));
    static const QRegularExpression plural_form(
        QStringLiteral("\\.(zero|one|two|few|many|other)$"));
    QSet<QString> keys;
    for (const i18n::UiString &row : i18n::STRINGS)
        keys.insert(QString::fromUtf8(row.key));
    for (const i18n::UiString &row : i18n::STRINGS) {
        const QString key = QString::fromUtf8(row.key);
        if (!number.match(QString::fromUtf8(row.english)).hasMatch())
            continue;
        // Dropping a plural suffix turns "status.metrics.one" into "status.metrics", while a key
        // without one stays whole. So stem != key holds exactly for plural forms, and it must
        // agree with the entry's plural flag.
        QString stem = key;
        stem.remove(plural_form);
        const auto found = std::find_if(std::begin(COUNTED_TEXTS), std::end(COUNTED_TEXTS),
                                        [&](const CountedText &text) { return stem == text.key; });
        QVERIFY2(found != std::end(COUNTED_TEXTS), qPrintable(key));
        QCOMPARE(found->plural, stem != key);
    }
    // Each plural entry needs both its .one and .other keys in the table.
    for (const CountedText &text : COUNTED_TEXTS) {
        if (!text.plural)
            continue;
        QVERIFY2(keys.contains(QString::fromLatin1(text.key) + ".one"), text.key);
        QVERIFY2(keys.contains(QString::fromLatin1(text.key) + ".other"), text.key);
    }
}

// Only the exact value "system" follows the system locale, and only a Spanish locale of any region
// yields es. Every other stored value, including "es", empty and "System", gives en.
void TestI18n::resolved_language_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("system");
    QTest::addColumn<QString>("expected");
    QTest::newRow("system es_ES") << "system"
                                  << "es_ES"
                                  << "es";
    QTest::newRow("system es_MX") << "system"
                                  << "es_MX"
                                  << "es";
    QTest::newRow("system en_US") << "system"
                                  << "en_US"
                                  << "en";
    QTest::newRow("system C") << "system"
                              << "C"
                              << "en";
    QTest::newRow("system fr_FR") << "system"
                                  << "fr_FR"
                                  << "en";
    QTest::newRow("en on Spanish system") << "en"
                                          << "es_ES"
                                          << "en";
    QTest::newRow("es is no choice") << "es"
                                     << "es_ES"
                                     << "en";
    QTest::newRow("empty") << ""
                           << "es_ES"
                           << "en";
    QTest::newRow("case counts") << "System"
                                 << "es_ES"
                                 << "en";
    QTest::newRow("hand-written value") << "de"
                                        << "de_DE"
                                        << "en";
}

void TestI18n::resolved_language()
{
    QFETCH(QString, value);
    QFETCH(QString, system);
    QFETCH(QString, expected);
    // QLocale("C") is the C locale, which is not Spanish, so it yields en.
    QCOMPARE(i18n::resolved_language(value, QLocale(system)), expected);
}

void TestI18n::install_configured_language_data()
{
    QTest::addColumn<QString>("configured");
    QTest::addColumn<QString>("system");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("untitled");
    QTest::newRow("system on Mexican Spanish system") << "system"
                                                      << "es_MX"
                                                      << "es" << QString::fromUtf8("Sin título");
    QTest::newRow("system on English system") << "system"
                                              << "en_US"
                                              << "en"
                                              << "Untitled";
    QTest::newRow("system on Spanish system") << "system"
                                              << "es_ES"
                                              << "es" << QString::fromUtf8("Sin título");
    QTest::newRow("system on C system") << "system"
                                        << "C"
                                        << "en"
                                        << "Untitled";
    QTest::newRow("en on Spanish system") << "en"
                                          << "es_ES"
                                          << "en"
                                          << "Untitled";
    QTest::newRow("es stored") << "es"
                               << "es_ES"
                               << "en"
                               << "Untitled";
    QTest::newRow("empty stored") << ""
                                  << "es_ES"
                                  << "en"
                                  << "Untitled";
}

// Installs for real on the application, then checks the language property, the named translator
// and the resulting texts; cleanup deletes the translators afterwards.
void TestI18n::install_configured_language()
{
    QFETCH(QString, configured);
    QFETCH(QString, system);
    QFETCH(QString, code);
    QFETCH(QString, untitled);

    i18n::install_configured_language(*QCoreApplication::instance(), configured, QLocale(system));

    // The resolved code is stored, so a stored "es" ends up as en.
    QCOMPARE(QCoreApplication::instance()->property("interfaceLanguage").toString(), code);
    QVERIFY(QCoreApplication::instance()->findChild<QTranslator *>(
        QStringLiteral("_scrivelark_translator"), Qt::FindDirectChildrenOnly));
    QCOMPARE(i18n::tr(QStringLiteral("note.untitled")), untitled);
    // The allowed empty Spanish description comes back empty rather than falling back to English.
    QCOMPARE(i18n::tr(QStringLiteral("settings.appearance.description")),
             code == u"es" ? QString() : QStringLiteral("Customize how Scrivelark looks."));
    QCOMPARE(i18n::tr(QStringLiteral("backlinks.heading"), {{"count", 12}}),
             code == u"es" ? QStringLiteral("ENLACES ENTRANTES  12")
                           : QStringLiteral("BACKLINKS  12"));
    // Qt's own texts (standard buttons, a line edit's context menu) follow
    // the interface language too.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"),
             code == u"es" ? QStringLiteral("Cancelar") : QStringLiteral("Cancel"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Save"),
             code == u"es" ? QStringLiteral("Guardar") : QStringLiteral("Save"));
    // The ampersand marking the shortcut letter is removed, so only the words are compared.
    QCOMPARE(QCoreApplication::translate("QLineEdit", "Select All").remove(u'&'),
             code == u"es" ? QStringLiteral("Seleccionar todo") : QStringLiteral("Select All"));
}

// The Spanish translator answers its own keys under any context, Qt's included. Any text that is
// not a key comes back unchanged, in any context or none.
void TestI18n::translator_answers_any_context_data()
{
    QTest::addColumn<QByteArray>("context");
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QString>("expected");
    QTest::newRow("own context") << QByteArray("Scrivelark") << QByteArray("note.pin") << "FIJAR";
    QTest::newRow("Qt's context, a key")
        << QByteArray("QLineEdit") << QByteArray("date.today") << "HOY";
    QTest::newRow("Qt's own text")
        << QByteArray("QPlatformTheme") << QByteArray("&Cancel") << "&Cancel";
    QTest::newRow("no context") << QByteArray() << QByteArray("Select All") << "Select All";
}

void TestI18n::translator_answers_any_context()
{
    QFETCH(QByteArray, context);
    QFETCH(QByteArray, source);
    QFETCH(QString, expected);
    i18n::DictionaryTranslator translator(QStringLiteral("es"));
    // A null QByteArray stands for no context and is passed as a null pointer.
    const char *context_text = context.isNull() ? nullptr : context.constData();
    // The disambiguation and count arguments are given to show they do not change the answer.
    QCOMPARE(translator.translate(context_text, source.constData(), "disambiguation", 3), expected);
    QCoreApplication::installTranslator(&translator);
    // The same answer must come through the application's lookup once installed.
    QCOMPARE(QCoreApplication::translate(context_text, source.constData()), expected);
    QCoreApplication::removeTranslator(&translator);
}

// Only a QCoreApplication is created, which installing translators and finding children need.
QTEST_GUILESS_MAIN(TestI18n)
#include "tst_i18n.moc"
