// The game's texts in six languages, each language split into twelve sheets
// loaded on first use and converted from the packs' markup into the HTML
// subset the menu text fields show; cash amounts by the language's
// conventions; and the text styles.
#pragma once

#include <string>
#include <vector>

class IStreamBase;
class Stream;

namespace Structs
{
//! One record of "./TextStyles.gmap"; nothing reads the fields after loading.
struct TextStyle
{
    int id = 0;
    std::string name;
    int value = 0;
    bool flag = false;
    int values[5] = {0, 0, 0, 0, 0};
    bool flags[2] = {false, false};
};
} // namespace Structs

class StringManager
{
public:
    enum
    {
        NUM_LANGUAGES = 6,
        NUM_SHEETS = 12
    };
    static const char* const LANGUAGES[NUM_LANGUAGES];
    static const char* const SHEETS[NUM_SHEETS];
    //! What a pack's vertical bar becomes: the character at which the menu
    //! text fields break a line by themselves (the menu layer answers it too).
    static constexpr char CHAR_AUTO_LINE_FEED = 17;

    StringManager();
    ~StringManager();
    StringManager(const StringManager&) = delete;
    StringManager& operator=(const StringManager&) = delete;

    //! Loads and converts "./<sheet>.<language>"; false when it cannot be
    //! opened (or the numbers are outside 0-5 and 0-11). Strings a cut pack
    //! does not hold are empty.
    bool loadPackSheet(int language, int sheet);
    //! The same from an open pack (any stream: a file, memory); name only
    //! labels log lines. False only for numbers outside 0-5 and 0-11 or no
    //! pack.
    bool loadPackSheet(int language, int sheet, IStreamBase* pack, const char* name);
    //! Sheet 0 unless loaded; 0.
    int loadPack(int language);
    void unloadPackSheet(int language, int sheet);
    void unloadPack(int language);
    bool isPackLoaded(int language) const { return isPackSheetLoaded(language, 0); }
    bool isPackSheetLoaded(int language, int sheet) const;
    int getNumberOfLoadedPack() const;
    //! Makes a loaded language current; false (and nothing changes) otherwise.
    bool switchPack(int language);
    int getCurrentLanguage() const { return m_language; }

    //! Bits 12-15 the sheet, 0-11 the index, in the current language; the
    //! sheet loads on first use. Empty when there is no such text.
    const char* getString(int id);

    //! Grouped by the current language's separator, with its currency
    //! sign; in a buffer valid until the next call.
    const char* formatAmount(int amount, bool html, bool currency);

    //! Appends the styles of a ".gmap" table; records the reader does not
    //! fully take are skipped to their end.
    void loadStyles(const char* path);
    //! The same from the table's bytes in any stream.
    void loadStyles(Stream& table);
    const std::vector<Structs::TextStyle*>& getStyles() const { return m_styles; }

    //! Converts pack markup into the menu layer's HTML subset.
    static std::string convertMarkup(const char* text, size_t length);

private:
    static bool validLanguage(int language) { return language >= 0 && language < NUM_LANGUAGES; }
    static bool validSheet(int sheet) { return sheet >= 0 && sheet < NUM_SHEETS; }

    int m_language = -1;
    std::vector<std::string>* m_sheets[NUM_LANGUAGES][NUM_SHEETS];
    std::vector<Structs::TextStyle*> m_styles;
    char m_amount[64];
};

//! Reverses text in place.
char* strRev(char* text);
//! The first position in text of any of characters, or null.
char* strchrs(char* text, const char* characters);
