// The logging front end and the engine's logger.
#include "device/IEventReceiver.h"
#include "os/CLogger.h"
#include "os/os.h"
#include "support/CapturingLogger.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using duz::os::Printer;

namespace
{

// Exercises the static Printer front end and the CLogger that can stand behind it. A message goes
// from Printer to the logger installed in Printer::Logger, through that logger's level threshold,
// then to its receiver, and on to standard output when the receiver does not absorb it.
// RecordingReceiver watches the receiver end and gtest's stdout capture watches the other, so a
// test can tell filtered, absorbed and printed messages apart. Printer's state is static and
// shared by the whole test program, so the fixture resets it before and after every test.
class Logging : public ::testing::Test
{
protected:
    void SetUp() override { Printer::reset(); }
    void TearDown() override { Printer::reset(); }
};

// Records the log events it is offered and absorbs them when asked to.
class RecordingReceiver : public duz::IEventReceiver
{
public:
    explicit RecordingReceiver(bool absorb) : Absorb(absorb) {}

    bool OnEvent(const duz::SEvent& event) override
    {
        // The LogEvent fields belong to this event type, so the type is checked along with them.
        EXPECT_EQ(event.EventType, duz::EET_LOG_TEXT_EVENT);
        // Stored as a std::string, so the record does not depend on how long the event's text
        // lives.
        Texts.push_back(event.LogEvent.Text);
        Levels.push_back(event.LogEvent.Level);
        return Absorb;
    }

    bool Absorb;
    std::vector<std::string> Texts;
    std::vector<duz::ELOG_LEVEL> Levels;
};

TEST_F(Logging, WithoutALoggerMessagesAreDroppedButPrintStillWrites)
{
    Printer::log("dropped", duz::ELL_ERROR);
    Printer::log("dropped", "hint", duz::ELL_ERROR);
    Printer::log(L"dropped", duz::ELL_ERROR);
    // With no logger installed there is nothing to hold a level, so the one set here is lost and
    // ELL_NONE is read back.
    Printer::setLogLevel(duz::ELL_INFORMATION);
    EXPECT_EQ(Printer::getLogLevel(), duz::ELL_NONE);

    testing::internal::CaptureStdout();
    Printer::print("hello");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "hello\n");
}

TEST_F(Logging, PrinterForwardsToTheInstalledLogger)
{
    // Constructing the capture installs it in Printer::Logger, so no assignment is needed before
    // the calls below.
    testsupport::CapturingLogger capture;
    Printer::log("plain", duz::ELL_WARNING);
    Printer::log("text", "hint", duz::ELL_ERROR);
    Printer::log(L"wide", duz::ELL_INFORMATION);
    // An ASSERT, because the indexing below would run past the end if a message were lost.
    ASSERT_EQ(capture.lines().size(), 3u);
    EXPECT_EQ(capture.lines()[0].text, "plain");
    EXPECT_EQ(capture.lines()[0].level, duz::ELL_WARNING);
    EXPECT_EQ(capture.lines()[1].text, "text: hint");
    EXPECT_EQ(capture.lines()[1].level, duz::ELL_ERROR);
    EXPECT_EQ(capture.lines()[2].text, "wide");

    Printer::setLogLevel(duz::ELL_WARNING);
    EXPECT_EQ(Printer::getLogLevel(), duz::ELL_WARNING);
}

TEST_F(Logging, CapturingLoggerPutsBackThePreviousLogger)
{
    duz::CLogger outer(nullptr);
    Printer::Logger = &outer;
    {
        // The inner block ends the capture's lifetime, and its destructor puts the outer logger
        // back.
        testsupport::CapturingLogger capture;
        EXPECT_EQ(Printer::Logger, &capture);
    }
    EXPECT_EQ(Printer::Logger, &outer);
}

