// Base of the text tests that draw on an off-screen Mesa context: the
// OpenGL ES driver, a render handler of type Handler over it installed as
// the player's, and a player context.
#pragma once

#include "../TextTestSupport.h"

#include "base/smart_ptr.h"
#include "display/player.h"
#include "render/render_handler.h"
#include "support/GLTestSupport.h"
#include "video/CEGLContext.h"
#include "video/IVideoDriver.h"

#include <memory>

namespace texttest
{

template <class Handler> class GLTextTest : public FontTest
{
protected:
    //! From SetUp: the width x height surface, the handler and the context.
    void openGL(int width, int height)
    {
        ASSERT_TRUE(testsupport::holdGLDriver());
        ASSERT_NO_FATAL_FAILURE(testsupport::openOffscreenGLDriver(m_gl, width, height, m_driver));
        m_handler.reset(new Handler(m_driver));
        swf::set_render_handler(m_handler.get());
        m_context = new swf::player_context();
    }
    void TearDown() override
    {
        m_context = nullptr;
        swf::set_render_handler(nullptr);
        m_handler.reset();
        testsupport::closeOffscreenGLDriver(m_gl, m_driver);
        FontTest::TearDown();
    }

    duz::video::CEGLContext m_gl;
    duz::video::IVideoDriver* m_driver = nullptr;
    std::unique_ptr<Handler> m_handler;
    swf::smart_ptr<swf::player_context> m_context;
};

} // namespace texttest
