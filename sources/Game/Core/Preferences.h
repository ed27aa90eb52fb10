// The player's settings in a small file of tagged blocks: the steering and
// throttle layouts, the interface language, the tutorials switch, the
// effects and music volumes and the screen orientation. The application
// loads it once at start-up; the option screens write it at every change.
// Used as a short-lived local object:
//
//     Preferences().SampleAndSave(Preferences::GetDefaultFilename().c_str());
#pragma once

#include "Core/Persistence.h"

#include <string>

class Stream;

class Preferences : public Persistence
{
public:
    //! A volume (0 to 1) as the whole percentage that is stored and shown.
    static int VolumePercent(float volume);
    //! The volume a stored percentage stands for.
    static float VolumeOfPercent(int percent);
    //! Block types; every block is a BlockInt.
    enum
    {
        TYPE_STEERING = 0,
        TYPE_THROTTLE = 1,
        TYPE_LANGUAGE = 2,
        TYPE_TUTORIALS = 3,
        //! Volumes are kept as whole percentages.
        TYPE_SFX_VOLUME = 4,
        TYPE_MUSIC_VOLUME = 5,
        TYPE_ORIENTATION = 6,
        BLOCKS = 8
    };

    //! The save-files folder of the application's file layer ("./" without
    //! one) and "RookmereDEMO.preferences".
    static std::string GetDefaultFilename();

    //! The eight blocks in type order, written whole or not at all; false
    //! when any write, the flush or the close failed (the previous file is
    //! then as it was).
    bool SampleAndSave(const char* path);
    //! Applies each block in file order; false for a missing or empty file
    //! or a block cut short (what came before it stays applied).
    using Persistence::LoadAndApply;
    //! The same over bytes already open (from their position).
    bool LoadAndApply(Stream& bytes) override;

    //! The value of the first orientation block among the file's first
    //! eight; -1 when there is none, or no readable file.
    static int GetOrientation(const char* path);
    static bool Exist(const char* path);

private:
    bool apply(int type, int value);
};
