// The material side of the Ogre mesh loader: finding, tokenising and
// reading a ".material" script, and giving mesh buffers their materials.
#include "scene/loaders/COgreMeshFileLoader.h"

#include "core/fast_atof.h"
#include "io/IFileSystem.h"
#include "io/IReadFile.h"
#include "os/os.h"
#include "scene/IMeshBuffer.h"
#include "scene/dataFileNames.h"
#include "video/IVideoDriver.h"

#include <cstdlib>

namespace duz
{
namespace scene
{

namespace
{

// A script in memory, read token by token; every loop over it ends at its
// end, where every token comes back empty.
class OgreScriptTokens
{
public:
    // Takes the text over, so the file it came from can be closed before reading starts.
    explicit OgreScriptTokens(std::vector<c8> text) : Text(std::move(text)) {}

    // Can be true while the last token is still waiting to be handled, so loops test the token as
    // well.
    bool atEnd() const { return Pos >= Text.size(); }

    // Compares the bytes directly; the standard isspace depends on the locale and is undefined for
    // negative char values.
    static bool isSpace(c8 c) { return c == 9 || c == 10 || c == 11 || c == 12 || c == 13 || c == 32; }

    //! The next run of non-white bytes. A "//" comment ends a token and
    //! runs to the end of its line. With stopAtLineEnd, the end of the line
    //! ends the search and the token is empty.
    core::stringc next(bool stopAtLineEnd = false)
    {
        core::stringc token;
        for (;;)
        {
            while (Pos < Text.size() && isSpace(Text[Pos]))
            {
                // The line feed is not consumed, so further calls with stopAtLineEnd also come
                // back empty, and a plain call steps over it to the next line.
                if (stopAtLineEnd && Text[Pos] == '\n')
                    return token;
                ++Pos;
            }
            if (Pos >= Text.size())
                return token;
            while (Pos < Text.size() && !isSpace(Text[Pos]))
            {
                // Two slashes end the token wherever they stand: "on//note" gives "on". The skip
                // halts at the line feed, which the white space loop then handles.
                if (Text[Pos] == '/' && Pos + 1 < Text.size() && Text[Pos + 1] == '/')
                {
                    while (Pos < Text.size() && Text[Pos] != '\n')
                        ++Pos;
                    break;
                }
                token.append(Text[Pos++]);
            }
            if (token.size())
                return token;
            // A comment alone: go on after it (its line feed still ends a
            // search that stops at line ends).
        }
    }

private:
    std::vector<c8> Text;
    size_t Pos = 0;
};

// A channel of 0..1 as 0..255, held at the ends.
u32 ogreChannel(f32 v)
{
    // Written as a negation so that a NaN also ends up as 0. Values in between are cut, not
    // rounded: 0.5 gives 127.
    if (!(v > 0.f))
        return 0;
    if (v >= 1.f)
        return 255;
    return static_cast<u32>(255.f * v);
}

//! True for "vertexcolour" (the colour is left alone).
bool ogreReadColor(OgreScriptTokens& tokens, video::SColor& color)
{
    const core::stringc first = tokens.next();
    if (first == "vertexcolour")
        return true;
    const f32 r = core::fast_atof(first.c_str());
    const f32 g = core::fast_atof(tokens.next().c_str());
    const f32 b = core::fast_atof(tokens.next().c_str());
    // Alpha is optional and looked for on the same line only, so a missing one does not swallow
    // the next keyword. "1 0.5 0" gives red 255, green 127, blue 0 and alpha 255.
    const core::stringc alpha = tokens.next(true);
    const f32 a = alpha.size() ? core::fast_atof(alpha.c_str()) : 1.f;
    color = video::SColor(ogreChannel(a), ogreChannel(r), ogreChannel(g), ogreChannel(b));
    return false;
}

// Translates the one-word blend names. For other words it returns false and leaves type unset, so
// a caller may use type only after true.
bool ogreBlendType(const core::stringc& word, u32& type)
{
    if (word == "add")
        type = video::EMT_TRANSPARENT_ADD_COLOR;
    else if (word == "modulate")
        type = video::EMT_SOLID;
    else if (word == "alpha_blend")
        type = video::EMT_TRANSPARENT_ALPHA_CHANNEL;
    else if (word == "colour_blend")
        type = video::EMT_TRANSPARENT_VERTEX_ALPHA;
    else
        return false;
    return true;
}

// Reads one pass up to its closing brace, which it consumes, so ogreReadTechnique goes on right
// after it. Each known keyword must take exactly its own arguments, since a leftover would be
// looked up as a keyword. Unknown words are stepped over one at a time.
void ogreReadPass(OgreScriptTokens& tokens, COgreMeshFileLoader::OgreTechnique& technique)
{
    // The reference stays good because no other pass is added to the technique until this function
    // returns.
    technique.Passes.emplace_back();
    COgreMeshFileLoader::OgrePass& pass = technique.Passes.back();
    video::SMaterial& m = pass.Material;

    core::stringc token = tokens.next();
    // Both "pass {" and "pass name {" are accepted; in the second form the token just read was the
    // name.
    if (!(token == "{"))
        tokens.next(); // a named pass: its brace
    token = tokens.next();
    // The opening brace is already behind, so the count starts at one. A block under an unknown
    // keyword raises it to 2, and that block's closing brace brings it back to 1 without ending
    // the pass.
    u32 depth = 1;
    while (!tokens.atEnd() || token.size())
    {
        if (token == "ambient")
        {
            // Starts from the present colour, so that "vertexcolour" writes the same value back
            // and only the flag in the pass records it. Diffuse and emissive work the same way.
            video::SColor c = m.getAmbientColor();
            pass.AmbientTokenColor = ogreReadColor(tokens, c);
            m.setAmbientColor(c);
        }
        else if (token == "diffuse")
        {
            video::SColor c = m.getDiffuseColor();
            pass.DiffuseTokenColor = ogreReadColor(tokens, c);
            m.setDiffuseColor(c);
        }
        else if (token == "specular")
        {
            video::SColor c = m.getSpecularColor();
            pass.SpecularTokenColor = ogreReadColor(tokens, c);
            m.setSpecularColor(c);
            m.setShininess(core::fast_atof(tokens.next().c_str()));
        }
        else if (token == "emissive")
        {
            video::SColor c = m.getEmissiveColor();
            pass.EmissiveTokenColor = ogreReadColor(tokens, c);
            m.setEmissiveColor(c);
        }
        else if (token == "scene_blend")
        {
            u32 type;
            const core::stringc word = tokens.next();
            // A word outside the table is taken as the first of two blend factors, so the second
            // is read and dropped and the material type stays as it was.
            if (ogreBlendType(word, type))
                m.setMaterialType(type);
            else
                tokens.next();
        }
        else if (token == "depth_check")
        {
            const bool on = tokens.next() == "on";
            m.setFlag(video::EMF_ZBUFFER, on);
            // Replaces the low three bits of the function value by 3 and keeps the higher ones: 12
            // becomes 8 + 3 = 11.
            if (on)
                m.setZBufferFunc((m.getZBufferFunc() & ~7u) | 3u);
        }
        else if (token == "depth_write")
            m.setFlag(video::EMF_ZWRITE_ENABLE, tokens.next() == "on");
        else if (token == "depth_func" || token == "depth_bias" || token == "cull_hardware" ||
                 token == "cull_software")
            tokens.next();
        else if (token == "alpha_rejection")
        {
            // Takes two arguments, where the keywords just above take one; none of them affects
            // the material.
            tokens.next();
            tokens.next();
        }
        else if (token == "lighting")
            m.setFlag(video::EMF_LIGHTING, tokens.next() == "on");
        else if (token == "shading")
            m.setFlag(video::EMF_GOURAUD_SHADING, !(tokens.next() == "flat"));
        else if (token == "polygon_mode")
            m.setFlag(video::EMF_WIREFRAME, !(tokens.next() == "solid"));
        else if (token == "colour_write")
            pass.ColorWrite = tokens.next() == "on";
        else if (token == "max_lights")
            pass.MaxLights = static_cast<u32>(std::strtol(tokens.next().c_str(), nullptr, 10));
        else if (token == "point_size")
            pass.PointSize = core::fast_atof(tokens.next().c_str());
        else if (token == "point_sprites")
            pass.PointSprites = tokens.next() == "on";
        else if (token == "point_size_min")
            pass.PointSizeMin = static_cast<u32>(std::strtol(tokens.next().c_str(), nullptr, 10));
        else if (token == "point_size_max")
            pass.PointSizeMax = static_cast<u32>(std::strtol(tokens.next().c_str(), nullptr, 10));
        else if (token == "texture_unit")
        {
            // The unit's own braces are both consumed in this branch, so depth does not count
            // them. A pass stores one texture: a later unit's name replaces an earlier one.
            tokens.next(); // its brace
            for (token = tokens.next(); !(token == "}") && token.size(); token = tokens.next())
            {
                if (token == "texture")
                {
                    pass.Texture.Filename = tokens.next();
                    // These three are optional and end with the line. "texture wall.png 2d" sets
                    // the first to "2d" and leaves the other two empty.
                    pass.Texture.CoordsType = tokens.next(true);
                    pass.Texture.MipMaps = tokens.next(true);
                    pass.Texture.Alpha = tokens.next(true);
                }
                else if (token == "texture_alias")
                    pass.Texture.Alias = tokens.next();
                else if (token == "colour_op")
                {
                    u32 type;
                    const core::stringc word = tokens.next();
                    if (ogreBlendType(word, type))
                        m.setMaterialType(type);
                    else
                        tokens.next();
                }
            }
        }

        token = tokens.next();
        // Braces are counted as each token arrives, before the loop compares it with the keywords.
        if (token == "{")
            ++depth;
        else if (token == "}" && --depth == 0)
            return;
        if (!token.size())
            return; // the end of the script
    }
}

void ogreReadTechnique(OgreScriptTokens& tokens, COgreMeshFileLoader::OgreMaterial& material)
{
    material.Techniques.emplace_back();
    COgreMeshFileLoader::OgreTechnique& technique = material.Techniques.back();
    technique.Name = tokens.next();
    // A technique without a name is called by its place, counted from 1, as it is already in the
    // list here. In that case its brace has been read; otherwise the brace is still to come.
    if (technique.Name == "{")
        technique.Name = core::stringc(static_cast<unsigned int>(material.Techniques.size()));
    else
        tokens.next();
    // Passes consume their own closing brace, so the one seen here belongs to the technique. The
    // test for an empty token ends the loop when the script is cut short.
    for (core::stringc token = tokens.next(); !(token == "}") && token.size(); token = tokens.next())
    {
        if (token == "pass")
            ogreReadPass(tokens, technique);
        else if (token == "scheme" || token == "lod_index")
            tokens.next();
    }
}

} // namespace

// Keeps the mesh's folder without its last slash, for the texture lookup in
// composeMeshBufferMaterial: "models/ogre/a.mesh" gives "models/ogre". Backslashes count only in a
// name without a forward slash.
void COgreMeshFileLoader::setCurrentlyLoadingPath(io::IReadFile* file)
{
    const core::stringc name = file->getFileName();
    s32 slash = name.findLast('/');
    if (slash < 0)
        slash = name.findLast('\\');
    // A file without a folder is beside the program: no folder at all.
    CurrentlyLoadingFromPath = slash < 0 ? core::stringc() : name.subString(0, slash);
}

// Puts the texture name in the model's folder: "a/b.mesh" and "t.png" give "a/t.png". A model name
// without a folder gives an empty string, not the bare texture name.
core::stringc COgreMeshFileLoader::getTextureFileName(const core::stringc& texture, const core::stringc& model) const
{
    s32 slash = model.findLast('/');
    if (slash < 0)
        slash = model.findLast('\\');
    if (slash < 0)
        return core::stringc();
    return model.subString(0, slash + 1) + texture;
}

void COgreMeshFileLoader::loadMaterials(io::IReadFile* meshFile)
{
    const core::stringc meshName = meshFile->getFileName();
    // Swaps the last four characters for the new ending and keeps the dot: "robot.mesh" gives
    // "robot." and then "robot.material". A name shorter than four characters is dropped whole.
    core::stringc scriptName = meshName.subString(0, meshName.size() >= 4 ? static_cast<s32>(meshName.size()) - 4 : 0);
    scriptName += "material";

    io::IReadFile* file = FileSystem ? FileSystem->createAndOpenFile(scriptName.c_str()) : nullptr;
    // A missing script is logged and nothing more; Materials stays as it was.
    if (!file)
    {
        os::Printer::log("Could not load OGRE material", scriptName.c_str());
        return;
    }
    std::vector<c8> text(file->getSize() > 0 ? static_cast<size_t>(file->getSize()) : 0);
    if (!text.empty())
    {
        const s32 got = file->read(text.data(), static_cast<u32>(text.size()));
        // Cut to what was really read, so a short or failed read leaves no zero bytes to be taken
        // for tokens.
        text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    }
    file->drop();

    OgreScriptTokens tokens(std::move(text));
    core::stringc token = tokens.next();
    // Reading stops at the first word outside a material that is not "material"; those read before
    // it are kept.
    while (token == "material")
    {
        // Appended behind the materials of earlier scripts, the order on which the name index in
        // composeMeshBufferMaterial relies.
        Materials.emplace_back();
        OgreMaterial& material = Materials.back();
        material.Name = tokens.next();
        tokens.next(); // its brace
        for (token = tokens.next(); !(token == "}") && token.size(); token = tokens.next())
        {
            if (token == "lod_distances")
                tokens.next();
            else if (token == "receive_shadows")
                material.ReceiveShadows = tokens.next() == "on";
            else if (token == "transparency_casts_shadows")
                material.TransparencyCastsShadows = tokens.next() == "on";
            else if (token == "set_texture_alias")
            {
                // The alias and its texture name are both skipped.
                tokens.next();
                tokens.next();
            }
            else if (token == "technique")
                ogreReadTechnique(tokens, material);
        }
        token = tokens.next();
    }
}

// Gives the buffer the first pass of the first technique of the named material. The name index
// catches up here with whatever loadMaterials has added since the last call, so each material is
// looked at once. Anything that empties Materials must also reset MaterialsIndexed and the map,
// which hold positions in it.
void COgreMeshFileLoader::composeMeshBufferMaterial(IMeshBuffer* buffer, const core::stringc& materialName)
{
    // The newest script's material of a name wins: a model brings its own.
    for (; MaterialsIndexed < Materials.size(); ++MaterialsIndexed)
    {
        const OgreMaterial& material = Materials[MaterialsIndexed];
        // A material without a pass is not indexed, so it does not hide an older usable one of the
        // same name.
        if (!material.Techniques.empty() && !material.Techniques[0].Passes.empty())
            UsableMaterialByName[std::string(material.Name.c_str(), material.Name.size())] = MaterialsIndexed;
    }
    const auto found = UsableMaterialByName.find(std::string(materialName.c_str(), materialName.size()));
    // An unknown name leaves the buffer's material untouched.
    if (found == UsableMaterialByName.end())
        return;
    const OgrePass& pass = Materials[found->second].Techniques[0].Passes[0];
    // Copies the whole material, so the texture has to be set after it.
    buffer->getMaterial() = pass.Material;
    if (pass.Texture.Filename.size() && Driver)
    {
        // A name leaving its folder is tried by its base name alone, beside
        // the mesh.
        video::ITexture* texture =
            dataNameStaysInFolder(pass.Texture.Filename) ? Driver->getTexture(pass.Texture.Filename) : nullptr;
        // The second try looks beside the mesh: "textures/wall.png" for a mesh in "models" becomes
        // "models/wall.png". This needs setCurrentlyLoadingPath to have run for the same mesh.
        // With an empty folder the name stands alone, as a leading slash would point to the root.
        const core::stringc name = dataBaseName(pass.Texture.Filename);
        if (!texture && name.size())
            texture =
                Driver->getTexture(CurrentlyLoadingFromPath.size() ? CurrentlyLoadingFromPath + "/" + name : name);
        // If both tries failed, this sets a null texture and the rest of the pass still applies.
        buffer->getMaterial().setTexture(0, texture);
    }
}

} // namespace scene
} // namespace duz
