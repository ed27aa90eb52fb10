// Fixtures of the drawing and batching tests: the common GL driver of the
// state tests (journalling renderers over the recording GL) with its frame
// counters opened up, a scratch heap as a device makes it, and a journal of
// the draw calls that shows where each index list pointed.
#pragma once

#include "support/GLDriverTestSupport.h"
#include "core/CProcessBufferHeap.h"
#include "support/BatchListRecorder.h"
#include "support/TestMeshBuffer.h"
#include "video/CBatchListCompileData.h"
#include "video/VertexProcessing.h"

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace gldrawtest
{

using namespace duz;
using namespace duz::video;
using gldrivertest::TestGLTexture;

class DrawTestDriver : public gldrivertest::TestGLDriver
{
public:
    using gldrivertest::TestGLDriver::TestGLDriver;
    using CNullDriver::DrawCalls;
    using CNullDriver::DrawCalls2D;
    using CNullDriver::HWBufferMap;
    using CNullDriver::PrimitivesDrawn;
    using CCommonGLDriver::Quad2DVertices;
};

// A material for coloured, unlit, untextured drawing.
inline SMaterial plainMaterial(u32 type = EMT_SOLID)
{
    SMaterial m;
    m.setMaterialType(type);
    m.setFlag(EMF_LIGHTING, false);
    return m;
}

// Sixteen standard vertices on a row, each with its own colour.
inline std::vector<S3DVertex> rowOfVertices(u32 count = 16)
{
    std::vector<S3DVertex> v;
    for (u32 i = 0; i < count; ++i)
        v.emplace_back(static_cast<f32>(i), static_cast<f32>(i % 2), 0.0f, 0.0f, 0.0f, 1.0f,
                       SColor(255, 10 * i, 20, 30), 0.0f, 0.0f);
    return v;
}

// "glDrawElements(0x0004, 6, 0x1403, @0)" from values, as journalDraws writes it.
inline std::string elements(GLenum mode, int count, GLenum type, const std::string& where)
{
    char text[96];
    snprintf(text, sizeof(text), "glDrawElements(0x%04X, %d, 0x%04X, %s)", mode, count, type, where.c_str());
    return text;
}

class GLDrawFixture : public gldrivertest::GLDriverFixture
{
protected:
    GLDrawFixture()
    {
        resetProcessBufferHeap();
        addProcessBufferHeapDevice();
    }
    ~GLDrawFixture() override
    {
        if (driver)
            driver->drop();
        driver = nullptr;
        resetProcessBufferHeap();
    }

    void startDriver(s32 width = 320, s32 height = 480)
    {
        SVedidozeCreationParameters params;
        params.WindowSize = core::dimension2d<s32>(width, height);
        draw = new DrawTestDriver(params);
        driver = draw;
        driver->genericDriverInit(params.WindowSize, false);
        rec.clear();
        driver->Journal.clear();
        log.clear();
    }

    // Journals glDrawArrays and glDrawElements; an index pointer into the
    // list `base` (of `bytes` bytes) shows as "@k", the element offset, an
    // offset into a bound buffer as "+n", and any other list by its values.
    void journalDraws(const void* base = nullptr, std::size_t bytes = 0)
    {
        draws.clear();
        rec.setHook([this, base, bytes](const test::GLCall& c) {
            if (c.name == "glDrawArrays")
            {
                draws.push_back(c.text());
                return;
            }
            if (c.name != "glDrawElements")
                return;
            const GLenum type = static_cast<GLenum>(c.args[2].integer);
            const std::size_t size = type == GL_UNSIGNED_INT ? 4 : 2;
            const u8* p = static_cast<const u8*>(c.args[3].pointer);
            std::ostringstream out;
            out << "glDrawElements(" << c.args[0].text << ", " << c.args[1].integer << ", " << c.args[2].text << ", ";
            const u8* b = static_cast<const u8*>(base);
            if (b && p >= b && p < b + bytes)
            {
                out << "@" << (p - b) / size;
            }
            else if (reinterpret_cast<std::uintptr_t>(p) < 0x100000)
            {
                out << "+" << reinterpret_cast<std::uintptr_t>(p);
            }
            else
            {
                out << "{";
                for (long long i = 0; i < c.args[1].integer; ++i)
                {
                    u32 v = 0;
                    if (size == 4)
                        std::memcpy(&v, p + 4 * i, 4);
                    else
                    {
                        u16 s;
                        std::memcpy(&s, p + 2 * i, 2);
                        v = s;
                    }
                    out << (i ? "," : "") << v;
                }
                out << "}";
            }
            out << ")";
            draws.push_back(out.str());
        });
    }

    DrawTestDriver* draw = nullptr;
    std::vector<std::string> draws;
};

} // namespace gldrawtest
