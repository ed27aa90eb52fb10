/*
 * Turns chained calls into SWF records. Each Frame gathers its control records in a writer of its
 * own, in call order, while shapes, sprites and raw records collect in the builder's definitions.
 * sprite() and movie() copy the frames' bytes out and add the ShowFrame and End records, so a
 * Frame holds neither and can be used again. Definitions are written in the order they were made,
 * so a shape should be defined before a sprite that places it.
 */
#include "content/TimelineBuilder.h"

namespace content
{

namespace
{

// Common start of the placements: a PlaceObject2 (type 26) at the depth, to which callers add what
// their record needs.
SwfWriter::Placement placement(std::uint16_t depth)
{
    SwfWriter::Placement p;
    p.tagType = 26;
    p.depth = depth;
    return p;
}

} // namespace

using Frame = TimelineBuilder::Frame;

Frame& Frame::place(std::uint16_t depth, std::uint16_t id, const std::string& name, std::int32_t x, std::int32_t y)
{
    SwfWriter::Placement p = placement(depth);
    p.characterId = id;
    p.matrix = SwfWriter::Matrix::translation(x, y);
    // An empty name leaves the field unset rather than storing an empty instance name.
    if (!name.empty())
        p.name = name;
    records.placeObject(p);
    return *this;
}

Frame& Frame::placeWithActions(std::uint16_t depth, std::uint16_t id, const std::string& name,
                               const std::vector<SwfWriter::ClipAction>& actions, int version)
{
    SwfWriter::Placement p = placement(depth);
    p.characterId = id;
    // The clip stands at the origin; a later move() can shift it.
    p.matrix = SwfWriter::Matrix::translation(0, 0);
    if (!name.empty())
        p.name = name;
    p.clipActions = SwfWriter::clipActions(version, actions);
    records.placeObject(p);
    return *this;
}

Frame& Frame::placeObject1(std::uint16_t depth, std::uint16_t id, std::int32_t x, std::int32_t y)
{
    SwfWriter::Placement p = placement(depth);
    // Overrides the type 26 set by placement().
    p.tagType = 4;
    p.characterId = id;
    p.matrix = SwfWriter::Matrix::translation(x, y);
    records.placeObject(p);
    return *this;
}

Frame& Frame::move(std::uint16_t depth, std::int32_t x, std::int32_t y)
{
    SwfWriter::Placement p = placement(depth);
    // The move flag without a character id keeps the character at that depth and changes its
    // matrix alone.
    p.move = true;
    p.matrix = SwfWriter::Matrix::translation(x, y);
    records.placeObject(p);
    return *this;
}

Frame& Frame::replace(std::uint16_t depth, std::uint16_t id, std::int32_t x, std::int32_t y)
{
    SwfWriter::Placement p = placement(depth);
    // Move flag and character id together swap the character at an occupied depth, where move()
    // sets the flag alone.
    p.move = true;
    p.characterId = id;
    p.matrix = SwfWriter::Matrix::translation(x, y);
    records.placeObject(p);
    return *this;
}

Frame& Frame::remove(std::uint16_t depth)
{
    records.removeObject2(depth);
    return *this;
}

Frame& Frame::removeObject1(std::uint16_t depth, std::uint16_t id)
{
    // The record takes the id first, the reverse of this method's arguments.
    records.removeObject(id, depth);
    return *this;
}

Frame& Frame::label(const std::string& name)
{
    records.frameLabel(name);
    return *this;
}

Frame& Frame::action(const std::vector<std::uint8_t>& actions)
{
    records.doAction(actions);
    return *this;
}

Frame& Frame::initAction(std::uint16_t spriteId, const std::vector<std::uint8_t>& actions)
{
    records.doInitAction(spriteId, actions);
    return *this;
}

Frame& Frame::background(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    records.setBackgroundColor(r, g, b);
    return *this;
}

Frame& Frame::raw(const std::vector<std::uint8_t>& bytes)
{
    records.raw(bytes);
    return *this;
}

TimelineBuilder& TimelineBuilder::square(std::uint16_t id, std::int32_t side)
{
    return square(id, side, 255, 0, 0);
}

TimelineBuilder& TimelineBuilder::square(std::uint16_t id, std::int32_t side, std::uint8_t r, std::uint8_t g,
                                         std::uint8_t b)
{
    SwfWriter edges;
    // One bit for fill indices and none for lines: enough for the single fill style, index 1. The
    // style change below must be given the same widths.
    edges.shapeBitWidths(1, 0);
    SwfWriter::StyleChange c;
    c.moveTo = std::make_pair(0, 0);
    c.fill0 = 1;
    edges.shapeStyleChange(c, 1, 0);
    // The edges are relative steps that return to the start, which closes the outline: for side
    // 400, to (400, 0), (400, 400), (0, 400) and (0, 0).
    edges.shapeStraightEdge(side, 0).shapeStraightEdge(0, side).shapeStraightEdge(-side, 0).shapeStraightEdge(0, -side);
    edges.shapeEnd();
    SwfWriter body;
    // The style arrays must precede the edge records, which refer to the fill by its index.
    body.styleArrays({SwfWriter::FillStyle::solid(r, g, b)}, {}, 2).raw(edges.bytes());
    const std::int32_t bounds[4] = {0, side, 0, side};
    m_definitions.defineShape(2, id, bounds, body.bytes());
    return *this;
}

TimelineBuilder& TimelineBuilder::sprite(std::uint16_t id, const std::vector<Frame>& frames, int announcedFrames)
{
    SwfWriter body;
    for (const Frame& f : frames)
        body.raw(f.records.bytes()).showFrame();
    body.end();
    // Changes just the announced number: two frames announced as 5 still write two ShowFrames.
    // Zero counts as an announcement too.
    const int count = announcedFrames >= 0 ? announcedFrames : static_cast<int>(frames.size());
    m_definitions.defineSprite(id, static_cast<std::uint16_t>(count), body.bytes());
    return *this;
}

TimelineBuilder& TimelineBuilder::raw(const std::vector<std::uint8_t>& records)
{
    m_definitions.raw(records);
    return *this;
}

std::vector<std::uint8_t> TimelineBuilder::movie(const std::vector<Frame>& frames, SwfWriter::Movie header,
                                                 int announcedFrames) const
{
    SwfWriter body;
    // Definitions go first so that the characters exist before a frame places them.
    body.raw(m_definitions.bytes());
    for (const Frame& f : frames)
        body.raw(f.records.bytes()).showFrame();
    body.end();
    // Overwrites any frameCount the caller set in the header; only announcedFrames can make it
    // differ from the list's size.
    header.frameCount =
        static_cast<std::uint16_t>(announcedFrames >= 0 ? announcedFrames : static_cast<int>(frames.size()));
    return SwfWriter::movie(body.bytes(), header);
}

} // namespace content
