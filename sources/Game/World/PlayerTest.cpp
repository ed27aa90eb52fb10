#include "World/PlayerTest.h"

PlayerTest* PlayerTest::s_player = nullptr;

PlayerTest::PlayerTest() : Character(PlayerKind)
{
    m_flags = 0x1 | 0x2;
    m_metatype = PlayerMetatype;
    s_type[PlayerMetatype] = PlayerKind;
    s_player = this;
}

PlayerTest::~PlayerTest()
{
    if (s_player == this)
        s_player = nullptr;
}
