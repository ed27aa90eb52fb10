#include "Core/SoundManager.h"

SoundManager* SoundManager::s_soundManager = nullptr;
int SoundManager::s_Channels[SoundManager::kChannelTableSize] = {-1, -1, -1, -1, -1, -1, -1, -1,
                                                                 -1, -1, -1, -1, -1, -1, -1, -1};
CSound* SoundManager::s_sounds[SoundManager::kChannelTableSize] = {};

float SoundManager::GetMasterVolume()
{
    return s_soundManager ? s_soundManager->m_masterVolume : 1.0f;
}

void SoundManager::ResetChannelTables()
{
    for (int c = 0; c < kChannelTableSize; ++c)
    {
        s_Channels[c] = -1;
        s_sounds[c] = nullptr;
    }
}
