/*
 * Loads text sheets per language, converts their markup once at load time and then serves strings
 * by id from memory. A language becomes current through switchPack, which needs its sheet 0 loaded
 * first; getString loads the other sheets when they are first asked for. The manager owns the
 * sheets and the styles, so returned text pointers last only as long as their sheet stays loaded.
 * Amount formatting and the style table are separate paths, the former sharing only the current
 * language.
 */
#include "Core/StringManager.h"

#include "Core/Application.h"
#include "Core/BufferStream.h"
#include "Core/DataStream.h"
#include "Core/FileSystemWin32.h"
#include "Core/Logs.h"
#include "Core/StreamReader.h"
#include "core/DuzAlloc.h"

#include <cstdio>
#include <cstring>

// The position is the language number used by the sheet table, the file extension and
// formatAmount's cases, so the order must not change.
const char* const StringManager::LANGUAGES[NUM_LANGUAGES] = {"english", "french",  "german",
                                                             "spanish", "italian", "japanese"};
// The position is the sheet number held in bits 12-15 of a text id; reordering would send ids to
// other files.
const char* const StringManager::SHEETS[NUM_SHEETS] = {"ch6y", "menu", "mtf_info", "global", "ch2",  "init",
                                                       "ch3",  "ch4",  "ch5",      "ch6m",   "ch7",  "about"};

StringManager::StringManager()
{
    // The table has no initializer of its own, and unloading deletes whatever pointer it finds
    // there.
    for (auto& language : m_sheets)
        for (auto& sheet : language)
            sheet = nullptr;
    m_amount[0] = 0;
}

StringManager::~StringManager()
{
    for (int l = 0; l < NUM_LANGUAGES; ++l)
        unloadPack(l);
    for (Structs::TextStyle* s : m_styles)
        delete s;
}

// Works in one pass. For example, \0Hi\1 ? becomes <font color="#FFFF33">Hi</font>&nbsp;? where 0
// and 1 are the digit characters.
std::string StringManager::convertMarkup(const char* text, size_t length)
{
    std::string out;
    for (size_t i = 0; i < length; ++i)
    {
        const char c = text[i];
        if (c == '\\')
        {
            // A lone backslash at the very end is dropped.
            if (i + 1 >= length)
                break;
            const char next = text[++i];
            if (next == '0')
                out += "<font color=\"#FFFF33\">";
            else if (next == '1')
                out += "</font>";
            else if (next == '\\')
                out += '\\';
            // Any other escaped character is dropped with its backslash.
        }
        else if (c == '|')
            out += CHAR_AUTO_LINE_FEED;
        else if (c == '?' || c == '!' || c == ';')
        {
            // A space before the mark becomes non-breaking, so that the mark cannot wrap onto a
            // line of its own. Only the last space is replaced.
            if (!out.empty() && out.back() == ' ')
            {
                out.pop_back();
                out += "&nbsp;";
            }
            out += c;
        }
        else
            out += c;
    }
    return out;
}

bool StringManager::loadPackSheet(int language, int sheet)
{
    if (!validLanguage(language) || !validSheet(sheet))
        return false;
    FileSystemWin32* files = Application::GetInstance()->getFileSystem();
    if (!files)
        return false;
    char name[64];
    // Language 1 and sheet 3 give "./global.french".
    std::snprintf(name, sizeof name, "./%s.%s", SHEETS[sheet], LANGUAGES[language]);
    IFileStream* handle = files->openResource(name);
    if (!handle)
        return false;
    const bool loaded = loadPackSheet(language, sheet, handle, name);
    // The overload leaves the handle open, so it is closed here whatever the result.
    files->closeFile(handle);
    return loaded;
}

bool StringManager::loadPackSheet(int language, int sheet, IStreamBase* handle, const char* name)
{
    if (!validLanguage(language) || !validSheet(sheet) || !handle)
        return false;
    // Frees an earlier copy first; pointers getString gave out for this sheet end here.
    unloadPackSheet(language, sheet);

    unsigned char word[2] = {0, 0};
    const bool counted = StreamReader::readStringEx(handle, reinterpret_cast<char*>(word), 2);
    // Two bytes, low one first: 0x34 0x12 is 4660. A missing count is treated as 0.
    const int count = counted ? word[0] | (word[1] << 8) : 0;
    // Sized up front, so texts a cut pack never reaches stay empty and the indexes still hold.
    auto* strings = new std::vector<std::string>(static_cast<size_t>(count));
    bool cut = !counted;
    std::vector<char> text;
    for (int i = 0; i < count && !cut; ++i)
    {
        if (!StreamReader::readStringEx(handle, reinterpret_cast<char*>(word), 2))
        {
            cut = true;
            break;
        }
        const int length = word[0] | (word[1] << 8);
        text.resize(static_cast<size_t>(length));
        if (length > 0 && !StreamReader::readStringEx(handle, text.data(), length))
        {
            cut = true;
            break;
        }
        (*strings)[static_cast<size_t>(i)] = convertMarkup(text.data(), static_cast<size_t>(length));
    }
    if (cut)
    {
        Logs::error("Text pack cut short; its missing texts are empty:");
        Logs::error(name ? name : "(a text pack)");
    }
    // A cut sheet is stored too, so it counts as loaded and getString does not open the file
    // again.
    m_sheets[language][sheet] = strings;
    return true;
}

int StringManager::loadPack(int language)
{
    if (validLanguage(language) && !isPackLoaded(language))
        loadPackSheet(language, 0);
    // The result is 0 even when loading failed; isPackLoaded tells the outcome.
    return 0;
}

