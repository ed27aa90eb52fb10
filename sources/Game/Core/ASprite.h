// Sprite banks (".bsprite"): rectangular pieces of one texture (modules),
// frames made of positioned modules, and animations of timed frames, painted
// through the video driver, mirrored on request.
//
// The bank's records are read field by field, in either byte order, into
// host records when it loads; every count, offset, index, name and pixel
// block is checked against the file then, so a bank that loads can be
// queried and painted without further checks on its bytes.
#pragma once

#include "Core/Point2D.h"
#include "core/CMatrix4.h"
#include "video/SColor.h"

#include <string>
#include <vector>

class IFileStream;

namespace duz
{
namespace video
{
class ITexture;
class IVideoDriver;
} // namespace video
} // namespace duz

class ASpriteData
{
public:
    enum
    {
        HEADER_SIZE = 56,
        IMAGE_SIZE = 20,
        PALETTE_SIZE = 8,
        MODULE_SIZE = 10,
        FRAME_RECT_SIZE = 16,
        FRAME_SIZE = 28,
        FMODULE_SIZE = 8,
        ANIM_SIZE = 12,
        AFRAME_SIZE = 9
    };
    //! Module types.
    enum
    {
        MODULE_PICTURE = 0,
        MODULE_MARKER = 5
    };
    //! Frame-module and animation-frame flags.
    enum
    {
        FLAG_MIRROR_X = 1,
        FLAG_MIRROR_Y = 2,
        FLAG_FRAME = 8
    };

    struct Image
    {
        int width;
        int height;
        int palCount;
        int palettes; // offset
        int data;     // offset
    };
    struct Palette
    {
        int colorCount;
        int colors; // offset
    };
    struct Module
    {
        unsigned char type;
        unsigned char image;
        short x;
        short y;
        short width;
        short height;
    };
    struct FrameRect
    {
        int left;
        int right;
        int top;
        int bottom;
    };
    struct Frame
    {
        short numFModules;
        short numRects;
        FrameRect rcBound;
        short startFModule;
        short startRect;
        int desc;
    };
    struct FModule
    {
        unsigned short moduleIndex;
        short ox;
        short oy;
        unsigned char palette;
        unsigned char flags;
    };
    struct Anim
    {
        short numFrames;
        short startFrame;
        int duration;
        int desc;
    };
    struct AFrame
    {
        unsigned short frame;
        unsigned short time;
        short ox;
        short oy;
        unsigned char flags;
    };

    //! Decodes and checks a bank; false (and nothing kept) when any table,
    //! index, name or pixel block lies outside the bytes.
    bool parse(const unsigned char* bytes, int size);
    void clear();
    //! Prints the bank to standard output.
    void Debug() const;

    bool bigEndian = false;
    std::vector<Image> images;
    std::vector<std::vector<Palette>> palettes; // per image
    std::vector<Module> modules;
    std::vector<FrameRect> frameRects;
    std::vector<Frame> frames;
    std::vector<std::string> frameNames;
    std::vector<FModule> fmodules;
    std::vector<Anim> anims;
    std::vector<std::string> animNames;
    std::vector<AFrame> aframes;
};

class ASprite
{
public:
    //! Painting flags: the record flags shifted left by 4.
    enum
    {
        FLAG_FLIP_X = 16,
        FLAG_FLIP_Y = 32
    };
    //! How far a frame may place frames inside frames.
    enum
    {
        MAX_FRAME_NESTING = 8
    };

    //! Opens the bank through the application's file layer and its texture
    //! (same base name, .bmp, .png, .tga or .psd) through the video driver.
    explicit ASprite(const char* path);
    //! The whole handle's bytes; no texture.
    explicit ASprite(IFileStream* handle);
    //! size bytes the caller keeps alive; no texture.
    ASprite(unsigned char* image, int size);
    ASprite();
    //! Shares the other's bank (not owned); no texture.
    ASprite(const ASprite& other);
    ASprite& operator=(const ASprite&) = delete;
    ~ASprite();

    void _setPtr(unsigned char* image, int size);
    void _erasePtr();
    bool isLoaded() const { return m_bank != nullptr; }
    const ASpriteData& data() const { return m_data; }

