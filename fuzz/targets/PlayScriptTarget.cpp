// The play-through's script: any bytes read; what reads is run against a
// host that answers every condition by a byte of the input and never draws,
// so the runner's timing (waits, drags, untils, shots) meets hostile counts.
#include "FuzzTargets.h"

#include "Play/PlayRunner.h"
#include "Play/PlayScript.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace rookfuzz
{

namespace
{

class FuzzPlayHost : public playthrough::PlayHost
{
public:
    FuzzPlayHost(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    void touch(TouchPhase, int id, int x, int y) override
    {
        if (id < 0 || id > 255 || x < 0 || y < 0 || x > playthrough::kMaxScreenCoordinate ||
            y > playthrough::kMaxScreenCoordinate)
            std::abort();
    }
    void tilt(float, float, float) override {}
    void key(bool, int code) override
    {
        if (code < 0 || code > 255)
            std::abort();
    }
    FrameEnd frame(const std::string& shot) override
    {
        // The game ends after a bounded number of frames: a script that
        // waits longer fails on it instead of running on.
        if (++m_frames > 5000)
            return Closed;
        if (!shot.empty())
            return byte() & 1 ? Drawn : NotDrawn;
        return Drawn;
    }
    playthrough::Truth holds(const playthrough::Condition&, std::string& seen) override
    {
        seen = "a byte";
        const std::uint8_t b = byte() & 3;
        return b == 0 ? playthrough::Truth::Yes : b == 1 ? playthrough::Truth::CannotTell : playthrough::Truth::No;
    }
    std::string report() override { return "a report"; }
    bool place(const std::string& name, float x, float y, float heading, std::string& seen) override
    {
        if (name.empty() || name.size() > playthrough::kMaxNameLength || !std::isfinite(x) || !std::isfinite(y) ||
            heading < -360 || heading > 360)
            std::abort();
        seen = "a byte";
        return (byte() & 1) == 0;
    }
    std::string shotPath(const std::string& name) override { return byte() & 1 ? name + ".png" : ""; }

private:
    std::uint8_t byte() { return m_size ? m_data[m_next++ % m_size] : 0; }

    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_next = 0;
    int m_frames = 0;
};

} // namespace

int fuzzPlaythroughScript(const std::uint8_t* data, std::size_t size)
{
    playthrough::Script script;
    std::string error;
    if (!playthrough::parseScript(reinterpret_cast<const char*>(data), size, script, error))
    {
        // Every fault names its line.
        if (error.empty())
            std::abort();
        return 0;
    }
    for (const playthrough::Line& line : script.lines)
    {
        if (line.number < 1 || line.text.empty())
            std::abort();
        if (line.kind == playthrough::Line::Expect || line.kind == playthrough::Line::Until)
            if (playthrough::conditionText(line.condition).empty())
                std::abort();
    }
    FuzzPlayHost host(data, size);
    const playthrough::PlayResult result = playthrough::runScript(script, host, "fuzz.play");
    if (!result.passed && (result.line < 1 || result.message.empty()))
        std::abort();
    return 0;
}

} // namespace rookfuzz
