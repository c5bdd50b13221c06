/*
 * Turns the text files of the base game and of its add-on into one JSON translation file each,
 * keyed by database ids. The ids are copied from the databases at construction, and a text finds
 * its id by position alone: table row for the base game, file number for the add-on. Each
 * extraction first guesses language and encoding from the raw bytes of a unit name, because the
 * writer needs a codec before it can take any text. It then fills one scope after another and
 * saves at the end, so an early return writes no file.
 */
#include "LocalizationConverter.hpp"

#include "Database/IGameDatabase.hpp"
#include "FileIOUtils.hpp"
#include "JsonUtils.hpp"
#include "Logger.hpp"
#include "PropertyTree.hpp"
#include "PathText.hpp"

#include <QTextCodec>

namespace Zarovia {

namespace {

using Kestrum::PropertyTree;
using Kestrum::PropertyTreeList;
using Kestrum::PropertyTreeMap;


// Failure is reported through ok, which callers must test, since an empty file also gives an empty
// array. The bytes are copied, so the result outlives the local buffer.
QByteArray readAll(const std::filesystem::path& path, bool& ok)
{
    std::string data;
    ok = Kestrum::readFileIntoBufferNoexcept(path, data);
    return QByteArray(data.data(), int(data.size()));
}


// One output file: scopes of records with texts under one locale id.
class TranslationUpdateWriter {
public:
    TranslationUpdateWriter(std::filesystem::path outputPath, const char* codecName)
        : m_codec(QTextCodec::codecForName(codecName))
        , m_outputPath(std::move(outputPath))
    {
        // An unknown codec name gives null. Latin-1 takes its place so that decode can use m_codec
        // without a test.
        if (!m_codec)
            m_codec = QTextCodec::codecForName("ISO-8859-1");
        m_root.convertToList();
    }

    // Must be called before the first text is added, as m_records is null until then. Texts always
    // go to the scope opened last.
    void beginScope(const std::string& scope)
    {
        PropertyTreeMap node;
        node["scope"]   = PropertyTree(Kestrum::PropertyTreeScalar(scope));
        node["records"] = PropertyTree(PropertyTreeMap{});
        m_root.append(PropertyTree(std::move(node)));
        // Appending can move the list elements, so the pointer is taken anew from the stored
        // element and not from the local node.
        m_records = &m_root.getList().back()["records"];
    }

    // The text ends up under id, pres, field, ts and the locale, and missing levels are expected
    // to appear on access. m_localeId must be set before. A second text for the same id and field
    // replaces the first.
    void addText(const std::string& id, const std::string& field, const QByteArray& raw)
    {
        (*m_records)[id]["pres"][field]["ts"][m_localeId] = PropertyTree(Kestrum::PropertyTreeScalar(decode(raw)));
    }

    void addNestedText(const std::string& id, const std::string& member, const std::string& field, const QByteArray& raw)
    {
        (*m_records)[id][member]["pres"][field]["ts"][m_localeId] = PropertyTree(Kestrum::PropertyTreeScalar(decode(raw)));
    }

    std::string decode(const QByteArray& raw) const
    {
        QString text = m_codec->toUnicode(raw);
        // Line breaks become the two characters backslash and n. The pair \r\n has to be replaced
        // first; otherwise the second replacement would take only the \n and leave the \r in the
        // text.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\\n"));
        text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
        return text.toUtf8().toStdString();
    }

    // The pack folder is made when no converted file made it before.
    void save() const
    {
        if (m_outputPath.has_parent_path())
            std::filesystem::create_directories(m_outputPath.parent_path());
        Kestrum::writeFileFromBuffer(m_outputPath, Kestrum::writeJsonToBuffer(m_root, false));
    }

