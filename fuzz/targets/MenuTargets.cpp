// The menus' own data files: the car rentals table ("./CarRentals.gmap"),
// read through the menu manager's reader from an exactly sized copy of the
// input; every car kept is walked. The chapter start-up list
// ("./ScriptChapterStartup.array") through the game-settings page's reader.
#include "FuzzInput.h"
#include "FuzzTargets.h"

#include "Core/BufferStream.h"
#include "States/MenuManager.h"
#include "States/MenuState_Options.h"

#include <cstring>
#include <memory>

namespace rookfuzz
{

int fuzzMenuCarRentals(const std::uint8_t* data, std::size_t size)
{
    const int length = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(size);
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[size ? size : 1]);
    if (size)
        std::memcpy(copy.get(), data, size);
    BufferStream table(0, length, copy.get());
    MenuManager::loadCarRentals(table);
    unsigned sum = 0;
    for (int i = 0; i < MenuManager::s_CarRentalDataCount; ++i)
    {
        const MenuManager::CarRentalData* car = MenuManager::s_CarRentalData[i];
        sum += fuzzTouchBytes(car->icon, std::strlen(car->icon) + 1);
        sum += static_cast<unsigned>(car->nameTextId) + static_cast<unsigned>(car->price) +
               static_cast<unsigned>(car->metatype);
    }
    // The list ends with a null entry.
    if (MenuManager::s_CarRentalData && MenuManager::s_CarRentalData[MenuManager::s_CarRentalDataCount])
        __builtin_trap();
    (void)sum;
    MenuManager::freeCarRentals();
    return 0;
}

int fuzzMenuChapters(const std::uint8_t* data, std::size_t size)
{
    const int length = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(size);
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[size ? size : 1]);
    if (size)
        std::memcpy(copy.get(), data, size);
    BufferStream list(0, length, copy.get());
    const int room = Menus::OptionGameSettings::CHAPTER_ROOM;
    // A guard past the room: the reader must never write there.
    int values[room + 1];
    values[room] = 0x5A5A5A5A;
    const int kept = Menus::OptionGameSettings::ReadChapterStartups(list, values, room);
    if (kept > room || values[room] != 0x5A5A5A5A)
        __builtin_trap();
    unsigned sum = 0;
    for (int i = 0; i < kept; ++i)
        sum += static_cast<unsigned>(values[i]);
    (void)sum;
    return 0;
}

} // namespace rookfuzz
