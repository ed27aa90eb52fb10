/*
 * Reads two big-endian tables of sound ids and then hands the ids out at random. The constructors
 * do all the parsing, and every count or length is checked against the bytes left before it sizes
 * a list or moves the stream. Each list is kept unchanged beside a bag holding a working copy; a
 * draw takes from the bag and refills it from the list once it runs out. A table that fails its
 * first check leaves its lists empty, and draws from them then give -1.
 */
#include "Core/RadioStationController.h"

#include "Core/BufferStream.h"
#include "Core/DataStream.h"
#include "Core/Logs.h"
#include "os/os.h"

#include <string>

namespace
{

// A count of int32 entries that the bytes up to limit can hold.
bool radioCountFits(int count, int bytesLeft)
{
    // Dividing the bytes avoids the overflow that count * 4 could reach. With 11 bytes left, 11 /
    // 4 is 2, so a count of 2 fits and 3 is refused.
    return count >= 0 && bytesLeft >= 0 && count <= bytesLeft / 4;
}

// Reads count ids; false (nothing read) when the count promises more than
// the bytes up to limit hold.
bool readRadioIds(DataStream& data, int limit, std::vector<int>& out)
{
    // The limit is a stream position, not a size. The count itself is consumed even when it is
    // refused, and out then keeps its old contents.
    const int count = data.ReadInt();
    if (!radioCountFits(count, limit - data.Tell()))
        return false;
    out.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        out[static_cast<size_t>(i)] = data.ReadInt();
    return true;
}

} // namespace

RadioStationController::RadioStationController()
{
    // The streams may end with the constructor, since the ids are copied into the lists.
    ResStream stations("./RadioStation.gmap", 1);
    loadStations(stations);
    ResStream ads("./RadioAds.array", 1);
    loadAds(ads);
}

RadioStationController::RadioStationController(Stream& stations, Stream& ads)
{
    loadStations(stations);
    loadAds(ads);
}

RadioStationController::~RadioStationController() = default;

void RadioStationController::loadStations(Stream& file)
{
    DataStream data(file, DataStream::BIG);
    // Taken as a position so that a stream which does not start at 0 works too: at 10 with 90
    // bytes remaining, the end is 100.
    const int fileEnd = data.Tell() + file.Remaining();
    const int records = data.ReadInt();
    // Each record needs at least its own 4-byte length, so this caps the reserve below before any
    // record has been looked at.
    if (!radioCountFits(records, fileEnd - data.Tell()))
    {
        Logs::warning("RadioStation.gmap: bad station count");
        return;
    }
    m_stations.reserve(static_cast<size_t>(records));
    for (int r = 0; r < records; ++r)
    {
        const int length = data.ReadInt();
        const int start = data.Tell();
        if (length < 0 || length > fileEnd - start)
        {
            Logs::warning("RadioStation.gmap: station record runs past the file");
            // Stations read before the bad record are kept.
            break;
        }
        const int end = start + length;
        Station station;
        // Jingles come before songs in the record. Both lists are held to the record's end, not
        // the file's, and 4 bytes must remain for the number after them.
        if (!readRadioIds(data, end, station.jingles) || !readRadioIds(data, end, station.songs) ||
            end - data.Tell() < 4)
        {
            Logs::warning("RadioStation.gmap: station lists longer than their record");
            break;
        }
        station.further = data.ReadInt();
        // A record may be longer than its known fields. One jingle and one song take 8 + 8 + 4 =
        // 20 bytes, so a length of 28 leaves 8 to jump over.
        if (data.Tell() != end)
            data.Seek(end, 0);
        m_stations.push_back(station);
    }
    // Counts the stations really read: a table promising 5 whose third record is bad gives 2.
    m_stationCount = static_cast<int>(m_stations.size());
    m_bags.resize(m_stations.size());
    for (size_t s = 0; s < m_stations.size(); ++s)
    {
        // Bags share the station's index and start full, so the first draw needs no refill.
        m_bags[s].songs.entries = m_stations[s].songs;
        m_bags[s].songs.left = static_cast<int>(m_stations[s].songs.size());
        m_bags[s].jingles.entries = m_stations[s].jingles;
        m_bags[s].jingles.left = static_cast<int>(m_stations[s].jingles.size());
    }
}

void RadioStationController::loadAds(Stream& file)
{
    DataStream data(file, DataStream::BIG);
    const int fileEnd = data.Tell() + file.Remaining();
    const int count = data.ReadInt();
    if (!radioCountFits(count, fileEnd - data.Tell()))
    {
        Logs::warning("RadioAds.array: bad advertisement count");
        return;
    }
    m_ads.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        m_ads[static_cast<size_t>(i)] = data.ReadInt();
    m_adCount = count;
    m_adBag.entries = m_ads;
    m_adBag.left = count;
}

// The first bag.left entries are those not yet drawn; whatever lies behind them is stale. With {7,
// 8, 9} and j = 1 the draw returns 8 and leaves {7, 9} in front. The last id of one round can also
// be the first of the next.
int RadioStationController::drawFromBag(Bag& bag, const std::vector<int>& list)
{
    if (bag.left <= 0)
    {
        bag.entries = list;
        bag.left = static_cast<int>(list.size());
    }
    if (bag.left <= 0)
        return -1; // an empty list: no track
    // The unsigned cast keeps the index from going negative. The modulo needs bag.left above zero,
    // which the check before it ensures.
    const int j = static_cast<int>(static_cast<unsigned>(duz::os::Randomizer::rand()) % static_cast<unsigned>(bag.left));
    const int result = bag.entries[static_cast<size_t>(j)];
    bag.left -= 1;
    for (int k = j; k < bag.left; ++k)
        bag.entries[static_cast<size_t>(k)] = bag.entries[static_cast<size_t>(k) + 1];
    return result;
}

// The pointer stays good for the controller's lifetime, as the stations do not change after
// construction.
const RadioStationController::Station* RadioStationController::getStation(int station) const
{
    if (station < 0 || station >= m_stationCount)
        return nullptr;
    return &m_stations[static_cast<size_t>(station)];
}

int RadioStationController::selectRandomSong(int station)
{
    if (station < 0 || station >= m_stationCount)
        return -1;
    const size_t s = static_cast<size_t>(station);
    return drawFromBag(m_bags[s].songs, m_stations[s].songs);
}

int RadioStationController::selectRandomJingle(int station)
{
    if (station < 0 || station >= m_stationCount)
        return -1;
    const size_t s = static_cast<size_t>(station);
    return drawFromBag(m_bags[s].jingles, m_stations[s].jingles);
}

int RadioStationController::selectRandomAd()
{
    // There is one bag for all stations, so an advertisement drawn for one station is used up for
    // the others.
    return drawFromBag(m_adBag, m_ads);
}
