#pragma once

#include "ZRGuiGameWrappersExport.hpp"

#include <QtCore/QString>

#include <string>

namespace Zarovia::Core {
struct TranslationMap;
}

namespace Zarovia::Gui {

// The application property "currentLocale" as text; empty without an application object.
ZRGUIGAMEWRAPPERS_EXPORT QString currentLocale();

// The text of the current locale, else of "en_US" (either even when empty), else the
// untranslated text when it is not empty, else "$(key)".
ZRGUIGAMEWRAPPERS_EXPORT QString localizedText(
    const Core::TranslationMap& texts, const std::string& untranslated, const std::string& key);

// Whether the map has a non-empty text for the current locale itself.
ZRGUIGAMEWRAPPERS_EXPORT bool hasCurrentLocaleText(const Core::TranslationMap& texts);

// The locale whose text localizedText gives of the map: the current one where the map has it,
// else "en_US" where it has that; empty when it has neither.
ZRGUIGAMEWRAPPERS_EXPORT std::string textLocale(const Core::TranslationMap& texts);

// The plural category of the count in the locale (the current one in the first form): 0 one,
// 1 plural, 2 few, 3 many.
ZRGUIGAMEWRAPPERS_EXPORT int pluralCategory(int count);
ZRGUIGAMEWRAPPERS_EXPORT int pluralCategory(int count, const QString& locale);

// A record's own text made safe for rich text: "&" and "<" become entities, so that the text
// shows as written and cannot open tags (such as an <img> that loads a file).
ZRGUIGAMEWRAPPERS_EXPORT QString escapeRecordText(const QString& text);

// The text with %1 filled: its "+%1" shows a positive value with the plus, a negative one with its
// own minus sign only.
ZRGUIGAMEWRAPPERS_EXPORT QString signedArg(QString text, int value);

// localizedText, escaped, through the description markup.
ZRGUIGAMEWRAPPERS_EXPORT QString localizedDescription(
    const Core::TranslationMap& texts, const std::string& untranslated, const std::string& key);

}
