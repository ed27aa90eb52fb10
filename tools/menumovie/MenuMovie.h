// The project's own menu movie and the files the menus read beside it,
// written through the content library's writers: "newmenu.swf"
// (480 x 320) with every clip, button, field, label and script the menu
// code addresses, the car rentals table, the game-settings chapter list,
// the glyph lists, a text pack per language and the three font files.
// The tool tools/menumovie/main.cpp and the menu tests share it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace menumovie
{

// What a clip of the movie is.
enum class Kind
{
    Clip,    // a rectangle, stopped at its first frame
    Widget,  // a widget clip: "show" and "hide", each ending in stop()
    Button,  // a button: "focus_in", "focus_out", "pressed", "released", "disabled", "activated"
    Field,   // a text field in the font "font01"
    Icon,    // stopped; one stopped frame per label
    List,    // a list animation: one row's frames, FSCommand at the step, looping
    Row,     // a list row with the script method "updateLayout"
    Scroller, // frames 0 to count - 1, stopped
    Bar       // a gauge the size of a button: frames 0 to 10, stopped, frame k
              // filled k tenths of its width; no button states, so a
              // touch leaves the frame the game chose
};

// One line of the movie's table: a dotted path ("%d" runs over 0 to
// count - 1), its kind, and for icons their labels, for lists the row
// count, frames a row and command, for scrollers the frame count.
struct ClipEntry
{
    const char* path;
    Kind kind;
    int count = 1;
    std::vector<std::string> labels = {};
    int rows = 0;
    int rowFrames = 0;
    const char* command = nullptr;
};

// The table the movie is made from, in placement order.
const std::vector<ClipEntry>& clipTable();

// The frame labels of buttons, widgets' "show" and "hide".
const std::vector<std::string>& buttonLabels();

// Where a clip of the movie lies on the 480 x 320 screen, by its dotted
// path ("widgetMainMenu.btnMain1"), with the size of a button, a field or a
// widget's panel (0 x 0 for other clips); false for a path the movie does
// not hold. The
// centre of a button, or (-1, -1): where a test or a play-through taps it.
bool clipBox(const std::string& path, int& x, int& y, int& w, int& h);
std::pair<int, int> centreOf(const std::string& path);
// The menu movie's bytes.
std::vector<std::uint8_t> menuMovie();

// One car rental record, as "./CarRentals.gmap" holds it.
struct CarRental
{
    std::string icon;
    std::int32_t nameTextId;
    std::int32_t price;
    std::int32_t metatype;
};
// The car rental's goods read from a table (tables/car-rentals.txt);
// false with "FILE:LINE: why" in error.
bool readCarRentals(const std::string& path, std::vector<CarRental>& rentals, std::string& error);
// The goods of the source tree's tools/menumovie/tables/car-rentals.txt,
// read once (empty when it cannot be read: writeMenuFiles says why).
const std::vector<CarRental>& carRentals();
// The table's bytes (big-endian, count then length-prefixed records).
std::string carRentalsTable();

// The text of a text id in a language (0 English ... 5 Japanese), as the
// game's table of texts (tools/texts/texts.tsv) holds it. An id the table
// lacks reads "Text <id>".
std::string textOf(int id, int language);
// The ids the table gives texts, ascending.
const std::vector<int>& textIds();

// The characters of a glyph list: group, language and style as in
// "./menu.english.button.glyph": every character the language's texts use,
// with the digits and signs of amounts and times.
std::string glyphList(const std::string& group, const std::string& language, const std::string& style);

// The font the menus draw the Latin languages with, and the one that draws
// Japanese (and, holding Latin letters too, any name), as Debian installs
// them (scripts/install-deps.sh).
const char* defaultFontFile();
const char* defaultAsianFontFile();
// Where a font's package keeps its licence ("" when unknown).
std::string fontLicenceFile(const std::string& fontFile);

// Writes everything into dir (made when missing): "font01.ttf" a copy of
// fontFile, "font02.ttf" and "fontall.ttf" of asianFontFile, each with its
// licence beside it when its package has one. False with a reason when
// something cannot be written, or the table of texts cannot be read (its
// file and line).
bool writeMenuFiles(const std::string& dir, const std::string& fontFile, std::string* error,
                    const std::string& asianFontFile = defaultAsianFontFile());

} // namespace menumovie
