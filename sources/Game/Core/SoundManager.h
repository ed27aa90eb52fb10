// The one place through which the game makes sound. The mixer's channel
// tables live here: entry c of s_Channels holds c while mixer channel c plays
// a sound started by CSound::Play (else -1), and s_sounds[c] that sound.
#pragma once

class CSound;

class SoundManager
{
public:
    static const int kChannelTableSize = 16;

    //! The factor of every CSound::SetVolume: 1.0 unless an instance holds
    //! another.
    static float GetMasterVolume();
    //! Both channel tables empty.
    static void ResetChannelTables();

    static SoundManager* s_soundManager;
    static int s_Channels[kChannelTableSize];
    static CSound* s_sounds[kChannelTableSize];

    float m_masterVolume = 1.0f;
};
