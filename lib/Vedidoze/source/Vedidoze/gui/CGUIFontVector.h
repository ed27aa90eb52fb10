// The vector font: each character rendered by FreeType when first needed,
// one texture per character. Every font of one font file at one pixel size
// shares one character cache (a font file), and every font file of one file
// name shares one FreeType face. A small XML description names the file, the
// size and two flags.
#pragma once

#include "core/array.h"
#include "core/map.h"
#include "core/string.h"
#include "gui/IGUIFontVector.h"
#include "io/IDuzXMLReader.h"

struct FT_FaceRec_;
struct FT_LibraryRec_;

namespace duz
{
namespace io
{
class IReadFile;
}
namespace video
{
class ITexture;
class IVideoDriver;
}

namespace gui
{

class IGUIEnvironment;

class CGUIFontVector : public IGUIFontVector
{
public:
    // One font file at one pixel size with its character cache.
    class CFontFile : public virtual IReferenceCounted
    {
    public:
        struct CChar
        {
            s32 Width = 0;
            s32 Height = 0;
            s32 OffsetX = 0;
            s32 OffsetY = 0;
            video::ITexture* CharTexture = nullptr;
        };

        // A font file opened by FreeType: renders one character at a time.
        class IFace : public virtual IReferenceCounted
        {
        public:
            ~IFace() override = default;
            virtual bool loadChar(wchar_t c, bool antiAlias, u32 width, u32 height) = 0;
            virtual s32 getCharWidth() const = 0;
            virtual s32 getBufferWidth() const = 0;
            virtual s32 getBufferHeight() const = 0;
            virtual s32 getOffsetX() const = 0;
            virtual s32 getOffsetY() const = 0;
            virtual const u32* getBuffer() const = 0;
            // The shared face of the file; the caller's reference.
            virtual IFace* getFace(const c8* filename, u32 width, u32 height, IGUIEnvironment* env) = 0;
            virtual IFace* getFace(io::IReadFile* file, u32 width, u32 height, IGUIEnvironment* env) = 0;
        };

        class CFreeTypeFace : public IFace
        {
        public:
            CFreeTypeFace(const c8* filename, u32 width, u32 height);
            ~CFreeTypeFace() override;

            bool loadChar(wchar_t c, bool antiAlias, u32 width, u32 height) override;
            s32 getCharWidth() const override { return CharWidth; }
            s32 getBufferWidth() const override { return BufferWidth; }
            s32 getBufferHeight() const override { return BufferHeight; }
            s32 getOffsetX() const override { return OffsetX; }
            s32 getOffsetY() const override { return OffsetY; }
            const u32* getBuffer() const override { return Buffer; }
            IFace* getFace(const c8* filename, u32 width, u32 height, IGUIEnvironment* env) override;
            IFace* getFace(io::IReadFile* file, u32 width, u32 height, IGUIEnvironment* env) override;

            // Holds the FreeType library of every vector-font face.
            class CFreeType
            {
            public:
                ~CFreeType();
                static FT_LibraryRec_* FreeTypeLibrary;
            };

            static core::array<CFreeTypeFace*> Faces;
            static CFreeType FreeType;

        private:
            FT_FaceRec_* FreeTypeFace = nullptr;
            core::stringc FileName;
            u32 Width;
            u32 Height;
            u32* Buffer = nullptr;
            s32 CharWidth = 0;
            s32 BufferWidth = 0;
            s32 BufferHeight = 0;
            s32 OffsetX = 0;
            s32 OffsetY = 0;
            // The file's bytes of a face opened from memory, read by FreeType
            // for as long as the face lives.
            u8* FileBytes = nullptr;
        };

        CFontFile(const c8* filename, u32 width, u32 height, io::IReadFile* file);
        ~CFontFile() override;

        // The shared font file of (name, width, height); the caller's
        // reference; null when the file cannot be opened.
        static CFontFile* getFontFile(const c8* filename, u32 width, u32 height, IGUIEnvironment* env);
        static CFontFile* getFontFile(io::IReadFile* file, u32 width, u32 height, IGUIEnvironment* env);
        static IFace* getFaceFactory(const c8* filename, u32 width, u32 height, IGUIEnvironment* env);
        static IFace* getFaceFactory(io::IReadFile* file, u32 width, u32 height, IGUIEnvironment* env);

