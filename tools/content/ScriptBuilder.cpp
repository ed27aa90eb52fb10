/*
 * Turns scripts into the bytes of a script file, holding each command as finished bytes until
 * file() adds the lengths and counts. A command given by name is looked up and checked in
 * tryCommand, then passed on to the overload that takes a number, which checks nothing. The
 * setters for trailing bytes and false lengths act on the newest command of the open script, so
 * they have to follow the command they change. Counts and lengths are worked out in file(), which
 * alters nothing and can be called again after more commands are added.
 */
#include "content/ScriptBuilder.h"

#include "content/DataTableWriter.h"

namespace content
{

namespace
{

// The command set by name, with each command's arguments: 'I' an int32,
// 'N' a name. Opcodes missing here have no layout.
struct ScriptOpcodeRow
{
    // The layout has one letter per argument, so its length is also the argument count.
    int opcode;
    const char* name;
    const char* layout;
};

// Rows are found by searching, so a row's position means nothing: opcode 12 sits at index 10.
// Numbers left out, such as 10, 11 and 40, have no row and can still be written by number.
const ScriptOpcodeRow kScriptOpcodeRows[] = {
    {0, "SetMe", "N"},
    {1, "RunSubScript", "I"},
    {2, "StopScript", "I"},
    {3, "ResumeScript", "I"},
    {4, "AutoStart", ""},
    {5, "WaitUntilStill", "N"},
    {6, "PlayAnimation", "NN"},
    {7, "PlayAnimationThen", "NNN"},
    {8, "SetAnimationSpeed", "NI"},
    {9, "Inert", "N"},
    {12, "StartSceneCamera", "NI"},
    {13, "EndSceneCamera", "I"},
    {15, "BeginCinematic", ""},
    {16, "EndCinematic", ""},
    {17, "BeginIntro", ""},
    {18, "EndIntro", ""},
    {21, "PlaceObject", "NN"},
    {22, "DisableObject", "N"},
    {23, "ReleaseObject", "N"},
    {24, "MoveToObject", "NN"},
    {25, "WalkTo", "NN"},
    {26, "RunTo", "NN"},
    {29, "Attack", "NN"},
    {32, "AssignTarget", "NN"},
    {33, "ClearAssignedTarget", "N"},
    {34, "WalkPath", "NN"},
    {35, "RunPath", "NN"},
    {36, "LoopPath", "N"},
    {37, "ChaseInVehicle", "NN"},
    {38, "GetInVehicle", "NN"},
    {39, "GetOutOfVehicle", "N"},
    {41, "FadeIn", "I"},
    {42, "FadeOut", "I"},
    {43, "PlayIntroAnimation", "I"},
    {44, "SetFaction1", "N"},
    {45, "SetFaction2", "N"},
    {46, "UnleashFactions", ""},
    {47, "ShowTutorial", "II"},
    {48, "CloseTutorial", ""},
    {49, "WaitPathEnd", "N"},
    {52, "DriveTo", "NN"},
    {53, "SetVehicleSpeed", "NI"},
    {55, "DrivePath", "NN"},
    {56, "SayLine", "III"},
    {57, "Wait", "I"},
    {60, "PlaySound", "I"},
    {61, "StopSound", "I"},
    {62, "PlayPrioritySound", "I"},
    {63, "StopSound2", "I"},
    {64, "GoTo", "N"},
    {65, "StartMission", "I"},
    {66, "SetObjective", "I"},
    {67, "EndMission", ""},
    {68, "ClearConditions", ""},
    {69, "ProtectNPC", "IN"},
    {70, "ProtectCar", "NI"},
    {71, "StayWithin", "NII"},
    {72, "DriveWell", ""},
    {73, "BeQuick", "I"},
    {74, "CarBomb", "IN"},
    {76, "LockShop", "N"},
    {77, "UnlockShop", "N"},
    {79, "UnlockWeapon", "I"},
    {80, "LimitWeapon", "I"},
    {81, "UnlimitWeapon", ""},
    {82, "ArmNPC", "NI"},
    {83, "PlaceItem", "IN"},
    {84, "RemoveItems", ""},
    {85, "TagForKill", "N"},
    {86, "DriveBadly", ""},
    {87, "WaitUntilDead", "N"},
    {88, "WaitUntilPhotographed", "N"},
    {89, "WaitUntilInVehicle", "N"},
    {90, "WaitForWantedLevel", "I"},
    {91, "WaitForTaggedKills", ""},
    {96, "SetWantedLevel", "I"},
    {97, "RaiseWantedLevel", "I"},
    {98, "LowerWantedLevel", "I"},
    {99, "StopObject", "N"},
    {100, "StayBetween", "NII"},
    {101, "WaitUntilFarFrom", "NI"},
    {102, "StartRace", "N"},
    {103, "AddRaceOpponent", "NIN"},
    {104, "WaitRaceEnd", ""},
    {105, "GoToInVehicle", "NN"},
    {106, "ExplodeVehicle", "N"},
    {107, "KillCharacter", "N"},
    {108, "WaitUntilLockedOn", "N"},
    {109, "SwitchToNormalContext", ""},
    {110, "SwitchToJailContext", ""},
    {111, "BlinkHud", "I"},
    {112, "ShowBlockingTutorial", "II"},
    {113, "EndChapter", ""},
    {114, "AddPhotoTarget", "N"},
    {115, "MarkRacer", "N"},
    {116, "WaitPhotographedOrTimeout", "NI"},
    {117, "PhotographQuickly", "NI"},
};

const ScriptOpcodeRow* findRow(int opcode)
{
    for (const ScriptOpcodeRow& row : kScriptOpcodeRows)
        if (row.opcode == opcode)
            return &row;
    return nullptr;
}

// Joins the arguments without any type mark between them, so a reader needs the layout to split
// them again. The false length is looked at for names and ignored on integers.
std::string argumentBytes(const std::vector<ScriptBuilder::Arg>& args)
{
    DataTableWriter w;
    for (const ScriptBuilder::Arg& arg : args)
    {
        if (!arg.isName)
            w.i32(arg.value);
        else if (arg.lengthLied)
            w.str(arg.lengthLie, arg.name);
        else
            w.str(arg.name);
    }
    return w.str();
}

std::string opcodeBytes(std::int32_t opcode)
{
    DataTableWriter w;
    w.i32(opcode);
    return w.str();
}

} // namespace

// The string constructor marks the argument as a name. lyingName(100, "ab") announces 100 bytes
// and supplies two.
ScriptBuilder::Arg ScriptBuilder::lyingName(std::int32_t storedLength, const std::string& bytes)
{
    Arg arg(bytes);
    arg.lengthLied = true;
    arg.lengthLie = storedLength;
    return arg;
}

// The match is exact, case included. -1 is free to mean "none" because the table's opcodes start
// at 0.
int ScriptBuilder::opcode(const std::string& name)
{
    for (const ScriptOpcodeRow& row : kScriptOpcodeRows)
        if (name == row.name)
            return row.opcode;
    return -1;
}

const char* ScriptBuilder::name(int opcode)
{
    const ScriptOpcodeRow* row = findRow(opcode);
    return row ? row->name : nullptr;
}

const char* ScriptBuilder::layout(int opcode)
{
    const ScriptOpcodeRow* row = findRow(opcode);
    return row ? row->layout : nullptr;
}

// An opened script counts even if it stays empty: file() then writes it as a command count of 0.
ScriptBuilder& ScriptBuilder::script()
{
    m_scripts.emplace_back();
    return *this;
}

// Opens a first script when there is none, so commands can be added without calling script(). The
// reference must not be kept across script(), which may move the scripts in memory.
ScriptBuilder::ScriptEntries& ScriptBuilder::current()
{
    if (m_scripts.empty())
        m_scripts.emplace_back();
    return m_scripts.back();
}

// Looks no further back than the open script: right after script() the answer is null, and the
// setters that use it do nothing. On a new builder the call itself opens a script through
// current().
ScriptBuilder::Entry* ScriptBuilder::last()
{
    ScriptEntries& s = current();
    return s.entries.empty() ? nullptr : &s.entries.back();
}

bool ScriptBuilder::tryCommand(const std::string& name, const std::vector<Arg>& args, std::string* error)
{
    const int op = opcode(name);
    if (op < 0)
    {
        if (error)
            *error = "unknown command " + name;
        return false;
    }
    // The opcode was just found in the same table, so layout() cannot return null here, which a
    // std::string could not be built from.
    const std::string shape = layout(op);
    bool fits = shape.size() == args.size();
    // The size test comes first and stops the loop, which keeps shape[k] in range. SayLine has the
    // layout III, so {2000, 1, 12001} fits, while a name in second place ends the check.
    for (std::size_t k = 0; fits && k < args.size(); ++k)
        fits = args[k].isName == (shape[k] == 'N');
    if (!fits)
    {
        if (error)
        {
            std::string want;
            for (char c : shape)
            {
                if (!want.empty())
                    want += " ";
                want += c == 'N' ? "name" : "integer";
            }
            *error = name + " takes " + (want.empty() ? std::string("no argument") : want);
        }
        return false;
    }
    // op is an integer, so this picks the unchecked overload and does not call back into the
    // lookup by name.
    command(op, args);
    return true;
}

// Keeps the first error, as later ones may follow from it. The command is tried before m_error is
// looked at, so good commands after a bad one are still added.
ScriptBuilder& ScriptBuilder::command(const std::string& name, const std::vector<Arg>& args)
{
    std::string error;
    if (!tryCommand(name, args, &error) && m_error.empty())
        m_error = error;
    return *this;
}

// For command(40, {1, 2, 3}) the entry is 16 bytes: four for the opcode and four for each integer.
// The length in front of it is added by file().
ScriptBuilder& ScriptBuilder::command(std::int32_t opcode, const std::vector<Arg>& args)
{
    Entry e;
    e.bytes = opcodeBytes(opcode) + argumentBytes(args);
    current().entries.push_back(e);
    return *this;
}

ScriptBuilder& ScriptBuilder::entry(std::int32_t opcode, const std::string& payload)
{
    Entry e;
    e.bytes = opcodeBytes(opcode) + payload;
    current().entries.push_back(e);
    return *this;
}

ScriptBuilder& ScriptBuilder::rawEntry(const std::string& bytes)
{
    Entry e;
    e.bytes = bytes;
    current().entries.push_back(e);
    return *this;
}

// Repeated calls add up. The bytes stay apart from the command's own until file() joins them.
ScriptBuilder& ScriptBuilder::trailing(const std::string& bytes)
{
    if (Entry* e = last())
        e->trailing += bytes;
    return *this;
}

ScriptBuilder& ScriptBuilder::lengthLie(std::int32_t stored)
{
    if (Entry* e = last())
    {
        e->lengthLied = true;
        e->lengthLie = stored;
    }
    return *this;
}

// A separate flag marks the false count because any int32, 0 and -1 included, is a value a test
// may want stored.
ScriptBuilder& ScriptBuilder::commandCountLie(std::int32_t stored)
{
    ScriptEntries& s = current();
    s.countLied = true;
    s.countLie = stored;
    return *this;
}

ScriptBuilder& ScriptBuilder::scriptCountLie(std::int32_t stored)
{
    m_scriptCountLied = true;
    m_scriptCountLie = stored;
    return *this;
}

ScriptBuilder& ScriptBuilder::fileTrailing(const std::string& bytes)
{
    m_fileTrailing += bytes;
    return *this;
}

// A false count changes the number written and nothing else: with two scripts and a script count
// of 5, the file says 5 and still holds both scripts in full.
std::string ScriptBuilder::file() const
{
    DataTableWriter w;
    w.count(m_scriptCountLied ? m_scriptCountLie : static_cast<std::int32_t>(m_scripts.size()));
    for (const ScriptEntries& s : m_scripts)
    {
        w.count(s.countLied ? s.countLie : static_cast<std::int32_t>(s.entries.size()));
        for (const Entry& e : s.entries)
        {
            // The trailing bytes go in before the record ends, so the true length covers them:
            // AutoStart with two trailing bytes has length 6.
            w.beginRecord().raw(e.bytes).raw(e.trailing);
            if (e.lengthLied)
                w.endRecord(e.lengthLie);
            else
                w.endRecord();
        }
    }
    w.raw(m_fileTrailing);
    return w.str();
}

} // namespace content
