/*
 * Picks a record's text for the application's current locale and offers the plural, escaping and
 * sign helpers that go with it. The locale is read from the application object on each call and
 * nothing is cached here, so a changed property takes effect with the next call. textLocale has to
 * keep the same order of choice as localizedText, or it would name a locale other than the one
 * shown.
 */
#include "LocalizedText.hpp"

#include "FormatUtils.hpp"
#include "Values/TranslationMap.hpp"

#include <QtCore/QCoreApplication>
#include <QtCore/QVariant>

namespace Zarovia::Gui {

QString currentLocale()
{
    const QCoreApplication* application = QCoreApplication::instance();
    return application ? application->property("currentLocale").toString() : QString();
}

QString localizedText(const Core::TranslationMap& texts, const std::string& untranslated, const std::string& key)
{
    auto it = texts.ts.find(currentLocale().toStdString());
    if (it == texts.ts.end())
        it = texts.ts.find("en_US");
    if (it != texts.ts.end())
        return QString::fromStdString(it->second);
    if (!untranslated.empty())
        return QString::fromStdString(untranslated);
    return QStringLiteral("$(%1)").arg(QString::fromStdString(key));
}

bool hasCurrentLocaleText(const Core::TranslationMap& texts)
{
    const auto it = texts.ts.find(currentLocale().toStdString());
    return it != texts.ts.end() && !it->second.empty();
}

std::string textLocale(const Core::TranslationMap& texts)
{
    const std::string current = currentLocale().toStdString();
    if (texts.ts.contains(current))
        return current;
    return texts.ts.contains("en_US") ? std::string("en_US") : std::string();
}

int pluralCategory(int count)
{
    return pluralCategory(count, currentLocale());
}

int pluralCategory(int count, const QString& locale)
{
    const int  m10  = count % 10;
    const int  m100 = count % 100;
    const bool few  = (m10 == 2 || m10 == 3 || m10 == 4) && !(m100 >= 10 && m100 <= 20);
    if (locale == QLatin1String("zh_CN"))
        return 0;
    // Negative counts have negative remainders, so -1 needs its own test and -2 falls through to
    // 3. The m100 tests sort out the teens: 21 gives 0 and 22 gives 2, but 11 and 12 give 3.
    if (locale == QLatin1String("ru_RU") || locale == QLatin1String("uk_UA")) {
        if (count == -1)
            return 1;
        if (m10 == 1)
            return m100 == 11 ? 3 : 0;
        return few ? 2 : 3;
    }
    if (locale == QLatin1String("pl_PL")) {
        if (count == -1)
            return 1;
        // Only the count 1 itself gives 0 here, so 21 gives 3.
        if (count == 1)
            return 0;
        return few ? 2 : 3;
    }
    return count == 1 ? 0 : 1;
}

QString escapeRecordText(const QString& text)
{
    QString result = text;
    // The ampersand goes first: replaced last, it would turn a fresh "&lt;" into "&amp;lt;".
    result.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    result.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    return result;
}

QString signedArg(QString text, int value)
{
    if (value < 0)
        text.replace(QStringLiteral("+%1"), QStringLiteral("%1"));
    return text.arg(value);
}

QString localizedDescription(const Core::TranslationMap& texts, const std::string& untranslated, const std::string& key)
{
    // Escaping comes before the markup step, so that tags added by that step are not escaped.
    return FormatUtils::prepareDescription(escapeRecordText(localizedText(texts, untranslated, key)));
}

}
