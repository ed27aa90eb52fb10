// The game's sounds as synthesised placeholders: every sound id the game
// plays gets a small file of its own in the resource folder, made here from
// tones and noise so that each kind sounds like what it stands for (menu
// clicks, gunshots, engines, the siren, pickups, the street's hum, music).
//
// The resource index "Res.array" lists the root-folder entries 0 to
// CITY_SOUND_ID_COUNT - 1 in order, so an entry's index is its sound id.
// Effects are mono 22,050 Hz 16-bit WAV; music, the menu's and the radio's,
// is Ogg Vorbis named with the "m_" prefix the sound manager takes for
// music. Ids the game never plays name one shared, silent WAV, so that the
// entries stay contiguous and every entry can be read.
//
// The radio: "RadioStation.gmap" gives each of CITY_RADIO_STATIONS stations
// its jingle and its songs, "RadioAds.array" the advertisements all stations
// share; all of them are music entries of the index.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace citygen
{

enum
{
    //! Entries of the resource index: sound ids 0 to this - 1.
    CITY_SOUND_ID_COUNT = 262,
    CITY_RADIO_STATIONS = 3,
    CITY_SOUND_RATE = 22050
};

//! What a sound stands for; it decides how the sound is made.
enum CitySoundKind
{
    SOUND_CLICK,     // menu blips, pitch by id
    SOUND_CONFIRM,   // two notes rising
    SOUND_REFUSE,    // two notes falling
    SOUND_REWARD,    // a rising arpeggio: pickups, checkpoints, unlocks
    SOUND_BEEP,      // a countdown beep (higher and longer: the start)
    SOUND_STINGER,   // a short phrase: mission start, passed, failed
    SOUND_GUNSHOT,   // a noise burst with a fast decay
    SOUND_EXPLOSION, // a longer, low noise
    SOUND_MECHANISM, // clicks: reloads, the dry trigger, the shutter, repairs
    SOUND_THUMP,     // punches, doors, car impacts
    SOUND_WHOOSH,    // a swing through the air
    SOUND_VOICE,     // a shout or a grunt, pitch and contour by id
    SOUND_HORN,      // a car's horn
    SOUND_ENGINE,    // an engine recording at its RPM: a seamless loop
    SOUND_ENGINE_START,
    SOUND_SIREN,     // two alternating tones, a loop
    SOUND_SQUEAL,    // brakes and skids, a loop
    SOUND_FIRE,      // a crackling loop
    SOUND_AMBIENT,   // soft filtered noise, a loop
    SOUND_TUNING,    // the radio between stations
    SOUND_MUSIC      // Ogg Vorbis
};

struct CitySound
{
    int id;
    CitySoundKind kind;
    //! The file in the resource folder (its index entry's path).
    std::string file;
    //! The engine's RPM for the engine kinds (with cylinders), else 0.
    int rpm;
    int cylinders;
    //! An engine recorded under load (rougher) rather than off load.
    bool onLoad = false;
};

//! Every sound the game plays, ids ascending, one entry each.
const std::vector<CitySound>& citySounds();
//! The entry of an id, or null for an id the game never plays.
const CitySound* citySound(int id);
//! The shared silent file the other ids name.
const char* citySilenceFile();

struct CityRadioStation
{
    std::vector<int> jingles;
    std::vector<int> songs;
};
const std::vector<CityRadioStation>& cityRadioStations();
const std::vector<int>& cityRadioAds();

//! The samples of an effect (mono, CITY_SOUND_RATE); empty for music.
std::vector<std::int16_t> citySoundSamples(const CitySound& sound);

//! Writes "Res.array", every sound's file, the silent file,
//! "RadioStation.gmap" and "RadioAds.array" into folder; false when a write
//! fails.
bool writeCitySounds(const std::string& folder);

} // namespace citygen