    void SetTextureName(char* unused);
    const char* GetTextureName() const { return m_textureName.empty() ? nullptr : m_textureName.c_str(); }
    duz::video::ITexture* GetTexture() const { return m_texture; }
    //! Takes the texture out of the video driver and lets it go; the name
    //! stays, so FetchTexture can bring it back (a large picture held only
    //! while it is on screen).
    void ReleaseTexture();
    //! The texture of the kept name from the video driver again; false
    //! when there is no name, no driver or no such texture. Nothing while
    //! the bank holds its texture.
    bool FetchTexture();
    void MakeImage(int module, int flags);
    int GetModuleIdx(const char* name) const;

    // Queries: null or zeros for an index outside the bank's counts.
    const ASpriteData::Module* GetModule(int i) const;
    const ASpriteData::Frame* GetFrame(int i) const;
    const ASpriteData::FModule* GetFModule(int i) const;
    const ASpriteData::Anim* GetAnim(int i) const;
    const ASpriteData::AFrame* GetAFrame(int i) const;
    Rct<int> GetFrameRect(int frame, int i) const;
    Rct<int> GetFrameBoundingRect(int frame) const;
    int GetModuleFromAFrame(int frame, int i) const;
    int GetFrameFromAFrame(int anim, int i) const;
    int GetAFrameTime(int anim, int i) const;
    Rct<int> GetAnimFrameBoundingRect(int anim, int i) const;
    int GetAnimDuration(int anim) const;
    //! The animation frame showing at time; -1 for a bad animation.
    int GetAFrame(int anim, int time) const;
    int GetAnimIdx(const char* name) const;
    int GetFrameIdx(const char* name) const;
    int GetNumberOfFrameMarkers(int frame) const;
    void GetFrameMarkers(int frame, int* out) const;
    bool GetPixelInfoInFrame(int frame, int x, int y, int& fmodule, int& colour) const;
    static int GetTransformFromFlags(int flags);
    int GetNumFrames() const { return static_cast<int>(m_data.frames.size()); }
    int GetNumAnims() const { return static_cast<int>(m_data.anims.size()); }
    int GetNumModules() const { return static_cast<int>(m_data.modules.size()); }

    // Painting; nothing while there is no texture.
    void PaintModule(int module, int x, int y, int flags) const;
    void PaintFrame(int frame, int x, int y, int flags) const;
    void PaintFModule(int frame, int i, int x, int y, int flags) const;
    void PaintAFrame(int anim, int i, int x, int y, int flags) const;

    //! Measure mode: painting only grows the bounds, which start empty.
    void BeginMeasure();
    void EndMeasure() { m_measuring = false; }
    Rct<int> GetMeasuredBounds() const { return Rct<int>(m_bounds[0], m_bounds[1], m_bounds[2], m_bounds[3]); }
    //! Every module SCREEN_OFFSET_X pixels further right (on at
    //! construction): such a bank is authored 120 pixels left of where it
    //! shows.
    static const int SCREEN_OFFSET_X = 120;
    void SetScreenOffset(bool on) { m_screenOffset = on; }
    bool HasScreenOffset() const { return m_screenOffset; }
    //! Clip offset and size; -1 sizes stand for the module's own.
    void SetClip(int x, int y, int width, int height);

    static duz::core::CMatrix4<float> s_global_transform;
    //! Four corner colours for every draw, or null.
    static const duz::video::SColor* s_global_color;

private:
    void adopt(unsigned char* bytes, int size, bool owns);
    void loadTexture(const char* path);
    void paintFrameModules(int frame, int x, int y, int flags, int depth) const;
    void paintFModule(const ASpriteData::FModule& fm, int x, int y, int flags, int depth) const;
    bool validFrame(int i) const { return i >= 0 && i < static_cast<int>(m_data.frames.size()); }
    bool validAnim(int i) const { return i >= 0 && i < static_cast<int>(m_data.anims.size()); }

    unsigned char* m_bank = nullptr;
    int m_bankSize = 0;
    bool m_ownsBank = false;
    ASpriteData m_data;
    duz::video::ITexture* m_texture = nullptr;
    duz::video::IVideoDriver* m_driver = nullptr;
    mutable int m_bounds[4] = {0, 0, 0, 0};
    bool m_measuring = false;
    bool m_screenOffset = true;
    int m_clipX = 0;
    int m_clipY = 0;
    int m_clipWidth = -1;
    int m_clipHeight = -1;
    std::string m_textureName;
};
