// Writes SWF movies from frame lists through SwfWriter, for the menu movie,
// the tests of movie clips, roots and movie loading and the movie player
// tool's fixtures: each frame is a list of control records (placements, moves,
// replacements, removals, labels, DoAction and DoInitAction bodies from
// ActionAssembler, clip actions), a ShowFrame closes it; sprites are
// frame lists of their own; squares are small red DefineShape boxes.
//
//     TimelineBuilder t;
//     t.square(1, 400).sprite(2, {Frame().place(1, 1), Frame().move(1, 100, 0)});
//     auto bytes = t.movie({Frame().place(1, 2, "clip"), Frame().remove(1)});
#pragma once

#include "content/SwfWriter.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace content
{

class TimelineBuilder
{
public:
    class Frame
    {
    public:
        // PlaceObject2 of id at depth (replace-if-occupied), translated by
        // (x, y) twips, with an instance name when one is given.
        Frame& place(std::uint16_t depth, std::uint16_t id, const std::string& name = "", std::int32_t x = 0,
                     std::int32_t y = 0);
        // The same with clip actions (SwfWriter::clipActions bytes).
        Frame& placeWithActions(std::uint16_t depth, std::uint16_t id, const std::string& name,
                                const std::vector<SwfWriter::ClipAction>& actions, int version = 6);
        // A PlaceObject (type 4) of id at depth.
        Frame& placeObject1(std::uint16_t depth, std::uint16_t id, std::int32_t x = 0, std::int32_t y = 0);
        // PlaceObject2 moving what stands at depth to (x, y).
        Frame& move(std::uint16_t depth, std::int32_t x, std::int32_t y);
        // PlaceObject2 replacing what stands at depth by id.
        Frame& replace(std::uint16_t depth, std::uint16_t id, std::int32_t x = 0, std::int32_t y = 0);
        // RemoveObject2 at depth; removeObject1 names the id too.
        Frame& remove(std::uint16_t depth);
        Frame& removeObject1(std::uint16_t depth, std::uint16_t id);
        Frame& label(const std::string& name);
        Frame& action(const std::vector<std::uint8_t>& actions);
        Frame& initAction(std::uint16_t spriteId, const std::vector<std::uint8_t>& actions);
        Frame& background(std::uint8_t r, std::uint8_t g, std::uint8_t b);
        // Any record body of its own.
        Frame& raw(const std::vector<std::uint8_t>& records);

        SwfWriter records;
    };

    // A red square of side twips from the origin, as DefineShape id; or a
    // square of another colour.
    TimelineBuilder& square(std::uint16_t id, std::int32_t side);
    TimelineBuilder& square(std::uint16_t id, std::int32_t side, std::uint8_t r, std::uint8_t g, std::uint8_t b);
    // A DefineSprite whose frames are given (its frame count announced as
    // the list's size unless announcedFrames says otherwise).
    TimelineBuilder& sprite(std::uint16_t id, const std::vector<Frame>& frames, int announcedFrames = -1);
    // Records placed in the movie before its frames (definitions).
    TimelineBuilder& raw(const std::vector<std::uint8_t>& records);

    // The whole movie: the definitions, then each frame closed by a
    // ShowFrame, then End. The header's frame count is the list's size
    // unless the header given says otherwise (announcedFrames >= 0).
    std::vector<std::uint8_t> movie(const std::vector<Frame>& frames, SwfWriter::Movie header = SwfWriter::Movie(),
                                    int announcedFrames = -1) const;

private:
    SwfWriter m_definitions;
};

} // namespace content
