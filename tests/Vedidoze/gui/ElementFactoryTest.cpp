// The default element factory with every type: the 22 names to their types
// and back, names compared case-sensitively, indices out of the table, and
// the defaults each row gives its element.
#include "ListWidgetFixtures.h"

#include "gui/CGUIMessageBox.h"
#include "gui/IGUIEditBox.h"
#include "gui/IGUIElementFactory.h"
#include "gui/IGUISpinBox.h"

namespace guitest
{
namespace
{

using core::rect;

class ElementFactoryTest : public ListWidgetTest
{
};

TEST_F(ElementFactoryTest, EveryNameMakesItsTypeAndBack)
{
    IGUIElementFactory* factory = Env->getDefaultGUIElementFactory();
    ASSERT_NE(nullptr, factory);
    // The table's valid indices run from 0 to 21. The two misses just outside it, 22 and -1,
    // answer differently by kind: the type lookup falls back to EGUIET_ELEMENT, the name lookup to
    // null.
    EXPECT_EQ(22, factory->getCreatableGUIElementTypeCount());
    EXPECT_EQ(EGUIET_ELEMENT, factory->getCreateableGUIElementType(22));
    EXPECT_EQ(EGUIET_ELEMENT, factory->getCreateableGUIElementType(-1));
    EXPECT_EQ(nullptr, factory->getCreateableGUIElementTypeName(22));
    EXPECT_EQ(nullptr, factory->getCreateableGUIElementTypeName(-1));

    // A name's position here is its expected enum value: "button" is 0 and "window" is 21. The
    // loop casts the index to the type, so a new or moved enumerator needs the same change in this
    // list.
    const char* const names[22] = {"button",      "checkBox",   "comboBox",   "contextMenu",       "menu",
                                   "editBox",     "fileOpenDialog", "colorSelectDialog", "inOutFader", "image",
                                   "listBox",     "meshViewer", "messageBox", "modalScreen",       "scrollBar",
                                   "spinBox",     "staticText", "tab",        "tabControl",        "table",
                                   "toolBar",     "window"};
    ProbeElement* parent = probe("p", rect<s32>(0, 0, 480, 320));
    for (s32 i = 0; i < 22; ++i)
    {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(static_cast<EGUI_ELEMENT_TYPE>(i), factory->getCreateableGUIElementType(i));
        EXPECT_STREQ(names[i], factory->getCreateableGUIElementTypeName(i));
        IGUIElement* e = Env->addGUIElement(names[i], parent);
        // A null ends the test here, since the checks below dereference e.
        ASSERT_NE(nullptr, e);
        EXPECT_EQ(static_cast<EGUI_ELEMENT_TYPE>(i), e->getType());
        EXPECT_STREQ(names[i], e->getTypeName());
        EXPECT_EQ(-1, e->getID());
        // The dialogs live in a modal screen over the parent.
        IGUIElement* holder = e->getParent();
        // For the two dialogs the chain is dialog, modal screen, parent, so holder moves up one
        // more step before the common check.
        if (i == EGUIET_FILE_OPEN_DIALOG || i == EGUIET_COLOR_SELECT_DIALOG)
        {
            ASSERT_NE(nullptr, holder);
            EXPECT_EQ(EGUIET_MODAL_SCREEN, holder->getType());
            holder = holder->getParent();
        }
        EXPECT_EQ(parent, holder);

        // Names are compared exactly.
        std::string upper = names[i];
        // Turns "checkBox" into "CheckBox". The arithmetic holds because the names all begin with
        // a lower-case ASCII letter.
        upper[0] = static_cast<char>(upper[0] - 'a' + 'A');
        EXPECT_EQ(nullptr, Env->addGUIElement(upper.c_str(), parent));
    }
    EXPECT_EQ(nullptr, Env->addGUIElement("", parent));
    EXPECT_EQ(nullptr, Env->addGUIElement(nullptr, parent));
}

TEST_F(ElementFactoryTest, RowsGiveTheirDefaults)
{
    IGUIElement* spin = Env->addGUIElement("spinBox");
    ASSERT_NE(nullptr, spin);
    // A new spin box already shows a number with one decimal place, before a value is set.
    EXPECT_STREQ(L"0.0", static_cast<IGUISpinBox*>(spin)->getEditBox()->getText());

    IGUIElement* box = Env->addGUIElement("messageBox");
    ASSERT_NE(nullptr, box);
    CGUIMessageBox* message = static_cast<CGUIMessageBox*>(box);
    // With flags 0 the message box has none of its four buttons, so code that asks for one has to
    // expect null.
    EXPECT_EQ(0, message->getFlags());
    EXPECT_EQ(nullptr, message->getOkayButton());
    EXPECT_EQ(nullptr, message->getCancelButton());
    EXPECT_EQ(nullptr, message->getYesButton());
    EXPECT_EQ(nullptr, message->getNoButton());
    // No parent was passed above, so the element lands under the root.
    EXPECT_EQ(Env->getRootGUIElement(), box->getParent());

    IGUIElement* button = Env->addGUIElement("button");
    EXPECT_EQ(rect<s32>(0, 0, 100, 100), button->getRelativePosition());
}

} // namespace
} // namespace guitest
