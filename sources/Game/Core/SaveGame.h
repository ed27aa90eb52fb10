// The player's progress in one file of tagged blocks: the running story
// scripts and their contexts, cash, the ammunition, weapons and armour of
// both player contexts, the position, the one-time tutorial and cut-scene
// flags, the statistics and the completed achievements. Written whole or
// not at all (a temporary beside the file takes its place only once
// complete). Used as a short-lived local object:
//
//     SaveGame().SampleAndSave(SaveGame::GetDefaultFilename().c_str());
//
// Most of the file applies only while a game is loaded; the statistics and
// achievements apply at any time (the menus show them before a game loads).
#pragma once

#include "Core/Persistence.h"

#include <string>

class LevelObject;
class PlayerTest;
class Stream;

class SaveGame : public Persistence
{
public:
    //! Block types.
    enum
    {
        TYPE_RESUME_SCRIPT = 0,
        TYPE_CASH = 1,
        TYPE_WEAPON = 2,
        TYPE_AMMO = 3,
        TYPE_POSITION = 4,
        TYPE_TEXT = 5,
        TYPE_TUTO_CALL_CONTACT = 6,
        TYPE_TUTO_WANTED_LEVEL = 7,
        TYPE_STAT = 8,
        TYPE_CUTSCENE_DIE = 9,
        TYPE_CUTSCENE_BUSTED = 10,
        TYPE_CUTSCENE_MISSION_FAILED = 13,
        TYPE_CONTEXT = 14,
        TYPE_WEAPON_LIMIT = 15,
        TYPE_WEAPON_TUTORIAL = 16,
        TYPE_SCRIPT = 17,
        TYPE_ACHIEVEMENT = 18,
        TYPE_ARMOUR = 19,
        TYPE_CAMERA_TUTORIAL = 20,
        TYPE_SNIPER_TUTORIAL = 21
    };
    enum
    {
        //! Armour loads as at most this.
        MAX_ARMOUR = 200
    };

    //! One ammunition count: type, player context, amount.
    class BlockAmmo : public Block
    {
    public:
        explicit BlockAmmo(int ammoType = 0, int context = 0, int amount = 0)
            : Block(TYPE_AMMO), ammoType(ammoType), context(context), amount(amount)
        {
        }
        void Read(DataStream* stream) override;
        void Write(DataStream* stream) const override;
        int Size() const override { return 20; }

        int ammoType;
        int context;
        int amount;
    };

    //! One weapon of a context's list: its index there, clip size, rounds
    //! in the clip, player context and a locked byte (1 locked).
    class BlockWeapon : public Block
    {
    public:
        BlockWeapon() : Block(TYPE_WEAPON) {}
        void Read(DataStream* stream) override;
        void Write(DataStream* stream) const override;
        int Size() const override { return 25; }

        int index = 0;
        int clipSize = 0;
        int clip = 0;
        int context = 0;
        bool locked = true;
    };

    class BlockV3D : public Block
    {
    public:
        explicit BlockV3D(int type = TYPE_POSITION, float x = 0, float y = 0, float z = 0)
            : Block(type), x(x), y(y), z(z)
        {
        }
        void Read(DataStream* stream) override;
        void Write(DataStream* stream) const override;
        int Size() const override { return 20; }

        float x;
        float y;
        float z;
    };

    //! The save-files folder of the application's file layer ("./" without
    //! one) and "RookmereDEMO.sav".
    static std::string GetDefaultFilename();

    //! Writes the loaded game's state; false, the file untouched, when no
    //! game is loaded (or it has no player or arsenal) and when any write,
    //! the flush or the close failed.
    bool SampleAndSave(const char* path);
    //! Reads and applies the file; false for a missing or empty file or a
    //! block cut short (what came before it stays applied). Blocks naming
    //! an index, context or achievement outside their tables are ignored.
    using Persistence::LoadAndApply;
    //! The same over bytes already open (from their position).
    bool LoadAndApply(Stream& bytes) override;
    //! Nothing to sample per object.
    void SampleObject(LevelObject*) {}

private:
    bool writeAll(PlayerTest& player);
    //! False when the block could not be read whole.
    bool readAndApply(const Block& header, bool gameLoaded);
};