    // Qt owns the codec, so it is not deleted here.
    QTextCodec*           m_codec = nullptr;
    std::string           m_localeId;
    PropertyTree          m_root;
    // Points into m_root, at the records of the current scope.
    PropertyTree*         m_records = nullptr;
    std::filesystem::path m_outputPath;
};

struct Language {
    const char* locale;
    const char* codec;
};

// Compares undecoded bytes, because the encoding is what is being looked for. An unknown or empty
// sample falls through to English.
Language detectSod(const QByteArray& sample)
{
    if (sample == "Pikeman")
        return {"en_US", "Latin-1"};
    if (sample.startsWith("\xCA\xEE\xEF\xE5"))
        return {"ru_RU", "Windows-1251"};
    if (sample == "Pikenier")
        return {"de_DE", "Windows-1252"};
    if (sample.startsWith("\xC7\xB9\xB1\xF8"))
        return {"zh_CN", "GB18030"};
    return {"en_US", "Latin-1"};
}

// Differs from the base game test in its sample words and in reading English, which is also the
// fallback, as UTF-8.
Language detectHota(const QByteArray& sample)
{
    if (sample == "Cannon")
        return {"en_US", "utf-8"};
    if (sample.startsWith("\xCF\xF3\xF8\xEA\xE0"))
        return {"ru_RU", "Windows-1251"};
    if (sample.startsWith("Kanone"))
        return {"de_DE", "Windows-1252"};
    if (sample.startsWith("\xBC\xD3\xC5\xA9\xC5\xDA"))
        return {"zh_CN", "GB18030"};
    return {"en_US", "utf-8"};
}

// The number is not padded: prefix art and number 5 read art5.txt. A missing file gives an empty
// list, which at() turns into null for each section, so callers need no separate test.
QList<QByteArray> readHotaTextFile(const std::filesystem::path& folder, const std::string& prefix, size_t number)
{
    bool             ok   = false;
    const QByteArray text = readAll(folder / (prefix + std::to_string(number) + ".txt"), ok);
    if (!ok)
        return {};
    static const QByteArray separator("\r\n=============================\r\n");
    QList<QByteArray>       sections;
    int                     start = 0;
    // Two separators give three sections. The text after the last separator is added below the
    // loop, so a file without any separator is one single section.
    for (int pos = text.indexOf(separator); pos >= 0; pos = text.indexOf(separator, start)) {
        sections.append(text.mid(start, pos - start));
        start = pos + separator.size();
    }
    sections.append(text.mid(start));
    return sections;
}

// Cell or section i when present, else null.
const QByteArray* at(const QList<QByteArray>& cells, qsizetype i)
{
    // The pointer refers to an element of the list, so the list must stay alive and unchanged
    // while it is used.
    return i >= 0 && i < cells.size() ? &cells[i] : nullptr;
}

template<class T>
std::vector<std::string> idsOf(const Core::IGameDatabase::ContainerInterface<T>* container)
{
    return container ? container->legacyOrderedIds() : std::vector<std::string>{};
}

LocalizationConverter::LegacyIds readIds(const Core::IGameDatabase* database)
{
    LocalizationConverter::LegacyIds ids;
    if (!database)
        return ids;
    ids.m_units     = idsOf(database->units());
    ids.m_artifacts = idsOf(database->artifacts());
    ids.m_heroes    = idsOf(database->heroes());
    ids.m_skills    = idsOf(database->secSkills());
    ids.m_spells    = idsOf(database->spells());
    ids.m_factions  = idsOf(database->factions());
    return ids;
}

}

// The databases are read only here and not kept, so they need not outlive the converter. The flags
// are stored separately because a missing database and one without ids both give empty lists.
LocalizationConverter::LocalizationConverter(const Core::IGameDatabase* hotaDatabase, const Core::IGameDatabase* sodDatabase)
    : m_hotaIds(readIds(hotaDatabase))
    , m_sodIds(readIds(sodDatabase))
    , m_hasHota(hotaDatabase != nullptr)
    , m_hasSod(sodDatabase != nullptr)
{ }

// Splits at \r\n only, so a lone \n stays inside its cell and is dealt with in decode. A missing
// file gives an empty table.
LocalizationConverter::Table LocalizationConverter::readTable(const std::filesystem::path& path) const
{
    bool             ok   = false;
    const QByteArray text = readAll(path, ok);
    Table            table;
    if (!ok)
        return table;
    int start = 0;
    for (int pos = text.indexOf("\r\n"); pos >= 0; pos = text.indexOf("\r\n", start)) {
        const Row cells = text.mid(start, pos - start).split('\t');
        start           = pos + 2;
        // One cell with content keeps the whole row, empty cells included, so column numbers stay
        // valid. Blank rows are dropped, so row numbers in the callers count only rows with
        // content.
        for (const auto& cell : cells) {
            if (!cell.trimmed().isEmpty()) {
                table.append(cells);
                break;
            }
        }
    }
    return table;
}

void LocalizationConverter::extractSOD(const std::filesystem::path& folder, const std::filesystem::path& output)
{
    if (!m_hasSod) {
        Kestrum::Logger(3) << "No base game database, " << Gui::pathToQString(output).toStdString() << " is not written";
        return;
    }
    // Without unit rows nothing is written at all. The other tables may be missing; their scopes
    // then simply stay without records.
    const Table units = readTable(folder / "crtraits.txt");
    if (units.isEmpty())
        return;

    // Rows 0 and 1 come before the first unit, so the first cell of row 2 is the sample. A shorter
    // table is treated like an unknown language.
    const Language          language = units.size() > 2 && !units[2].isEmpty() ? detectSod(units[2][0]) : detectSod({});
    TranslationUpdateWriter writer(output, language.codec);
    writer.m_localeId = language.locale;

    // Row r of a table, null when the table is shorter.
    auto row = [](const Table& table, size_t r) -> const Row* {
        return r < size_t(table.size()) ? &table[qsizetype(r)] : nullptr;
    };
    // A missing cell is skipped, but an empty one is written as an empty text.
    auto text = [&writer](const std::string& id, const std::string& field, const QByteArray* cell) {
        if (cell)
            writer.addText(id, field, *cell);
    };

    writer.beginScope("units");
    // Row 5 belongs to id 3. The loop stops at the shorter of table and id list. An empty id skips
    // its row without moving the following ones.
    for (size_t r = 2; r < size_t(units.size()) && r - 2 < m_sodIds.m_units.size(); ++r) {
        const std::string& id = m_sodIds.m_units[r - 2];
        if (id.empty())
            continue;
        const Row& cells = units[qsizetype(r)];
        text(id, "name", at(cells, 0));
        if (const QByteArray* plural = at(cells, 1); plural && !plural->isEmpty())
            writer.addText(id, "namePlural", *plural);
    }

    const Table artifacts = readTable(folder / "artraits.txt");
    writer.beginScope("artifacts");
    for (size_t i = 0; i < m_sodIds.m_artifacts.size(); ++i) {
        const Row* cells = row(artifacts, i + 2);
        if (m_sodIds.m_artifacts[i].empty() || !cells)
            continue;
        text(m_sodIds.m_artifacts[i], "name", at(*cells, 0));
        // The description is the last cell of the row, however many columns there are.
        text(m_sodIds.m_artifacts[i], "descr", at(*cells, cells->size() - 1));
    }

    const Table heroes = readTable(folder / "hotraits.txt");
    const Table bios   = readTable(folder / "herobios.txt");
    writer.beginScope("heroes");
    for (size_t i = 0; i < m_sodIds.m_heroes.size(); ++i) {
        const std::string& id = m_sodIds.m_heroes[i];
        if (id.empty())
            continue;
        if (const Row* cells = row(heroes, i + 2))
            text(id, "name", at(*cells, 0));
        // This table has no leading rows to skip, so hero i is in row i here but in row i + 2 of
        // the other one.
        if (const Row* cells = row(bios, i))
            text(id, "bio", at(*cells, 0));
    }

    const Table skills = readTable(folder / "sstraits.txt");
    writer.beginScope("skills");
    for (size_t i = 0; i < m_sodIds.m_skills.size(); ++i) {
        const Row* cells = row(skills, i + 2);
        if (m_sodIds.m_skills[i].empty() || !cells)
            continue;
        const std::string& id = m_sodIds.m_skills[i];
        text(id, "name", at(*cells, 0));
        text(id, "descrBasic", at(*cells, 1));
        text(id, "descrAdvanced", at(*cells, 2));
        text(id, "descrExpert", at(*cells, 3));
    }

    Table spells;
    // Rows with an empty second cell are dropped first, so spell numbers count the remaining rows.
    // One of these still precedes the first spell, hence i + 1 below.
    for (const Row& cells : readTable(folder / "sptraits.txt")) {
        if (cells.size() > 1 && !cells[1].isEmpty())
            spells.append(cells);
    }
    writer.beginScope("spells");
    for (size_t i = 0; i < m_sodIds.m_spells.size(); ++i) {
        const Row* cells = row(spells, i + 1);
        if (m_sodIds.m_spells[i].empty() || !cells)
            continue;
        const std::string& id = m_sodIds.m_spells[i];
        const qsizetype    n  = cells->size();
        text(id, "name", at(*cells, 0));
        text(id, "shortName", at(*cells, 1));
        // The four descriptions are counted from the end of the row: with 20 cells they are cells
        // 15 to 18, and the last cell is not used. If the first of them is empty, all four are
        // left out.
        if (n >= 5 && !(*cells)[n - 5].isEmpty()) {
            text(id, "descrNormal", at(*cells, n - 5));
            text(id, "descrBasic", at(*cells, n - 4));
            text(id, "descrAdvanced", at(*cells, n - 3));
            text(id, "descrExpert", at(*cells, n - 2));
        }
    }

    const Table classes = readTable(folder / "hctraits.txt");
    writer.beginScope("factions");
    for (size_t i = 0; i < m_sodIds.m_factions.size(); ++i) {
        const std::string& id = m_sodIds.m_factions[i];
        if (id.empty())
            continue;
        // Each faction has two neighbouring rows after the two leading ones: faction 0 uses rows 2
        // and 3, faction 3 uses rows 8 and 9.
        if (const Row* cells = row(classes, 2 * i + 2); cells && at(*cells, 0))
            writer.addNestedText(id, "warriorClass", "name", (*cells)[0]);
        if (const Row* cells = row(classes, 2 * i + 3); cells && at(*cells, 0))
            writer.addNestedText(id, "mageClass", "name", (*cells)[0]);
    }

    writer.save();
}

void LocalizationConverter::extractHOTA(const std::filesystem::path& folder, const std::filesystem::path& output)
{
    // Both databases are needed, because the size of the base game list decides where the add-on
    // entries begin.
    if (!m_hasHota || !m_hasSod) {
        Kestrum::Logger(3) << "No add-on or base game database, " << Gui::pathToQString(output).toStdString()
                           << " is not written";
        return;
    }
    // Each index the add-on has beyond the base game, with a non-empty id.
    auto forNew = [](const std::vector<std::string>& sodIds, const std::vector<std::string>& hotaIds, auto&& visit) {
        // Relies on the add-on list starting with as many entries as the base game has. With 10
        // base ids and 12 add-on ids it visits 10 and 11, and these indices also number the text
        // files.
        for (size_t k = sodIds.size(); k < hotaIds.size(); ++k) {
            if (!hotaIds[k].empty())
                visit(hotaIds[k], k);
        }
    };

    struct UnitRow {
        std::string id;
        QByteArray  name;
        QByteArray  plural;
    };
    std::vector<UnitRow> units;
    // The units are collected before the writer exists, because the first name found selects the
    // codec with which the writer is built. A unit without a name section is left out completely.
    forNew(m_sodIds.m_units, m_hotaIds.m_units, [&](const std::string& id, size_t k) {
        const auto sections = readHotaTextFile(folder, "monst", k);
        if (const QByteArray* name = at(sections, 3)) {
            const QByteArray* plural = at(sections, 4);
            units.push_back({id, *name, plural ? *plural : QByteArray()});
        }
    });

    const Language language = units.empty() ? detectHota({}) : detectHota(units.front().name);
    Kestrum::Logger(5) << "localeId=" << language.locale << ", encoding=" << language.codec;
    TranslationUpdateWriter writer(output, language.codec);
    writer.m_localeId = language.locale;

    writer.beginScope("units");
    for (const auto& unit : units) {
        writer.addText(unit.id, "name", unit.name);
        if (!unit.plural.isEmpty())
            writer.addText(unit.id, "namePlural", unit.plural);
    }

    auto text = [&writer](const std::string& id, const std::string& field, const QByteArray* section) {
        if (section)
            writer.addText(id, field, *section);
    };

    writer.beginScope("artifacts");
    forNew(m_sodIds.m_artifacts, m_hotaIds.m_artifacts, [&](const std::string& id, size_t k) {
        const auto sections = readHotaTextFile(folder, "art", k);
        text(id, "name", at(sections, 1));
        text(id, "descr", at(sections, 7));
    });

    writer.beginScope("heroes");
    forNew(m_sodIds.m_heroes, m_hotaIds.m_heroes, [&](const std::string& id, size_t k) {
        const auto sections = readHotaTextFile(folder, "hero", k);
        text(id, "name", at(sections, 6));
        text(id, "bio", at(sections, 7));
    });

    writer.beginScope("skills");
    forNew(m_sodIds.m_skills, m_hotaIds.m_skills, [&](const std::string& id, size_t k) {
        const auto sections = readHotaTextFile(folder, "secskill", k);
        text(id, "name", at(sections, 1));
        const QByteArray* descr = at(sections, 7);
        if (!descr)
            return;
        // Part 0, the text before the first '#', is not used; parts 1 to 3 hold the three levels.
        // A level whose part is missing or shorter than the markup is skipped.
        const auto  parts    = descr->split('#');
        const char* fields[] = {"descrBasic", "descrAdvanced", "descrExpert"};
        for (int level = 0; level < 3; ++level) {
            // Each part starts with 5 bytes of markup and ends with 3.
            if (const QByteArray* part = at(parts, level + 1); part && part->size() >= 8)
                writer.addText(id, fields[level], part->mid(5, part->size() - 8));
        }
    });

    writer.beginScope("factions");
    forNew(m_sodIds.m_factions, m_hotaIds.m_factions, [&](const std::string& id, size_t k) {
        // Each faction has two files of its own: index 9 reads class18.txt and class19.txt. Unlike
        // the base game table there are no leading rows to add.
        if (const auto sections = readHotaTextFile(folder, "class", 2 * k); !sections.isEmpty())
            writer.addNestedText(id, "warriorClass", "name", sections[0]);
        if (const auto sections = readHotaTextFile(folder, "class", 2 * k + 1); !sections.isEmpty())
            writer.addNestedText(id, "mageClass", "name", sections[0]);
    });

    writer.save();
}

}