void StringManager::unloadPackSheet(int language, int sheet)
{
    if (!validLanguage(language) || !validSheet(sheet))
        return;
    delete m_sheets[language][sheet];
    m_sheets[language][sheet] = nullptr;
}

void StringManager::unloadPack(int language)
{
    for (int s = 0; s < NUM_SHEETS; ++s)
        unloadPackSheet(language, s);
}

bool StringManager::isPackSheetLoaded(int language, int sheet) const
{
    return validLanguage(language) && validSheet(sheet) && m_sheets[language][sheet] != nullptr;
}

int StringManager::getNumberOfLoadedPack() const
{
    int n = 0;
    for (int l = 0; l < NUM_LANGUAGES; ++l)
        if (isPackLoaded(l))
            ++n;
    return n;
}

bool StringManager::switchPack(int language)
{
    if (!isPackLoaded(language))
        return false;
    m_language = language;
    return true;
}

const char* StringManager::getString(int id)
{
    // Id 0x3005 is sheet 3, text 5. Sheet values 12 to 15 fit the four bits but name no sheet and
    // give an empty text.
    const int sheet = (id >> 12) & 0xF;
    const int index = id & 0xFFF;
    if (!validLanguage(m_language) || !validSheet(sheet))
        return "";
    // A failed load stores nothing, so the next request for this sheet tries the file again.
    if (!m_sheets[m_language][sheet] && !loadPackSheet(m_language, sheet))
        return "";
    const std::vector<std::string>& strings = *m_sheets[m_language][sheet];
    return index < static_cast<int>(strings.size()) ? strings[static_cast<size_t>(index)].c_str() : "";
}

const char* StringManager::formatAmount(int amount, bool html, bool currency)
{
    // Before a language has been switched to, m_language is -1 and the conventions of language 0
    // apply.
    const int language = validLanguage(m_language) ? m_language : 0;
    const char* space = html ? "&nbsp;" : " ";
    // The wider type lets the lowest int be negated without overflow.
    long long value = amount;
    const bool negative = value < 0;
    if (negative)
        value = -value;
    const char* separator = "";
    switch (language)
    {
    case 0:
        separator = ",";
        break;
    case 1:
    case 3:
        // These two languages group only from five digits up: 9999 stays whole, while 10000
        // becomes 10 000.
        separator = value >= 10000 ? space : "";
        break;
    case 2:
    case 5:
        separator = ".";
        break;
    default:
        separator = space;
        break;
    }
    const std::string digits = std::to_string(value);
    std::string number;
    for (size_t i = 0; i < digits.size(); ++i)
    {
        // A separator goes in wherever the digits left are a multiple of three: 1234567 is split
        // before its second and fifth digits, giving 1,234,567 in language 0.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            number += separator;
        number += digits[i];
    }
    if (negative)
        number = "-" + number;
    std::string out;
    // For 12000 the results are $12,000 in language 0, 12 000$ in language 4 and 12 000 $ in
    // language 1.
    if (!currency)
        out = number;
    else if (language == 0 || language == 3)
        out = "$" + number;
    else if (language == 4)
        out = number + "$";
    else
        out = number + space + "$";
    // The longest result, a ten-digit negative amount with &nbsp; separators and a currency sign,
    // takes 36 characters.
    std::snprintf(m_amount, sizeof m_amount, "%s", out.c_str());
    return m_amount;
}

void StringManager::loadStyles(const char* path)
{
    ResStream file(path, 1);
    loadStyles(file);
}

void StringManager::loadStyles(Stream& table)
{
    DataStream data(table, DataStream::BIG);
    const int count = data.ReadInt();
    // Each record holds its length at least.
    if (count < 0 || count > data.Remaining() / 4)
    {
        Logs::error("Text style count beyond the data");
        return;
    }
    for (int i = 0; i < count; ++i)
    {
        const int length = data.ReadInt();
        // Checked before the end is worked out: a huge length would wrap it.
        if (length < 0 || length > data.Remaining())
        {
            // Styles appended from earlier records are kept.
            Logs::error("Text style record beyond the data");
            return;
        }
        // The length counts the bytes after itself, so the end is measured from here.
        const int end = data.Tell() + length;
        auto* style = new Structs::TextStyle();
        style->id = data.ReadInt();
        char* name = data.ReadAndAllocateString();
        style->name = name ? name : "";
        // The style has its own copy by now, so the reader's allocation is released.
        CustomFree(name);
        style->value = data.ReadInt();
        style->flag = data.ReadBoolean();
        for (int& v : style->values)
            v = data.ReadInt();
        style->flags[0] = data.ReadBoolean();
        style->flags[1] = data.ReadBoolean();
        m_styles.push_back(style);
        // Also steps back when the fields ran past a short record, so the next one starts at its
        // own length.
        if (data.Tell() != end)
            data.Seek(end, 0);
    }
}

char* strRev(char* text)
{
    if (!text)
        return text;
    // Here j is one past the right-hand character, so an empty text never forms index -1. For
    // "abcd" it swaps 0 with 3 and 1 with 2, then stops.
    for (size_t i = 0, j = std::strlen(text); i + 1 < j; ++i, --j)
    {
        const char c = text[i];
        text[i] = text[j - 1];
        text[j - 1] = c;
    }
    return text;
}

char* strchrs(char* text, const char* characters)
{
    if (!text || !characters)
        return nullptr;
    char* at = std::strpbrk(text, characters);
    return at;
}
