// Fixtures of the edit box and spin box tests: the widget environment made
// anew over an OS operator whose clipboard keeps its text, with a fixed-cell
// font that also maps pixels to characters, and key strokes as the device
// posts them.
#pragma once

#include "GUIWidgetFixtures.h"

#include "gui/CGUIEditBox.h"
#include "support/ClipboardOSOperator.h"

namespace guitest
{

// The fixed-cell font with a hit test: the character whose cell holds the
// pixel offset (its right edge included), -1 right of the text.
class HitCellFont : public FixedCellFont
{
public:
    using FixedCellFont::FixedCellFont;

    s32 getCharacterFromPos(const wchar_t* text, s32 pixelX) const override
    {
        s32 x = 0;
        for (s32 i = 0; text && text[i]; ++i)
        {
            x += widthOf(text[i]);
            if (x >= pixelX)
                return i;
        }
        return -1;
    }
};

// One key as the device posts it: down with its character, then up.
struct EditKey
{
    s32 Key;
    wchar_t Char;
    bool Shift;
    bool Control;
};

// A typed character: letters and digits on their keys, other characters on
// a key without a code of its own (so "." never reads as Delete, 46).
inline EditKey typed(wchar_t c)
{
    s32 code = 0;
    if (c >= L'a' && c <= L'z')
        code = static_cast<s32>(c - L'a' + 65);
    else if ((c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z') || c == L' ')
        code = static_cast<s32>(c);
    return EditKey{code, c, false, false};
}
inline EditKey key(s32 code, bool shift = false)
{
    return EditKey{code, 0, shift, false};
}
inline EditKey ctrl(s32 code, bool shift = false)
{
    return EditKey{code, 0, shift, true};
}

class EditBoxEnvironmentTest : public GUIWidgetTest
{
protected:
    EditBoxEnvironmentTest()
    {
        Clipboard = DUZ_NEW testsupport::ClipboardOSOperator();
        Env->drop();
        Env = DUZ_NEW CGUIEnvironment(nullptr, Driver, Clipboard);
        Env->setSkin(Skin);
        Env->setUserEventReceiver(&Acting);
        Acting.name(Env->getRootGUIElement(), "root");
        Hit = DUZ_NEW HitCellFont(&Log);
        Skin->setFont(Hit);
    }
    ~EditBoxEnvironmentTest() override
    {
        Hit->drop();
        Clipboard->drop();
    }

    // An edit box named "box" in the receiver.
    CGUIEditBox* editBox(const wchar_t* text, const core::rect<s32>& r = core::rect<s32>(10, 20, 110, 80),
                         bool border = false, IGUIElement* parent = nullptr)
    {
        CGUIEditBox* e = static_cast<CGUIEditBox*>(Env->addEditBox(text, r, border, parent));
        Acting.name(e, "box");
        return e;
    }

    // Posts each key, down and up; true when every key going down was used.
    bool press(const std::vector<EditKey>& keys)
    {
        bool all = true;
        for (const EditKey& k : keys)
        {
            const std::vector<SEvent> stroke = testsupport::guiKeyStroke(k.Key, k.Char, k.Shift, k.Control);
            all = post(stroke[0]) && all;
            post(stroke[1]);
        }
        return all;
    }

    static std::string narrow(const wchar_t* text)
    {
        std::string s;
        for (const wchar_t* p = text; p && *p; ++p)
            s += *p == L'\r' ? '|' : (*p == L'\n' ? '/' : static_cast<char>(*p));
        return s;
    }

    // The broken lines as "text@start".
    static std::vector<std::string> lines(const CGUIEditBox* e)
    {
        std::vector<std::string> got;
        for (u32 i = 0; i < e->getBrokenLines().size(); ++i)
            got.push_back(narrow(e->getBrokenLines()[i].c_str()) + "@" +
                          (i < e->getBrokenLineStarts().size() ? std::to_string(e->getBrokenLineStarts()[i]) : "?"));
        return got;
    }

    // "cursor C selection S..E".
    static std::string marks(const CGUIEditBox* e)
    {
        return "cursor " + std::to_string(e->getCursorIndex()) + " selection " +
               std::to_string(e->getSelectionStart()) + ".." + std::to_string(e->getSelectionEnd());
    }

    testsupport::ClipboardOSOperator* Clipboard = nullptr;
    HitCellFont* Hit = nullptr;
};

} // namespace guitest
