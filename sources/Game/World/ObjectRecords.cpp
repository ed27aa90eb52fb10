/*
 * Turns the big-endian bytes of a record table into typed objects. RecordTable steps through the
 * table and hands out a pointer and length for each record, typeOf peeks at the type code, and the
 * caller then runs the Read of the matching struct over a stream on those bytes. A derived Read
 * first calls its base's Read, then takes its own fields in stored order. Strings vary in length,
 * so that order is the only layout there is: swapping two reads shifts the meaning of what
 * follows.
 */
#include "World/ObjectRecords.h"

#include "Core/DataStream.h"
#include "Core/Logs.h"
#include "core/DuzAlloc.h"

#include <cstdio>

namespace Structs
{

namespace
{

// The unique_ptr takes over the buffer the stream allocated and releases it through StringFree, so
// both must use the same allocator.
String recordString(DataStream& in) { return String(in.ReadAndAllocateString()); }

// A stored 98304 gives 98304 / 65536 = 1.5.
float recordFixed(DataStream& in) { return fixedToFloat(in.ReadInt()); }

// A count of int32 values that the record's bytes can hold; -1 (logged)
// for one that promises more, or a negative one.
int recordCount(DataStream& in, std::int32_t n, const char* what)
{
    // Dividing the remaining bytes avoids the overflow that n * 4 could hit. With 10 bytes left
    // the limit is 10 / 4 = 2, so a count of 2 passes and 3 is refused.
    if (n < 0 || n > in.Remaining() / 4)
    {
        char line[128];
        std::snprintf(line, sizeof line, "%s: count %d beyond the record", what, static_cast<int>(n));
        Logs::error(line);
        return -1;
    }
    return n;
}

// Assembled byte by byte, so p needs no alignment and the host's byte order does not matter. The
// bytes 00 00 01 2C give 300. The casts to unsigned keep a first byte of 0x80 or more from being
// shifted into a signed int's sign bit.
std::int32_t recordBigEndian(const unsigned char* p)
{
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(p[0]) << 24) |
                                     (static_cast<std::uint32_t>(p[1]) << 16) |
                                     (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]));
}

} // namespace

void StringFree::operator()(char* text) const { CustomFree(text); }

void SVector3::Read(DataStream& in)
{
    x = in.ReadInt();
    y = in.ReadInt();
    z = in.ReadInt();
}

void GameObjectBasic::Read(DataStream& in)
{
    // The type code is part of the record, so the stream must start at the record's first byte,
    // even after typeOf has looked at it.
    type = in.ReadInt();
    name = recordString(in);
    flags = in.ReadInt();
    list = in.ReadInt();
    entryRange = in.ReadInt();
    icon = in.ReadInt();
    file = recordString(in);
    node = recordString(in);
    poolMinimum = in.ReadInt();
    position.Read(in);
    rotation.Read(in);
    scale.Read(in);
}

void Marker::Read(DataStream& in)
{
    // Read is not virtual: called through a base reference it would fill the base's fields only,
    // so the caller must hold the concrete type.
    GameObjectBasic::Read(in);
    triangleSet = in.ReadInt();
    triangleIndex = in.ReadInt();
}

void Checkpoint::Read(DataStream& in)
{
    Marker::Read(in);
    storedValue0 = in.ReadInt();
    storedValue1 = in.ReadInt();
    radius = in.ReadInt();
    storedFlag = in.ReadBoolean();
}

void Item::Read(DataStream& in)
{
    Marker::Read(in);
    itemKind = in.ReadInt();
    value = in.ReadInt();
    respawnDelay = in.ReadInt();
}

void Path::Read(DataStream& in)
{
    GameObjectBasic::Read(in);
    // Cleared before the count is checked, so a refused count leaves the path empty and a second
    // Read does not append.
    values.clear();
    // The count is consumed before recordCount asks for the remaining bytes, so its own four bytes
    // are not part of the limit.
    const int n = recordCount(in, in.ReadInt(), "Path");
    if (n < 0)
        return;
    values.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        values.push_back(in.ReadInt());
}

void SpawnPoint::Read(DataStream& in)
{
    GameObjectBasic::Read(in);
    triangleSet = in.ReadInt();
    metatypes.clear();
    const int n = recordCount(in, in.ReadInt(), "SpawnPoint");
    // The fields behind the list cannot be located without a valid count, so spawnKind and
    // triangleIndex keep their earlier values, 0 in a fresh object.
    if (n < 0)
        return;
    metatypes.reserve(static_cast<std::size_t>(n));
    // Each value takes four bytes in the stream but only its low byte is kept: 300 becomes 44.
    for (int i = 0; i < n; ++i)
        metatypes.push_back(static_cast<std::uint8_t>(in.ReadInt()));
    spawnKind = in.ReadInt();
    triangleIndex = in.ReadInt();
}

void NPC::Read(DataStream& in)
{
    GameObjectBasic::Read(in);
    aiKind = in.ReadInt();
    animationSet = in.ReadInt();
    cash = in.ReadInt();
    combatVoice = in.ReadInt();
    faction = in.ReadInt();
    voiceSet = in.ReadInt();
    health = in.ReadInt();
    // The maximum is stored ahead of the minimum.
    meleeDelayMaximum = in.ReadInt();
    meleeDelayMinimum = in.ReadInt();
    detectionRadius = in.ReadInt();
    weapon = in.ReadInt();
}

