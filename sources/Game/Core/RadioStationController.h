// The in-car radio's stations: per station a list of songs and of jingles,
// and one list of advertisements all stations share. Draws are random
// without repetition: each list has a bag that empties with every draw and
// is refilled when empty, so every entry plays once before any plays again.
// Entries are sound ids.
#pragma once

#include <vector>

class Stream;

class RadioStationController
{
public:
    //! Reads "./RadioStation.gmap" and "./RadioAds.array".
    RadioStationController();
    //! The same tables from any streams (memory, files).
    RadioStationController(Stream& stations, Stream& ads);
    ~RadioStationController();
    RadioStationController(const RadioStationController&) = delete;
    RadioStationController& operator=(const RadioStationController&) = delete;

    //! A sound id, or -1 ("no track") for a station that does not exist or a
    //! list with no entries.
    int selectRandomSong(int station);
    int selectRandomJingle(int station);
    int selectRandomAd();

    int getNumStations() const { return m_stationCount; }

    struct Station
    {
        std::vector<int> jingles;
        std::vector<int> songs;
        //! Read and kept; nothing uses it.
        int further = 0;
    };
    const Station* getStation(int station) const;

private:
    struct Bag
    {
        std::vector<int> entries;
        int left = 0;
    };
    struct StationBags
    {
        Bag songs;
        Bag jingles;
    };

    void loadStations(Stream& file);
    void loadAds(Stream& file);
    static int drawFromBag(Bag& bag, const std::vector<int>& list);

    int m_unused = 0;
    Bag m_adBag;
    std::vector<int> m_ads;
    int m_adCount = 0;
    std::vector<StationBags> m_bags;
    std::vector<Station> m_stations;
    int m_stationCount = 0;
};
