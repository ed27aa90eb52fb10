// The widgets of the information pages: the illustrated help text and the
// three endless lists (achievements, shown statistics, the about lines).
// A list's rows are moved up one row by the movie's scroll animation, which
// then asks the page to refill them one entry further; a finger drags the
// animation frame by frame and the rows entry by entry.
#pragma once

#include "States/MenuWidget.h"

#include <string>

namespace Widgets
{

// The help page: one text and its icon.
class Help : public MenuWidget
{
public:
    Help() : MenuWidget("widgetHelp") {}

    void SetTextId(int textId) { m_textId = textId; }
    int GetTextId() const { return m_textId; }
    //! "widgetHelp.icon" to that label, stopped.
    void SetIcon(const char* label);
    //! "widgetHelp.text" written when the id is set.
    void UpdateLocalization() override;

private:
    int m_textId = -1;
};

// The shared mechanics of the scrolling lists: the list position of the
// first row, the scroll animation, the drag on the list's button.
class InfoList : public MenuWidget
{
public:
    //! animPath: the clip whose frames scroll the rows; dragButton: the
    //! instance name of the button the finger drags; rowFrames: the
    //! animation frames of one row's height.
    InfoList(const char* clipName, const char* animPath, const char* dragButton, int rowFrames);

    //! As any widget, then the list at its start, the animation running.
    void Enable() override;
    //! As any widget, then the animation frozen where it is.
    void Disable() override;
    //! A drag moves the animation and the rows; a release or focus loss
    //! lets the scroll run on from the dragged frame. Only the drag
    //! button's events are taken.
    void OnEvent(ZevezeRO::Event& event) override;

    //! One scroll step, asked for by the movie: the rows refilled one entry
    //! further (two the first time). Nothing while the animation stands.
    void Update(bool first);

    int GetTop() const { return m_top; }
    int GetDragStart() const { return m_dragStart; }
    int GetDragFrame() const { return m_frame; }
    //! The list length M the rows wrap at.
    virtual int Length() const = 0;
    //! The animation clip, looked up when first needed; null without one.
    swf::character* GetAnimation() const;

protected:
    //! The position Enable starts from.
    virtual int StartTop() const = 0;
    //! An empty list keeps its position at 0.
    virtual bool IsEmpty() const = 0;
    //! A negative position after a drag is brought into 0..M-1.
    virtual bool WrapsNegative() const { return true; }
    //! The list's animation runs on its own (the credits); a list to read
    //! (statistics, achievements) stands at its top until dragged.
    virtual bool ScrollsByItself() const { return true; }

    //! The list position of row k: (top + k) modulo M, never negative.
    int RowPosition(int k) const;
    //! (top + 1) modulo M; 0 for an empty list.
    int Advanced(int top) const;
    //! The animation from frame 0, playing when the list scrolls by
    //! itself, else standing.
    void RestartAnimation();

    int m_top = 0;
    int m_dragStart = -1;
    int m_dragBase = 0;
    int m_frame = 0;

private:
    void Drag(ZevezeRO::Event& event);
    void EndDrag(bool focusOut);

    mutable swf::weak_ptr<swf::character> m_anim;
    std::string m_animPath;
    const char* m_dragButton;
    int m_rowFrames;
};

// A list of up to Capacity entries collected at show, with Gap empty rows
// between its end and its start; it opens at its first entry and stands
// still until the finger drags it.
template <int Capacity, int Gap>
class CountedInfoList : public InfoList
{
public:
    enum
    {
        //! Empty rows between the list's end and its start.
        GAP = Gap,
        //! The entries the list has room for.
        CAPACITY = Capacity
    };

    CountedInfoList(const char* clipName, const char* animPath, const char* dragButton, int rowFrames)
        : InfoList(clipName, animPath, dragButton, rowFrames)
    {
        for (int& entry : m_list)
            entry = -1;
    }

    int Length() const override { return m_count + GAP; }
    int GetCount() const { return m_count; }

protected:
    //! The first entry: a list opened on its gap of empty rows showed the
    //! player a half-empty panel.
    int StartTop() const override { return 0; }
    bool IsEmpty() const override { return m_count == 0; }
    bool ScrollsByItself() const override { return false; }

    int m_list[CAPACITY];
    int m_count = 0;
};

// The shown statistics, two fields a row.
class Statistics : public CountedInfoList<64, 4>
{
public:
    enum
    {
        ROWS = 7,
        ROW_FRAMES = 36,
        //! The statistic flag that shows it here.
        FLAG_SHOWN = 1
    };

    Statistics();

    //! The shown statistics collected, the rows filled from the gap, the
    //! animation restarted.
    void Show() override;
    void UpdateLocalization() override;
    int GetEntry(int i) const { return i >= 0 && i < m_count ? m_list[i] : -1; }
};

// Every achievement, locked or not.
class Achievements : public CountedInfoList<24, 2>
{
public:
    enum
    {
        ROWS = 4,
        ROW_FRAMES = 70
    };

    Achievements();

    void Show() override;
    void UpdateLocalization() override;
    //! Every achievement in index order (the category is not used).
    void SetCategory(int category);
    //! Back to the start, the animation from frame 0.
    void Reset();
};

// The credits: 241 lines from text 0xB000 on, "%v" standing for the
// version.
class About : public InfoList
{
public:
    enum
    {
        ROWS = 12,
        ROW_FRAMES = 20,
        LINES = 241,
        FIRST_TEXT = 0xB000,
        VERSION_MAJOR = 1,
        VERSION_MINOR = 0,
        VERSION_PATCH = 4
    };

    About();

    void Show() override;
    void UpdateLocalization() override;
    int Length() const override { return LINES; }
    //! The line as shown: what stands before "%v", then the version, and
    //! nothing of what followed; other lines unchanged.
    static std::string WithVersion(const char* text);

protected:
    int StartTop() const override { return 0; }
    bool IsEmpty() const override { return false; }
    //! The credits keep a negative position; their rows wrap it.
    bool WrapsNegative() const override { return false; }

private:
    swf::weak_ptr<swf::character> m_fields[ROWS];
};

} // namespace Widgets