        // Makes sure c is cached and makes it the current character; false
        // when it cannot be rendered.
        bool loadChar(wchar_t c, bool antiAlias, video::IVideoDriver* driver);
        // A texture of exactly that size from the texels, out of the
        // driver's list; the caller's reference.
        video::ITexture* getTexture(const u32* texels, u32 width, u32 height, video::IVideoDriver* driver);

        io::IReadFile* File;
        u32 Width;
        u32 Height;
        core::stringc FileName;
        IFace* Face;
        CChar* BlankChar;
        core::map<wchar_t, CChar*> Chars;
        s32 CurrentWidth;
        s32 CurrentHeight;
        s32 CurrentOffsetX;
        s32 CurrentOffsetY;
        video::ITexture* CurrentTexture;

        static core::array<CFontFile*> FontFiles;
    };

    explicit CGUIFontVector(IGUIEnvironment* environment);
    ~CGUIFontVector() override;

    bool load(const c8* filename);
    bool load(io::IReadFile* file);
    bool load(io::IXMLReader* xml);

    void draw(const wchar_t* text, const core::rect<s32>& position, video::SColor color, bool hcenter = false,
              bool vcenter = false, const core::rect<s32>* clip = nullptr) override;
    void draw(const c8*, const core::rect<s32>&, video::SColor, bool = false, bool = false,
              const core::rect<s32>* = nullptr) override
    {
    }
    void drawInTexture(const wchar_t*, video::ITexture*, core::rect<s32>, video::SColor, bool = false,
                       bool = false) override
    {
    }
    void drawInTexture(const c8*, video::ITexture*, core::rect<s32>, video::SColor, bool = false,
                       bool = false) override
    {
    }
    core::dimension2d<s32> getDimension(const wchar_t* text) const override;
    core::dimension2d<s32> getDimension(const c8*) const override { return core::dimension2d<s32>(0, 0); }
    s32 getCharacterFromPos(const wchar_t* text, s32 pixelX) const override;
    void setKerningWidth(s32 kerning) override { KerningWidth = kerning; }
    void setKerningHeight(s32 kerning) override { KerningHeight = kerning; }
    void setBorder(u32, video::SColor) override {}
    s32 getKerningWidth(const wchar_t* = nullptr, const wchar_t* = nullptr) const override { return KerningWidth; }
    s32 getKerningHeight() const override { return KerningHeight; }
    void setTracking(s32) override {}
    s32 getTracking() const override { return 0; }

    IGUIFontVector* getNewSizeFont(u32 width, u32 height) override;

    bool getAntiAlias() const { return AntiAlias; }
    bool getTransparency() const { return Transparency; }
    void setTransparency(bool flag) { Transparency = flag; }
    CFontFile* getFontFile() const { return FontFile; }

    // Fonts made by getNewSizeFont that are alive.
    static core::array<CGUIFontVector*> Fonts;
    // A fresh start for tests: releases the shared FreeType library and the
    // prototype face; refused (false) while any font, font file or face is
    // alive.
    static bool resetRegistries();

private:
    // One character placed by a walk of the text.
    struct SVectorGlyphPlace
    {
        video::ITexture* Texture;
        s32 X;
        s32 Y;
        s32 Width;
        s32 Height;
    };
    // Walks the text as draw does: line breaks skipped, loaded characters
    // advance the pen; places are noted when out is not null. Answers the
    // pen's end; second tells whether the text had a line break.
    s32 walkText(const wchar_t* text, bool& second, core::array<SVectorGlyphPlace>* out) const;
    video::IVideoDriver* getDriver() const;

    bool AntiAlias;
    bool Transparency;
    IGUIEnvironment* Environment;
    s32 KerningWidth;
    s32 KerningHeight;
    CFontFile* FontFile;
};

} // namespace gui
} // namespace duz
