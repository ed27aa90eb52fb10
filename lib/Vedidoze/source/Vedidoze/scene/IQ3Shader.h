// The records of Quake 3 shader and entity scripts, shared by the level
// mesh that parses them and the shader scene node that animates them, and
// the small keyword helpers both use: the blend-function table and the
// texture lookup of a stage's "map" words.
#pragma once

#include "core/IReferenceCounted.h"
#include "core/array.h"
#include "core/string.h"
#include "video/EMaterialTypes.h"

namespace duz
{
namespace io
{
class IFileSystem;
}
namespace video
{
class ITexture;
class IVideoDriver;
}

namespace scene
{
namespace quake3
{

//! What the content lookup answers for a missing variable.
extern const core::stringc duzEmptyStringc;

//! One line of a block: its first word and the rest, lower case.
struct SVariable
{
    core::stringc name;
    core::stringc content;

    SVariable() = default;
    SVariable(const c8* n, const c8* c = nullptr) : name(n), content(c ? c : "") {}
    SVariable(const SVariable& other) : name(other.name), content(other.content) {}
    SVariable& operator=(const SVariable& other) = default;
    ~SVariable();

    bool isValid() const { return name.size() != 0; }
    void clear()
    {
        name = "";
        content = "";
    }
    //! Names alone decide.
    bool operator==(const SVariable& other) const { return name == other.name; }
};

//! The lines of one brace level, in file order.
struct SVarGroup
{
    core::array<SVariable> Variables;

    SVarGroup() = default;
    SVarGroup(const SVarGroup& other) : Variables(other.Variables) {}
    SVarGroup& operator=(const SVarGroup& other) = default;

    //! The first variable named exactly so, or -1.
    s32 getIndex(const c8* name) const;
    //! Its content, or the empty string.
    const core::stringc& get(const c8* name) const;
    //! Whether a variable has that name (and, when given, exactly that content).
    bool isDefined(const c8* name, const c8* content = nullptr) const;
    void set(const c8* name, const c8* content = nullptr) { Variables.push_back(SVariable(name, content)); }
};

//! One parsed top-level block: group 0 the lines before it, group 1 its
//! body, then each nested block in the order of its opening brace.
struct SVarGroupList : public IReferenceCounted
{
    core::array<SVarGroup> VariableGroup;
};

//! One shader or one entity. Copies share the group list without counting.
struct SShader
{
    s32 id = 0;
    core::stringc name;
    SVarGroupList* VarGroup = nullptr;

    bool operator<(const SShader& other) const { return name < other.name; }
    bool operator==(const SShader& other) const { return name == other.name; }

    //! Group of that number, or null.
    const SVarGroup* getGroup(u32 stage) const
    {
        if (!VarGroup || stage >= VarGroup->VariableGroup.size())
            return nullptr;
        return &VarGroup->VariableGroup[stage];
    }
};

typedef SShader SEntity;
typedef core::array<SEntity> tQ3EntityList;

//! The outcome of a "blendfunc" or "alphafunc" text.
struct SBlendFunc
{
    explicit SBlendFunc(s32 mod) : materialType(video::EMT_SOLID), colorScale(mod), materialParam(0.0f), transparent(false) {}

    s32 materialType;
    //! Packed into the one-texture-blend parameter; every user passes 4.
    s32 colorScale;
    f32 materialParam;
    bool transparent;
};

//! The blend keyword table: 0-10 are the factors, then the shorthands.
const c8* const sBlendFuncNames[] = {"gl_zero",
                                     "gl_one",
                                     "gl_dst_color",
                                     "gl_one_minus_dst_color",
                                     "gl_src_color",
                                     "gl_one_minus_src_color",
                                     "gl_src_alpha",
                                     "gl_one_minus_src_alpha",
                                     "gl_dst_alpha",
                                     "gl_one_minus_dst_alpha",
                                     "gl_src_alpha_sat",
                                     "add",
                                     "filter",
                                     "blend",
                                     "ge128",
                                     "gt0",
                                     nullptr};

//! Wave forms of "wave", "stretch", "turb" and "rgbgen" texts.
const c8* const sWaveFormNames[] = {"sin", "cos", "square", "triangle", "sawtooth", "inversesawtooth", nullptr};
//! Contents that switch culling off.
const c8* const sDisableNames[] = {"none", "disable", nullptr};
//! Depth functions a stage may name.
const c8* const sDepthFuncNames[] = {"lequal", "equal", nullptr};

//! The working record of one shader stage while it is evaluated.
struct SModifierFunction
{
    s32 variableKind = -2;
    s32 operation = 0;
    s32 waveForm = 0;
    s32 texCoordSource = 8;
    f32 base = 0.0f;
    f32 amplitude = 1.0f;
    f32 phase = 0.0f;
    f32 frequency = 1.0f;
    f32 divisor = 1.0f;

    //! The wave at t seconds: base + wave(fraction((t + phase) * frequency)) * amplitude.
    f32 evaluate(f32 t) const;
};

//! Reads a wave-form word (sine when none matches, the word then not
//! consumed) and base, amplitude, phase and frequency from pos on. An empty
//! text leaves fill as it is.
void getModifierFunc(SModifierFunction& fill, const core::stringc& text, u32& pos);

//! One number at pos ("-", digits, "." digits, then "e" exponent only after
//! a fraction); pos moves one past its last character. At or past the end:
//! 0.0 and nothing read. Fraction digits past the fifteenth are skipped.
f32 getAsFloat(const core::stringc& text, u32& pos);

//! False when the text begins with the word "none" or "disable": the result
//! is the back-face culling switch.
bool isDisabled(const core::stringc& text);

//! Z-buffer function of a "depthfunc" text: "lequal" 3 (less or equal),
//! "equal" 2, anything else 3.
u32 getDepthFunction(const core::stringc& text);

//! Index of the table word at pos followed by a space or the end (the
//! position then moves past it and one separator), or -2.
s32 isEqual(const core::stringc& text, u32& pos, const c8* const* list, u32 listSize);

//! Updates blend from one or two keywords; an empty text, an unknown first
//! word, or a factor word without a second factor leave it as it is.
void getBlendFunc(const core::stringc& text, SBlendFunc& blend);

//! One texture per word from startPos on: each word's base name tried with
//! ".jpg" then ".tga" (existing files only); a null entry where neither
//! loads. A start at or past the end reads no words.
void getTextures(core::array<video::ITexture*>& textures, const core::stringc& text, u32& startPos,
                 io::IFileSystem* fileSystem, video::IVideoDriver* driver);

} // namespace quake3
} // namespace scene
} // namespace duz
