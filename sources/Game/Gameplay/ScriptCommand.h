// One command of a mission script as "./allscripts.gmap" stores it: a
// 32-bit opcode (0 to 117) and up to three arguments, each an int32 or an
// owned name, in the order of the opcode's layout. The names are object,
// animation or vehicle names resolved when the command runs; the integers
// are script numbers, text and sound ids, milliseconds, distances and
// levels.
#pragma once

namespace Structs
{

struct ScriptCommand
{
    //! Argument k (0 a, 1 b, 2 c) is values[k] where the opcode's layout
    //! has an integer there and names[k] (owned, freed by
    //! ScriptManager::cleanCommand) where it has a name; the other slot of
    //! each pair stays 0 or null.
    int opcode = -1;
    int values[3] = {0, 0, 0};
    char* names[3] = {nullptr, nullptr, nullptr};

    int value(int k) const { return k >= 0 && k < 3 ? values[k] : 0; }
    const char* name(int k) const { return k >= 0 && k < 3 ? names[k] : nullptr; }
};

} // namespace Structs

namespace scriptop
{

//! The opcodes of the command set, by the names the level designers use.
//! The 21 numbers missing here have no layout: the loader skips them.
enum Opcode
{
    SetMe = 0,
    RunSubScript = 1,
    StopScript = 2,
    ResumeScript = 3,
    AutoStart = 4,
    WaitUntilStill = 5,
    PlayAnimation = 6,
    PlayAnimationThen = 7,
    SetAnimationSpeed = 8,
    Inert = 9,
    StartSceneCamera = 12,
    EndSceneCamera = 13,
    BeginCinematic = 15,
    EndCinematic = 16,
    BeginIntro = 17,
    EndIntro = 18,
    PlaceObject = 21,
    DisableObject = 22,
    ReleaseObject = 23,
    MoveToObject = 24,
    WalkTo = 25,
    RunTo = 26,
    Attack = 29,
    AssignTarget = 32,
    ClearAssignedTarget = 33,
    WalkPath = 34,
    RunPath = 35,
    LoopPath = 36,
    ChaseInVehicle = 37,
    GetInVehicle = 38,
    GetOutOfVehicle = 39,
    FadeIn = 41,
    FadeOut = 42,
    PlayIntroAnimation = 43,
    SetFaction1 = 44,
    SetFaction2 = 45,
    UnleashFactions = 46,
    ShowTutorial = 47,
    CloseTutorial = 48,
    WaitPathEnd = 49,
    DriveTo = 52,
    SetVehicleSpeed = 53,
    DrivePath = 55,
    SayLine = 56,
    Wait = 57,
    PlaySound = 60,
    StopSound = 61,
    PlayPrioritySound = 62,
    StopSound2 = 63,
    GoTo = 64,
    StartMission = 65,
    SetObjective = 66,
    EndMission = 67,
    ClearConditions = 68,
    ProtectNPC = 69,
    ProtectCar = 70,
    StayWithin = 71,
    DriveWell = 72,
    BeQuick = 73,
    CarBomb = 74,
    LockShop = 76,
    UnlockShop = 77,
    UnlockWeapon = 79,
    LimitWeapon = 80,
    UnlimitWeapon = 81,
    ArmNPC = 82,
    PlaceItem = 83,
    RemoveItems = 84,
    TagForKill = 85,
    DriveBadly = 86,
    WaitUntilDead = 87,
    WaitUntilPhotographed = 88,
    WaitUntilInVehicle = 89,
    WaitForWantedLevel = 90,
    WaitForTaggedKills = 91,
    SetWantedLevel = 96,
    RaiseWantedLevel = 97,
    LowerWantedLevel = 98,
    StopObject = 99,
    StayBetween = 100,
    WaitUntilFarFrom = 101,
    StartRace = 102,
    AddRaceOpponent = 103,
    WaitRaceEnd = 104,
    GoToInVehicle = 105,
    ExplodeVehicle = 106,
    KillCharacter = 107,
    WaitUntilLockedOn = 108,
    SwitchToNormalContext = 109,
    SwitchToJailContext = 110,
    BlinkHud = 111,
    ShowBlockingTutorial = 112,
    EndChapter = 113,
    AddPhotoTarget = 114,
    MarkRacer = 115,
    WaitPhotographedOrTimeout = 116,
    PhotographQuickly = 117,
    //! One past the last opcode.
    Count = 118
};

} // namespace scriptop
