// The play-through's script: a text of lines, one action or check a line,
// that `rookmere --play` runs against the game a frame at a time. Blank
// lines and everything after '#' are ignored; words are separated by spaces
// or tabs.
//
//     wait N                     N frames pass (33 ms each)
//     touch down|move|up ID X Y  a finger (ID 0-255) at the screen point
//     drag ID X0 Y0 X1 Y1 N      pressed at the first point, moved to the
//                                second in N steps, released there; a
//                                frame follows each of those events
//     tilt X Y Z                 the phone's acceleration (g), held until
//                                the next tilt
//     key down|up CODE           a device key: its code (0-255), or one
//                                letter standing for its capital's code
//     shot NAME                  the next frame drawn, saved as NAME.png
//     until COND MAX             frames pass until COND holds, at most MAX
//     expect COND                COND holds now
//     report                     the player's (or his car's) place,
//                                heading and speed, printed
//     place NAME X Y HEADING     the named car (or object) moved to world
//                                x and y, its compass heading in degrees
//                                (0 north, 90 east); with no object of
//                                that name, a parked car of the kind
//                                whose name begins NAME (car_police_01: a
//                                police car) is made there under NAME;
//                                failing when there is neither
//     place NAME by OBJECT D HEADING
//                                the same, set D short of the object named
//                                OBJECT along the heading, facing it
//                                ("player": the player; "fare": where
//                                the running taxi job leads, its fare's
//                                stop, then his destination; a negative
//                                D sets it beyond)
//     story SCRIPT               the story set to stand where a game that
//                                reached script SCRIPT's start stands
//                                (a new game's scripts all stopped and
//                                rewound, that one running), so that a
//                                chapter's mission is played without the
//                                chapters before it; failing without a
//                                player or a script of that number
//     include FILE               FILE's lines, here (a path relative to
//                                the folder of the script that includes
//                                it); a script may not include itself,
//                                nor through others
//
// Touches, tilts and keys reach the game with the next frame; the script
// goes on in the same frame until a line lets frames pass.
//
// Conditions, each with an optional leading "not"; one that cannot be
// told (no object of its name, no player, no mission) holds in neither
// form:
//
//     state NAME         the top game state is NAME ("none": no state)
//     mission PHASE      idle, fade_out, title, fade_in, running,
//                        completed or failed
//     objective ID       the running mission's objective text is ID
//     in_car [NAME]      the player sits in a car (the one named NAME)
//     near NAME DIST     the player (or his car) within DIST of the object
//     cutscene           a cut-scene shows
//     cash OP N          the player's cash against N
//     stat ID OP N       statistic ID's value against N
//     owns WEAPON        the player's arsenal holds weapon type WEAPON
//                        (a number: 1 the pistol, 7 the launcher, ...)
//     within X0 Y0 X1 Y1 the player (or his car) inside that rectangle of
//                        world x and y (either corner first)
//     grounded NAME DIST the named object stands within DIST of the ground
//                        height at its place
//     characters OP N    how many characters live in the world, the
//                        player aside
//     cars OP N          how many cars live in the world
//     tracked NAME       the minimap tracks the named object
//     mapped NAME [X0 Y0 X1 Y1]
//                        the map screen shows the named object's marker
//                        in its view ("player": the player's arrow), at a
//                        screen point inside that rectangle when given
//     target [NAME]      the player on foot has a lock-on target (the
//                        object named NAME)
//     menu NAME          the menus show the screen NAME ("none": no
//                        menu screen)
//     option NAME OP N   the game's option NAME against N: effects or
//                        music (the volume in percent), steering or
//                        throttle (the driving controls' modes), language
//                        (the text pack's number)
//     list NAME top|frame|drag OP N
//                        an information list (achievements, statistics or
//                        credits): the entry its first row shows, its
//                        scroll animation's frame, or the frame a drag
//                        left it at, against N
//     list NAME scrolls  the list's scroll animation plays
//     weapon WEAPON      the player holds weapon type WEAPON in hand
//     explosion          a rocket's blast shows
//     speed OP N         the speed of the player's car in km/h (negative
//                        when it rolls backwards), or of the player on
//                        foot, against N (a number, fractions allowed)
//     station OP N       the radio's station (0 the first) against N
//     wanted OP N        the player's wanted level (0-5 stars) against N
//     armour OP N        the player's armour (0-200) against N
//     health OP N        the player's health against N
//
// OP is one of = != < <= > >=.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace playthrough
{

enum class Compare
{
    Equal,
    NotEqual,
    Less,
    LessOrEqual,
    Greater,
    GreaterOrEqual
};

//! Whether value OP reference holds.
bool compare(long long value, Compare op, long long reference);
//! The same for numbers with fractions.
bool compareReal(double value, Compare op, double reference);
//! The operator's text ("=", "<=", ...).
const char* compareText(Compare op);

struct Condition
{
    enum Kind
    {
        State,
        Mission,
        Objective,
        InCar,
        Near,
        Cutscene,
        Cash,
        Stat,
        Owns,
        Within,
        Grounded,
        Characters,
        Cars,
        Tracked,
        Mapped,
        Target,
        Menu,
        Option,
        List,
        Weapon,
        Explosion,
        Speed,
        Station,
        Wanted,
        Armour,
        Health,
        //! How many kinds there are.
        KindCount
    };
    Kind kind = State;
    bool negated = false;
    //! The state's, car's, object's, menu screen's, option's or list's
    //! name (empty: any car, any target).
    std::string name;
    //! The mission phase (0-6), objective text, statistic id, weapon
    //! type or the list's field (a ListField).
    int id = 0;
    //! The reach of `near` and `grounded`.
    float distance = 0;
    Compare op = Compare::Equal;
    long long value = 0;
    //! speed's km/h.
    double amount = 0;
    //! within's rectangle (world units), mapped's (screen pixels): its
    //! least corner, then its greatest.
    float area[4] = {0, 0, 0, 0};
    //! mapped was given a rectangle.
    bool hasArea = false;
};

//! The mission phases in their order, as conditions name them (0-6).
extern const char* const kMissionPhaseNames[7];

//! The options `option` reads, as conditions name them.
extern const char* const kOptionNames[5];
//! The information lists `list` reads, as conditions name them.
extern const char* const kListNames[3];
//! What `list` reads of its list.
enum ListField
{
    ListTop,
    ListFrame,
    ListDrag,
    ListScrolls
};
//! The fields' words, in ListField's order.
extern const char* const kListFieldNames[4];

struct Line
{
    enum Kind
    {
        Wait,
        TouchDown,
        TouchMove,
        TouchUp,
        Drag,
        Tilt,
        KeyDown,
        KeyUp,
        Shot,
        Until,
        Expect,
        Report,
        Place,
        //! The story set to stand at a script's start (frames: its number).
        Story,
        //! Stands for the included file's lines: readScriptFile puts them
        //! in its place.
        Include
    };
    Kind kind = Wait;
    //! Its number in the file, from 1.
    int number = 0;
    //! The line as written, without its comment and outer blanks.
    std::string text;
    //! The file it was read from, as the outermost script's folder sees it
    //! ("demo.play", "steps/new_game.play"); empty for lines not read from
    //! a file.
    std::string file;
    //! wait's and until's frames, drag's steps, story's script.
    int frames = 0;
    int touchId = 0;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float tilt[3] = {0, 0, 0};
    int key = 0;
    //! shot's name, place's object, include's file.
    std::string name;
    //! place's world x, y and compass heading (degrees); with by set, the
    //! object placed by, the distance short of it in place[0] and the
    //! heading in place[2].
    float place[3] = {0, 0, 0};
    std::string by;
    Condition condition;
};

struct Script
{
    std::vector<Line> lines;
};

// Limits a script keeps within: longer or larger is refused.
const std::size_t kMaxScriptBytes = 1u << 20;
const int kMaxFrames = 1000000;
const int kMaxScreenCoordinate = 4095;
const std::size_t kMaxNameLength = 120;
//! Includes within includes, at most.
const int kMaxIncludeDepth = 16;
//! The lines of a script and all it includes, at most.
const std::size_t kMaxScriptLines = 200000;

//! The condition as a script writes it ("not mission running").
std::string conditionText(const Condition& condition);

//! What parseLine made of a line.
enum class LineRead
{
    //! Blank or a comment alone: nothing to run.
    Blank,
    //! line holds it.
    Read,
    //! Not understood: why says so.
    Fault
};

//! Reads one line of a script (without its '\n'); number is its number in
//! its file. A line longer than kMaxLineBytes is refused.
LineRead parseLine(const std::string& raw, int number, Line& line, std::string& why);
const std::size_t kMaxLineBytes = 4096;

//! Reads a script's text; false with "line N: why" in error for the first
//! line that is not understood (out keeps the lines before it). A text
//! alone has no folder to include from: include lines are refused.
bool parseScript(const char* text, std::size_t size, Script& out, std::string& error);
//! Reads a script file, the lines of each file it includes in the include's
//! place; false with the reason in error: "FILE:N: why" for the first line
//! not understood, an include that cannot be read or that includes itself
//! (FILE as the outermost script's folder sees it), or a file that cannot
//! be read or is too large.
bool readScriptFile(const std::string& path, Script& out, std::string& error);

} // namespace playthrough
