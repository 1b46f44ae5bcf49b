#include "app/settingsapply.h"

#include <QDir>
#include <QStandardPaths>

QString personal_word_list_path(const std::optional<QString> &language)
{
    const QString code = language && !language->isEmpty() ? *language : QStringLiteral("disabled");
    const QDir data(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    return data.filePath(QStringLiteral("dictionaries/personal-") + code + QStringLiteral(".txt"));
}

std::optional<QString> spellcheck_language_value(const QVariant &value)
{
    // An empty code would switch checking on with no language to check.
    if (value.isNull() || value.toString().isEmpty())
        return std::nullopt;
    return value.toString();
}