void Weapon::Read(DataStream& in)
{
    GameObjectBasic::Read(in);
    ammoType = in.ReadInt();
    clipSize = in.ReadInt();
    cone = in.ReadInt();
    damage = in.ReadInt();
    dryShootFrequency = in.ReadInt();
    flash = recordString(in);
    isDouble = in.ReadBoolean();
    twoHanded = in.ReadBoolean();
    range = in.ReadInt();
    shootFrequency = in.ReadInt();
    weaponType = in.ReadInt();
}

void SceneCamera::Read(DataStream& in)
{
    GameObjectBasic::Read(in);
    storedFlag = in.ReadBoolean();
    for (float& v : storedValues)
        v = recordFixed(in);
    lookAt.Read(in);
}

void Rocket::Read(DataStream& in)
{
    GameObjectBasic::Read(in);
    explosionSize = in.ReadInt();
    damage = in.ReadInt();
    explosionRadius = in.ReadInt();
    bodyRadius = in.ReadInt();
    launchDelay = in.ReadInt();
    speed = in.ReadInt();
}

void Vehicle::Read(DataStream& in)
{
    GameObjectBasic::Read(in);
    vehicleKind = in.ReadInt();
    brakePower = in.ReadInt();
    nameText = in.ReadInt();
    closeDoorAnimation = recordString(in);
    rollingDrag = in.ReadInt();
    repairPrice = in.ReadInt();
    radioStation = in.ReadInt();
    cameraHeight = in.ReadInt();
    enginePower = in.ReadInt();
    enterAnimation = recordString(in);
    // Fixed-point fields sit among plain integers; reading one with the wrong call is off by a
    // factor of 65536.
    enterAnimationSpeed = recordFixed(in);
    exitAnimation = recordString(in);
    doorAnimationSpeed = recordFixed(in);
    gearProfile = in.ReadInt();
    health = in.ReadInt();
    leftDoorAnimation = recordString(in);
    sensorDistance = in.ReadInt();
    cameraTargetDistance = in.ReadInt();
    cameraTargetHeight = in.ReadInt();
    mass = static_cast<std::uint32_t>(in.ReadInt());
    cameraDistance = in.ReadInt();
    maximumHealth = in.ReadInt();
    topSpeed = in.ReadInt();
    cameraMinimumDistance = in.ReadInt();
    reversePower = in.ReadInt();
    rightDoorAnimation = recordString(in);
    engineSound = in.ReadInt();
    springDamping = recordFixed(in);
    maximumExtension = recordFixed(in);
    maximumCompression = recordFixed(in);
    springStiffness = recordFixed(in);
    steeringSpeedReduction = recordFixed(in);
    steeringFactor = recordFixed(in);
    grip = recordFixed(in);
    damageFactor = recordFixed(in);
    maximumSteeringAngle = in.ReadInt();
    wheelRadius = static_cast<std::uint32_t>(in.ReadInt());
    wheelWidth = in.ReadInt();
    sensorWidth = in.ReadInt();
}

// Neither bytes nor what is copied, so both must outlive the table. Null bytes count as size 0 and
// end in the refusal below, with m_count left at 0 so that next gives nothing.
RecordTable::RecordTable(const unsigned char* bytes, int size, const char* what)
    : m_bytes(bytes), m_size(bytes && size > 0 ? size : 0), m_what(what ? what : "table")
{
    char line[160];
    if (m_size < 4)
    {
        std::snprintf(line, sizeof line, "%s: no record count", m_what);
        Logs::error(line);
        return;
    }
    const std::int32_t n = recordBigEndian(m_bytes);
    if (n < 0)
    {
        std::snprintf(line, sizeof line, "%s: negative record count %d", m_what, static_cast<int>(n));
        Logs::error(line);
        return;
    }
    // Not compared with the size here; next finds out when the bytes run short.
    m_count = n;
}

bool RecordTable::next(const unsigned char*& record, int& length)
{
    // m_ended makes a failure final: later calls stop here, and it is logged once.
    if (m_ended || m_read >= m_count)
        return false;
    char line[160];
    if (m_size - m_at < 4)
    {
        std::snprintf(line, sizeof line, "%s: the file ends after %d of %d records", m_what, m_read, m_count);
        Logs::error(line);
        m_ended = true;
        return false;
    }
    const std::int32_t n = recordBigEndian(m_bytes + m_at);
    // The test above guarantees that the subtraction is not negative, and comparing this way
    // avoids overflow in m_at + n. In a 20-byte table with m_at at 4, 12 bytes are left behind the
    // length: 12 passes, 13 ends the walk. A length of 0 is accepted.
    if (n < 0 || n > m_size - m_at - 4)
    {
        std::snprintf(line, sizeof line, "%s: record %d claims %d bytes, %d left", m_what, m_read, static_cast<int>(n),
                      m_size - m_at - 4);
        Logs::error(line);
        m_ended = true;
        return false;
    }
    // Points into the table's own bytes, past the length field.
    record = m_bytes + m_at + 4;
    length = n;
    m_at += 4 + n;
    ++m_read;
    return true;
}

std::int32_t RecordTable::typeOf(const unsigned char* record, int length)
{
    // A stored code of -1 gives the same result as a null or short record.
    return record && length >= 4 ? recordBigEndian(record) : -1;
}

} // namespace Structs