TEST_F(Logging, LevelFilter)
{
    // The threshold is inclusive: a warning passes at ELL_WARNING while information does not.
    // ELL_NONE as threshold stops even errors.
    struct Case
    {
        duz::ELOG_LEVEL threshold;
        duz::ELOG_LEVEL message;
        bool passes;
    };
    const Case cases[] = {
        {duz::ELL_WARNING, duz::ELL_INFORMATION, false},
        {duz::ELL_WARNING, duz::ELL_WARNING, true},
        {duz::ELL_WARNING, duz::ELL_ERROR, true},
        {duz::ELL_INFORMATION, duz::ELL_INFORMATION, true},
        {duz::ELL_NONE, duz::ELL_ERROR, false},
    };
    for (const Case& c : cases)
    {
        // One number names the failing row: the threshold in tens, the message level in units.
        SCOPED_TRACE(static_cast<int>(c.threshold) * 10 + static_cast<int>(c.message));
        // Absorbing keeps the passing messages off standard output while they are counted.
        RecordingReceiver receiver(true);
        duz::CLogger logger(&receiver);
        EXPECT_EQ(logger.getLogLevel(), duz::ELL_INFORMATION);
        logger.setLogLevel(c.threshold);
        EXPECT_EQ(logger.getLogLevel(), c.threshold);

        logger.log("text", c.message);
        logger.log("text", "hint", c.message);
        logger.log(L"wide", c.message);
        logger.log(L"wide", L"hint", c.message);
        // Each of the four log forms must go through the same filter, so a row yields four events
        // or none.
        EXPECT_EQ(receiver.Texts.size(), c.passes ? 4u : 0u);
        for (duz::ELOG_LEVEL l : receiver.Levels)
            EXPECT_EQ(l, c.message);
    }
}

TEST_F(Logging, AbsorbedMessagesAreNotPrinted)
{
    RecordingReceiver absorbing(true);
    duz::CLogger logger(&absorbing);
    testing::internal::CaptureStdout();
    logger.log("kept quiet", duz::ELL_ERROR);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_EQ(absorbing.Texts.size(), 1u);
    EXPECT_EQ(absorbing.Texts[0], "kept quiet");

    RecordingReceiver passing(false);
    // The receiver can be swapped on a live logger; this one declines the message, which then
    // reaches standard output with a newline added.
    logger.setReceiver(&passing);
    testing::internal::CaptureStdout();
    logger.log("shown", duz::ELL_ERROR);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "shown\n");
    EXPECT_EQ(passing.Texts.size(), 1u);

    logger.setReceiver(nullptr);
    testing::internal::CaptureStdout();
    logger.log("no receiver", duz::ELL_INFORMATION);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "no receiver\n");
}

TEST_F(Logging, HintedAndWideFormsBuildOneLine)
{
    struct Case
    {
        const char* text;
        const char* hint;
        const char* line;
    };
    // A null text or hint counts as empty, but the ": " separator stays.
    const Case cases[] = {
        {"a", "b", "a: b"},
        {"a", nullptr, "a: "},
        {nullptr, "b", ": b"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        RecordingReceiver receiver(true);
        duz::CLogger logger(&receiver);
        logger.log(c.text, c.hint, duz::ELL_WARNING);
        ASSERT_EQ(receiver.Texts.size(), 1u);
        EXPECT_EQ(receiver.Texts[0], c.line);
    }

    RecordingReceiver receiver(true);
    duz::CLogger logger(&receiver);
    // 0x141 & 0xFF is 0x41, the letter A, so the wide text arrives as "Ax".
    const wchar_t text[] = {0x141, L'x', 0};
    logger.log(text, duz::ELL_WARNING);
    logger.log(L"file", L"missing", duz::ELL_ERROR);
    logger.log(L"file", nullptr, duz::ELL_ERROR);
    ASSERT_EQ(receiver.Texts.size(), 3u);
    EXPECT_EQ(receiver.Texts[0], "Ax"); // each character cut to its low byte
    EXPECT_EQ(receiver.Texts[1], "file: missing");
    EXPECT_EQ(receiver.Texts[2], "file: ");
    EXPECT_EQ(receiver.Levels[1], duz::ELL_ERROR);
}

} // namespace
