// The surface chunks of LightWave objects: every attribute a surface names
// goes into its material record; colour, glossiness, wireframe, sidedness,
// bump strength and line thickness into its buffer's material, and the
// images of four texture channels into the material's layers.
#include "scene/loaders/CLWOMeshFileLoader.h"

#include "io/IReadFile.h"
#include "os/os.h"
#include "scene/loaders/CBoundedReader.h"
#include "scene/loaders/lwoTags.h"
#include "video/ITexture.h"

namespace duz
{
namespace scene
{

namespace
{

// Called before a sub-chunk's fields are read, so when a complaint about a short sub-chunk follows
// in the log, the line just above it tells which attribute was being read.
void surfInfo(const c8* message)
{
    os::Printer::log(message, ELL_INFORMATION);
}

// Envelope slots of the record, by the value they follow.
enum ESurfEnvelope
{
    ENV_COLOR,
    ENV_DIFFUSE,
    ENV_LUMINOSITY,
    ENV_SPECULAR,
    ENV_REFLECTION,
    ENV_TRANSPARENCY,
    ENV_TRANSLUCENCY,
    ENV_GLOSSINESS,
    ENV_SHARPNESS,
    ENV_BUMP,
    ENV_REFL_SEAM,
    ENV_REFL_BLUR,
    ENV_REFR_INDEX,
    ENV_TRANSP_BLUR,
    ENV_HIGHLIGHT,
    ENV_COLOR_FILTER,
    ENV_ADDITIVE,
    ENV_GLOW_INTENSITY,
    ENV_GLOW_SIZE,
    ENV_LINE_SIZE,
    ENV_LINE_COLOR,
    ENV_VERTEX_COLOR,
    // This last slot is number 22, the top index of the record's Envelope array of 23. A slot
    // added here needs that array to grow with it, since envelope() writes by slot number without
    // a range test.
    ENV_TEXTURE_OPACITY
};

} // namespace

// Finds the record by the surface's name, then walks the sub-chunks from the current position to
// `end`, writing each value as it is met; the textures are loaded only after the walk, when every
// channel's image name is settled. A broken frame (a length running past the chunk) or a bad clip
// number ends in refuse(), while a sub-chunk merely shorter than its fields is logged and passed.
// Values written before a refusal stay in the record.
bool CLWOMeshFileLoader::readMat(CBoundedReader& in, s64 end)
{
    const c8* cutShort = "LWO surface chunk is cut short, or a sub-chunk runs past it";
    u32 bytes = 0;
    core::stringc name;
    if (!readString(in, end, name, bytes))
        return refuse(cutShort);

    // Only materials already marked in use can be found, so polygons and tags have to be read
    // before the surfaces that describe them. When several records share a name, the first one in
    // use receives the attributes.
    const auto found = InUseByName.find(std::string(name.c_str(), name.size()));
    tLWOMaterial* mat = found == InUseByName.end() ? nullptr : Materials[found->second].get();
    if (!mat)
        return true; // the chunk's end is sought by the caller

    if (FormatVersion == 2)
    {
        // The second form stores another surface name after the first. It is read only to move
        // past it: nothing is inherited from that surface, but without this step the sub-chunk
        // walk would start in the middle of a string.
        core::stringc parent;
        if (!readString(in, end, parent, bytes))
            return refuse(cutShort);
    }

    // The buffer pointer is used without a null test, so a record must own its mesh buffer by the
    // time it is marked in use.
    video::SMaterial& irrMat = mat->Meshbuffer->getMaterial();
    // Index into the record's seven textures that the texture sub-chunks write to. It lives
    // outside the loop because one sub-chunk selects the channel and later ones fill it; it stays
    // as set until another selects anew, and starts at 0, the colour channel.
    u32 channel = 0;
    const bool second = FormatVersion == 2;

    // Each turn consumes at least the 6 bytes of a sub-chunk header, so the loop ends even when
    // lengths are zero.
    while (in.tell() < end)
    {
        u32 id = 0;
        u16 subLength = 0;
        // The last test runs after the header has been read, so tell() then stands at the
        // sub-chunk's data. With `end` at 100 and a header starting at 90, the data starts at 96:
        // a length of 4 just fits, 5 is refused. One to five stray bytes at the end of the chunk
        // are refused too, as they cannot hold a header.
        if (in.tell() + 6 > end || !in.readU32(id) || !in.readU16(subLength) || in.tell() + subLength > end)
            return refuse(cutShort);
        const s64 subEnd = in.tell() + subLength;
        // Shared by all the readers below. The first field that does not fit turns it false, and
        // the later reads of the same sub-chunk are then skipped, so those fields keep their
        // earlier or default values instead of taking bytes from the next sub-chunk.
        bool ok = true;
        // Kept apart from `ok` because the two failures end differently: a short sub-chunk is
        // tolerated, a clip number outside the image list refuses the file.
        bool badClip = false;

        // Readers of the sub-chunk's fields, all within it.
        auto f4 = [&](f32& out) { return ok = ok && in.tell() + 4 <= subEnd && in.readF32(out); };
        auto u2 = [&](u16& out) { return ok = ok && in.tell() + 2 <= subEnd && in.readU16(out); };
        // First-form files hold no envelope numbers, so there this does nothing and consumes
        // nothing. That lets the cases call it for both forms without testing the version
        // themselves.
        auto envelope = [&](ESurfEnvelope slot) {
            if (!second || !ok)
                return;
            u32 vx = 0, n = 0;
            ok = readVX(in, subEnd, vx, n);
            if (ok)
                mat->Envelope[slot] = vx;
        };
        // A percentage: 16-bit fixed point in the first form, a float with
        // an envelope in the second.
        auto value = [&](f32& out, ESurfEnvelope slot, f32 scale) {
            // In the first form a stored 128 with a scale of 256 gives 0.5, and 256 gives 1.0. If
            // the 16-bit field is missing, `out` is left as it was.
            if (second)
            {
                f4(out);
                envelope(slot);
            }
            else
            {
                u16 v = 0;
                if (u2(v))
                    out = v / scale;
            }
        };
        auto floatEnv = [&](f32& out, ESurfEnvelope slot) {
            f4(out);
            envelope(slot);
        };
        auto clipName = [&](core::stringc& out) {
            // A clip number names the clip list's entry n - 1; 0 names none.
            u32 n = 0, b = 0;
            ok = ok && readVX(in, subEnd, n, b);
            if (!ok || n == 0)
                return;
            // With three images, clip 3 takes Images[2] and clip 4 sets badClip. The test must
            // come before the lookup, which is not range-checked; the zero case has already
            // returned, so n - 1 cannot wrap round.
            badClip = n > Images.size();
            ok = !badClip;
            if (ok)
                out = Images[n - 1];
        };
        // Bound to the channel selected before this sub-chunk. A case that changes `channel` must
        // index mat->Texture again rather than use this reference, which would still point to the
        // former channel.
        tLWOTextureInfo& tex = mat->Texture[channel];

        switch (id)
        {
        case lwoTag("COLR"):
        {
            surfInfo("LWO loader: loading Ambient color.");
            video::SColor c;
            u32 b = 0;
            ok = readColor(in, subEnd, c, b);
            envelope(ENV_COLOR);
            if (ok)
            {
                // One stored colour serves as both diffuse and ambient; the ambient is copied back
                // from the material so that the two stay equal.
                irrMat.setDiffuseColor(c);
                irrMat.setAmbientColor(irrMat.getDiffuseColor());
            }
            break;
        }
        case lwoTag("DIFF"):
            surfInfo("LWO loader: loading Diffuse color.");
            value(mat->Diffuse, ENV_DIFFUSE, 256.0f);
            break;
        case lwoTag("VDIF"):
            surfInfo("LWO loader: loading Diffuse color.");
            // Writes the same field as "DIFF", but as a plain float without scaling or envelope.
            // If a surface holds both, the one that comes later in the chunk wins; the same goes
            // for the luminance, specular, reflection and transparency pairs.
            f4(mat->Diffuse);
            break;
        case lwoTag("LUMI"):
            surfInfo("LWO loader: loading luminance.");
            value(mat->Luminance, ENV_LUMINOSITY, 256.0f);
            break;
        case lwoTag("VLUM"):
            surfInfo("LWO loader: loading luminance.");
            f4(mat->Luminance);
            break;
        case kLwoSpecularTag:
            surfInfo("LWO loader: loading specular.");
            value(mat->Specular, ENV_SPECULAR, 256.0f);
            break;
        case lwoTag("VSPC"):
            surfInfo("LWO loader: loading specular.");
            f4(mat->Specular);
            break;
        case lwoTag("REFL"):
            surfInfo("LWO loader: loading reflection.");
            value(mat->Reflection, ENV_REFLECTION, 256.0f);
            break;
        case lwoTag("VRFL"):
            surfInfo("LWO loader: loading reflection.");
            f4(mat->Reflection);
            break;
        case lwoTag("TRAN"):
            surfInfo("LWO loader: loading transparency.");
            value(mat->Transparency, ENV_TRANSPARENCY, 256.0f);
            break;
        case lwoTag("VTRN"):
            surfInfo("LWO loader: loading transparency.");
            f4(mat->Transparency);
            break;
        case lwoTag("GLOS"):
        {
            surfInfo("LWO loader: loading glossy.");
            // A local stands in because the material offers shininess through a getter and setter,
            // and value() needs a variable to write to. In the first form the divisor is 16, so a
            // stored 1024 becomes 64.
            f32 shininess = irrMat.getShininess();
            value(shininess, ENV_GLOSSINESS, 16.0f);
            if (ok)
                irrMat.setShininess(shininess);
            break;
        }
        case lwoTag("TRNL"):
            surfInfo("LWO loader: loading translucency.");
            floatEnv(mat->Translucency, ENV_TRANSLUCENCY);
            break;
        case lwoTag("SHRP"):
            surfInfo("LWO loader: loading sharpness.");
            floatEnv(mat->Sharpness, ENV_SHARPNESS);
            break;
        case lwoTag("BUMP"):
        case lwoTag("TAMP"):
        {
            surfInfo("LWO loader: loading bumpiness.");
            f32 bump = 0.0f;
            floatEnv(bump, ENV_BUMP);
            // The strength reaches the material only while the bump channel, index 6, is selected,
            // so a "BTEX" or a "CHAN" naming it has to come earlier in the chunk. For other
            // channels the number is read and dropped.
            if (ok && channel == 6)
                irrMat.setParam(0, bump);
            break;
        }
        case lwoTag("RSAN"):
            surfInfo("LWO loader: loading reflection seam angle.");
            floatEnv(mat->ReflSeamAngle, ENV_REFL_SEAM);
            break;
        case lwoTag("RBLR"):
            surfInfo("LWO loader: loading reflection blur.");
            floatEnv(mat->ReflBlur, ENV_REFL_BLUR);
            break;
        case lwoTag("RIND"):
            surfInfo("LWO loader: loading refraction index.");
            floatEnv(mat->RefrIndex, ENV_REFR_INDEX);
            break;
        case lwoTag("TBLR"):
            surfInfo("LWO loader: loading transparency blur.");
            floatEnv(mat->TranspBlur, ENV_TRANSP_BLUR);
            break;
        case lwoTag("CLRH"):
            surfInfo("LWO loader: loading highlight color.");
            floatEnv(mat->HighlightColor, ENV_HIGHLIGHT);
            break;
        case lwoTag("CLRF"):
            surfInfo("LWO loader: loading color filter.");
            floatEnv(mat->ColorFilter, ENV_COLOR_FILTER);
            break;
        case lwoTag("ADTR"):
            surfInfo("LWO loader: loading additive transparency.");
            floatEnv(mat->AdditiveTransparency, ENV_ADDITIVE);
            break;
        case lwoTag("SMAN"):
            surfInfo("LWO loader: loading smoothing angle.");
            f4(mat->SmoothingAngle);
            break;
        case lwoTag("EDGE"):
            surfInfo("LWO loader: loading edge.");
            f4(mat->EdgeTransparency);
            break;
        case lwoTag("GLOW"):
            surfInfo("LWO loader: loading glow.");
            // The three fields lie one after another, so the order of these calls is the order in
            // the file. In the second form an envelope number follows each float but not the
            // leading 16-bit field.
            u2(mat->Glow);
            floatEnv(mat->GlowIntensity, ENV_GLOW_INTENSITY);
            floatEnv(mat->GlowSize, ENV_GLOW_SIZE);
            break;
        case lwoTag("GVAL"):
            surfInfo("LWO loader: loading glow intensity.");
            floatEnv(mat->GlowIntensity, ENV_GLOW_INTENSITY);
            break;
        case lwoTag("ALPH"):
            surfInfo("LWO loader: loading alpha mode.");
            u2(mat->AlphaMode);
            f4(mat->AlphaValue);
            break;
        case lwoTag("VCOL"):
        {
            surfInfo("LWO loader: loading vertex color.");
            floatEnv(mat->VertexColorIntensity, ENV_VERTEX_COLOR);
            u32 type = 0, b = 0;
            core::stringc map;
            // The type and map name are read but not kept; only the intensity and its envelope
            // enter the record.
            ok = ok && in.tell() + 4 <= subEnd && in.readU32(type) && readString(in, subEnd, map, b);
            break;
        }
        case lwoTag("FLAG"):
            surfInfo("LWO loader: loading flag.");
            if (u2(mat->Flags))
            {
                // Bit 0 forces full luminance, whatever was read before, yet a luminance sub-chunk
                // later in the chunk replaces it. Bit 8 (value 256) turns culling off so that both
                // sides are drawn. Clear bits change nothing.
                if (mat->Flags & 1)
                    mat->Luminance = 1.0f;
                if (mat->Flags & 256)
                    irrMat.setFlag(video::EMF_BACK_FACE_CULLING, false);
            }
            break;
        case lwoTag("LINE"):
        {
            surfInfo("LWO loader: loading isWireframe.");
            u16 flags = 0;
            if (u2(flags) && (flags & 1))
                irrMat.setFlag(video::EMF_WIREFRAME, true);
            // Size and colour are optional: each is read only if bytes remain, so a sub-chunk
            // holding just the flags is complete and is not reported as short.
            if (ok && in.tell() < subEnd)
            {
                f32 size = 0.0f;
                floatEnv(size, ENV_LINE_SIZE);
                if (ok)
                    irrMat.setThickness(size);
            }
            if (ok && in.tell() < subEnd)
            {
                // The buffer's material is given no line colour, so this value is dropped; only
                // its envelope number is stored.
                video::SColor lineColor;
                u32 b = 0;
                ok = readColor(in, subEnd, lineColor, b);
                envelope(ENV_LINE_COLOR);
            }
            break;
        }
        case lwoTag("SIDE"):
        {
            surfInfo("LWO loader: loading backface culled.");
            u16 side = 0;
            if (u2(side))
            {
                // Only 1 and 3 change culling; any other value leaves the material's current
                // setting, including one made by an earlier "FLAG".
                if (side == 1)
                    irrMat.setFlag(video::EMF_BACK_FACE_CULLING, true);
                else if (side == 3)
                    irrMat.setFlag(video::EMF_BACK_FACE_CULLING, false);
            }
            break;
        }
        case lwoTag("RFLT"):
        case lwoTag("RFOP"):
            surfInfo("LWO loader: loading reflection mode.");
            u2(mat->ReflMode);
            break;
        case lwoTag("TROP"):
            surfInfo("LWO loader: loading transparency mode.");
            u2(mat->TranspMode);
            break;
        case lwoTag("RIMG"):
        {
            surfInfo("LWO loader: loading reflection map.");
            u32 b = 0;
            // The second form refers to images by clip number, the first stores the file name
            // itself. Either way only the record's ReflMap is set; the reflection layer built
            // after the loop comes from texture channel 3 instead.
            if (second)
                clipName(mat->ReflMap);
            else
                ok = readString(in, subEnd, mat->ReflMap, b);
            break;
        }
        case lwoTag("CTEX"):
        case lwoTag("DTEX"):
        case lwoTag("STEX"):
        case lwoTag("RTEX"):
        case lwoTag("TTEX"):
        case lwoTag("LTEX"):
        case lwoTag("BTEX"):
        {
            // The position in this table is the channel number. It must keep the same order as the
            // table under "CHAN" and agree with the indices 0, 3, 4 and 6 used after the loop; the
            // messages run in step with it.
            static const u32 ids[7] = {lwoTag("CTEX"), lwoTag("DTEX"), lwoTag("STEX"), lwoTag("RTEX"),
                                       lwoTag("TTEX"), lwoTag("LTEX"), lwoTag("BTEX")};
            static const c8* const messages[7] = {
                "LWO loader: loading ctex.", "LWO loader: loading dtex.", "LWO loader: loading stex.",
                "LWO loader: loading rtex.", "LWO loader: loading ttex.", "LWO loader: loading ltex.",
                "LWO loader: loading btex."};
            for (u32 i = 0; i < 7; ++i)
                if (ids[i] == id)
                {
                    surfInfo(messages[i]);
                    channel = i;
                }
            u32 b = 0;
            // Indexes by the channel just selected, not through `tex`, which was bound before the
            // change.
            ok = readString(in, subEnd, mat->Texture[channel].Type, b);
            break;
        }
        case lwoTag("BLOK"):
        {
            surfInfo("LWO loader: loading blok.");
            // The block's header and sub-chunks follow one by one and are
            // read as the surface's own.
            u32 type = 0, b = 0;
            u16 headerLength = 0;
            core::stringc ordinal;
            ok = in.tell() + 6 <= subEnd && in.readU32(type) && in.readU16(headerLength) &&
                 readString(in, subEnd, ordinal, b);
            // Inside the switch, `continue` acts on the while loop and so skips the seek to
            // subEnd. The position stays just after the ordinal string, and the next turn reads
            // the header's first sub-chunk, now bounded by the surface's `end` rather than by the
            // block's.
            if (ok)
                continue; // no seek to the block's end: its contents come next
            break; // a block too short for its header is passed over whole
        }
        case lwoTag("CHAN"):
        {
            u32 which = 0;
            ok = in.tell() + 4 <= subEnd && in.readU32(which);
            if (ok)
            {
                os::Printer::log("LWO loader: loading channel ", lwoTagText(which).c_str(), ELL_INFORMATION);
                static const u32 names[7] = {lwoTag("COLR"), lwoTag("DIFF"), kLwoSpecularTag, lwoTag("REFL"),
                                             lwoTag("TRAN"), lwoTag("LUMI"), lwoTag("BUMP")};
                // A name that is not in the table leaves the former channel selected.
                for (u32 i = 0; i < 7; ++i)
                    if (names[i] == which)
                        channel = i;
            }
            break;
        }
        case lwoTag("IMAG"):
        {
            surfInfo("LWO loader: loading channel map.");
            u16 n = 0;
            // Image numbers count from 1 here as well, and 0 leaves the channel's map untouched.
            if (u2(n) && n != 0)
            {
                badClip = n > Images.size();
                ok = !badClip;
                if (ok)
                    tex.Map = Images[n - 1u];
            }
            break;
        }
        case lwoTag("TIMG"):
        {
            surfInfo("LWO loader: loading refraction map.");
            u32 b = 0;
            if (second)
                clipName(tex.Map);
            else
                ok = readString(in, subEnd, tex.Map, b);
            break;
        }
        case lwoTag("TALP"):
        {
            surfInfo("LWO loader: loading alpha map.");
            u32 b = 0;
            ok = readString(in, subEnd, tex.AlphaMap, b);
            break;
        }
        case lwoTag("TFLG"):
            surfInfo("LWO loader: loading texture flag.");
            u2(tex.Flags);
            break;
        case lwoTag("TWRP"):
        case lwoTag("WRAP"):
            surfInfo("LWO loader: loading texture wrap.");
            u2(tex.WidthWrap);
            u2(tex.HeightWrap);
            break;
        case lwoTag("TSIZ"):
        case lwoTag("TCTR"):
        case lwoTag("TFAL"):
        case lwoTag("TVEL"):
        {
            core::vector3df* target = id == lwoTag("TSIZ")   ? &tex.Size
                                      : id == lwoTag("TCTR") ? &tex.Center
                                      : id == lwoTag("TFAL") ? &tex.Falloff
                                                             : &tex.Velocity;
            surfInfo(id == lwoTag("TSIZ")   ? "LWO loader: loading texture size."
                     : id == lwoTag("TCTR") ? "LWO loader: loading texture center."
                     : id == lwoTag("TFAL") ? "LWO loader: loading texture falloff."
                                            : "LWO loader: loading texture velocity.");
            // A vector cut short keeps what it had room for: with 8 bytes X and Y are taken and Z
            // keeps its former value.
            f4(target->X);
            f4(target->Y);
            f4(target->Z);
            break;
        }
        case lwoTag("TCLR"):
        {
            surfInfo("LWO loader: loading texture color.");
            u32 b = 0;
            ok = readColor(in, subEnd, tex.Color, b);
            break;
        }
        case lwoTag("TVAL"):
        {
            surfInfo("LWO loader: loading texture value.");
            u16 v = 0;
            if (u2(v))
                tex.Value = v / 256.0f;
            break;
        }
        case lwoTag("TAAS"):
        case lwoTag("AAST"):
        {
            surfInfo("LWO loader: loading texture antialias.");
            if (second)
            {
                u16 flags = 0;
                u2(flags);
                f4(tex.AntiAliasing);
                if (ok && flags != 0 && flags != 1)
                    tex.AntiAliasing = 0.0f;
            }
            else
                f4(tex.AntiAliasing);
            break;
        }
        case lwoTag("TOPC"):
            surfInfo("LWO loader: loading texture opacity.");
            f4(tex.Opacity);
            break;
        case lwoTag("OPAC"):
            surfInfo("LWO loader: loading texture opacity and type.");
            u2(tex.OpacType);
            // All seven textures share one envelope slot for opacity, so the last "OPAC" read
            // decides it, while the opacity itself is kept per channel.
            floatEnv(tex.Opacity, ENV_TEXTURE_OPACITY);
            break;
        case lwoTag("TFP0"):
        case lwoTag("TSP0"):
            surfInfo("LWO loader: loading texture param 0.");
            f4(tex.FParam[0]);
            break;
        case lwoTag("TFP1"):
        case lwoTag("TSP1"):
            surfInfo("LWO loader: loading texture param 1.");
            f4(tex.FParam[1]);
            break;
        case lwoTag("TFP2"):
        case lwoTag("TSP2"):
            surfInfo("LWO loader: loading texture param 2.");
            f4(tex.FParam[2]);
            break;
        case lwoTag("TIP0"):
        case lwoTag("TFRQ"):
            surfInfo("LWO loader: loading texture iparam 0.");
            u2(tex.IParam[0]);
            break;
        case lwoTag("TIP1"):
            surfInfo("LWO loader: loading texture param 1.");
            u2(tex.IParam[1]);
            break;
        case lwoTag("TIP2"):
            surfInfo("LWO loader: loading texture param 2.");
            u2(tex.IParam[2]);
            break;
        case lwoTag("ENAB"):
        {
            surfInfo("LWO loader: loading isEnabled.");
            u16 on = 0;
            if (u2(on))
                tex.Active = on != 0;
            break;
        }
        case lwoTag("VMAP"):
        {
            surfInfo("LWO loader: loading material vmap binding.");
            core::stringc map;
            u32 b = 0;
            ok = readString(in, subEnd, map, b);
            // The name is looked up among the coordinate lists registered so far, so a vertex map
            // has to be read before the surface that binds it. An unknown name is no error:
            // TCoords keeps its value, -1 by default.
            if (ok)
                if (core::map<core::stringc, u32>::Node* node = TextureCoordinateMap.find(map))
                    tex.TCoords = static_cast<s32>(node->getValue());
            break;
        }
        default:
            break;
        }
        // Tested before the tolerant branch below, because a bad clip also clears `ok` and would
        // otherwise pass as a merely short sub-chunk.
        if (badClip)
            return refuse("LWO surface names a clip the file does not have");
        // Writers of the first form store some sub-chunks shorter than their
        // fields (an "ALPH" of 4 bytes): what they hold is kept, and reading
        // goes on after them.
        if (!ok)
            os::Printer::log("LWO loader: surface sub-chunk shorter than its fields, read as far as it goes",
                             lwoTagText(id).c_str(), ELL_INFORMATION);
        // Moves to the sub-chunk's end however much was read. This passes over unknown sub-chunks
        // and unused trailing bytes, and puts the next header in the right place after a short
        // read.
        if (!in.seek(subEnd))
            return refuse(cutShort);
    }

    // The texture channels into the material's layers.
    if (mat->Texture[0].Map.size())
        irrMat.setTexture(0, loadTexture(mat->Texture[0].Map));
    // The order of these steps matters, as each works on the layers left by the one before and the
    // last to apply sets the material type. With colour C and reflection R, layers 0 and 1 become
    // R and C; a transparency image T then makes them T and R. When a reflection or transparency
    // image cannot be loaded, its step changes neither layers nor type.
    if (mat->Texture[3].Map.size())
        if (video::ITexture* reflection = loadTexture(mat->Texture[3].Map))
        {
            irrMat.setTexture(1, irrMat.getTexture(0));
            irrMat.setTexture(0, reflection);
            irrMat.setMaterialType(video::EMT_REFLECTION_2_LAYER);
        }
    if (mat->Texture[4].Map.size())
        if (video::ITexture* transparency = loadTexture(mat->Texture[4].Map))
        {
            irrMat.setTexture(1, irrMat.getTexture(0));
            irrMat.setTexture(0, transparency);
            irrMat.setMaterialType(video::EMT_TRANSPARENT_ADD_COLOR);
        }
    if (mat->Texture[6].Map.size())
    {
        // The bump image takes layer 1, replacing whatever a reflection or transparency step moved
        // there. The type becomes a normal map only if the image was loaded.
        irrMat.setTexture(1, loadTexture(mat->Texture[6].Map));
        if (irrMat.getTexture(1))
            irrMat.setMaterialType(video::EMT_NORMAL_MAP_SOLID);
    }
    return true;
}

} // namespace scene
} // namespace duz
