#pragma once

#include "presentation/i18n.h"

#include <QCoreApplication>

namespace testing {

// Serves the UI texts of one language while it lives; the latest one
// installed wins.
class ScopedTranslator {
public:
    explicit ScopedTranslator(const QString &language) : _translator(language)
    {
        QCoreApplication::installTranslator(&_translator);
    }
    ~ScopedTranslator() { QCoreApplication::removeTranslator(&_translator); }
    ScopedTranslator(const ScopedTranslator &) = delete;
    ScopedTranslator &operator=(const ScopedTranslator &) = delete;

private:
    i18n::DictionaryTranslator _translator;
};

} // namespace testing
