/*
 * Writes the X model format as text or as binary tokens through one set of chained calls. Text
 * collects in T and binary data in W; the encoding chosen at construction decides which of them a
 * call fills. Small calls write names, braces, numbers and strings, and the mesh, material, skin
 * and animation calls build blocks from them, with separators placed by hand in text and counted
 * lists in binary. Blocks must be closed in the reverse order of their opening. The file header is
 * added when the bytes are requested.
 */
#include "support/XFileBuilder.h"

#include <cstdio>

namespace testsupport
{

namespace
{

std::string xNumberText(std::uint32_t v) { return std::to_string(v); }

std::string xFloatText(double v)
{
    char text[64];
    // Fixed notation with six decimals: 0.5 becomes 0.500000, and finer steps are rounded away.
    std::snprintf(text, sizeof(text), "%.6f", v);
    return text;
}

// The binary token ids the builder writes.
enum XBinaryToken : std::uint16_t
{
    XTokName = 1,
    XTokString = 2,
    XTokGuid = 5,
    XTokIntList = 6,
    XTokFloatList = 7,
    XTokOpenBrace = 10,
    XTokCloseBrace = 11,
    XTokSemicolon = 20,
    XTokTemplate = 31,
    XTokDword = 41
};

} // namespace

const std::array<float, 16> XFileBuilder::kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

XFileBuilder::XFileBuilder(Encoding encoding) : E(encoding), W(ByteWriter::LittleEndian) {}

std::vector<std::uint8_t> XFileBuilder::bytesWithHeader(const std::string& magic, const std::string& format,
                                                        const std::string& floatSize) const
{
    // With the parts that bytes() passes, the header is 16 characters, such as "xof 0303txt 0032".
    // Text gets a line break after it; binary must not, since the first token follows the header
    // directly.
    std::string head = magic + "0303" + format + floatSize;
    if (!binary())
        head += "\n";
    std::vector<std::uint8_t> out(head.begin(), head.end());
    if (binary())
        out.insert(out.end(), W.data().begin(), W.data().end());
    else
        out.insert(out.end(), T.begin(), T.end());
    return out;
}

std::vector<std::uint8_t> XFileBuilder::bytes() const
{
    // The stated float size must match the width that floats() writes: 64 bits for Binary64, 32
    // for the other binary encoding.
    return bytesWithHeader("xof ", binary() ? "bin " : "txt ", E == Binary64 ? "0064" : "0032");
}

XFileBuilder& XFileBuilder::name(const std::string& n)
{
    if (binary())
        W.u16(XTokName).u32(static_cast<std::uint32_t>(n.size())).text(n);
    else
        T += n + " ";
    return *this;
}

XFileBuilder& XFileBuilder::begin(const std::string& type, const std::string& objectName)
{
    // An object name is a second name after the type, as in "Frame Root {" in text.
    name(type);
    if (!objectName.empty())
        name(objectName);
    if (binary())
        W.u16(XTokOpenBrace);
    else
        T += "{\n";
    return *this;
}

XFileBuilder& XFileBuilder::end()
{
    if (binary())
        W.u16(XTokCloseBrace);
    else
        T += "}\n";
    return *this;
}

XFileBuilder& XFileBuilder::reference(const std::string& n)
{
    if (binary())
    {
        // A reference is a name alone in braces, without a type in front.
        W.u16(XTokOpenBrace);
        name(n);
        W.u16(XTokCloseBrace);
    }
    else
        T += "{" + n + "}\n";
    return *this;
}

XFileBuilder& XFileBuilder::ints(const std::vector<std::uint32_t>& values)
{
    if (binary())
    {
        // One token and a count head the whole list, so an empty list still writes a count of 0.
        // Text has no count here, and a semicolon ends each value.
        W.u16(XTokIntList).u32(static_cast<std::uint32_t>(values.size()));
        for (std::uint32_t v : values)
            W.u32(v);
    }
    else
        for (std::uint32_t v : values)
            T += xNumberText(v) + ";";
    return *this;
}

XFileBuilder& XFileBuilder::floats(const std::vector<double>& values)
{
    if (binary())
    {
        W.u16(XTokFloatList).u32(static_cast<std::uint32_t>(values.size()));
        for (double v : values)
        {
            if (E == Binary64)
                W.f64(v);
            else
                W.f32(static_cast<float>(v));
        }
    }
    else
        for (double v : values)
            T += xFloatText(v) + ";";
    return *this;
}

XFileBuilder& XFileBuilder::string(const std::string& s)
{
    // The 16-bit zero after the characters is not part of the stated length. In text, quotes
    // inside s are not escaped, so s must not contain them.
    if (binary())
        W.u16(XTokString).u32(static_cast<std::uint32_t>(s.size())).text(s).u16(0);
    else
        T += "\"" + s + "\";";
    return *this;
}

XFileBuilder& XFileBuilder::textOnly(const std::string& s)
{
    if (!binary())
        T += s;
    return *this;
}

XFileBuilder& XFileBuilder::raw(const std::string& s)
{
    // Adds no token and no length, so the caller answers for the bytes being valid in the chosen
    // encoding.
    if (binary())
        W.text(s);
    else
        T += s;
    return *this;
}

XFileBuilder& XFileBuilder::token(std::uint16_t id)
{
    // Does nothing in text, as the counterpart of textOnly().
    if (binary())
        W.u16(id);
    return *this;
}

XFileBuilder& XFileBuilder::templateDecl(const std::string& n, const std::vector<std::string>& members)
{
    if (binary())
    {
        W.u16(XTokTemplate);
        name(n);
        // The GUID token is followed by its 16 bytes; each member is then a DWORD token, a name
        // and a semicolon.
        W.u16(XTokOpenBrace).u16(XTokGuid).fill(16, 0x5A);
        for (const std::string& m : members)
        {
            W.u16(XTokDword);
            name(m);
            W.u16(XTokSemicolon);
        }
        W.u16(XTokCloseBrace);
        return *this;
    }
    T += "template " + n + " {\n <3D82AB43-62DA-11cf-AB39-0020AF71E433>\n";
    for (const std::string& m : members)
        T += " DWORD " + m + ";\n";
    T += "}\n";
    return *this;
}

XFileBuilder& XFileBuilder::frameMatrix(const std::array<float, 16>& m)
{
    begin("FrameTransformMatrix");
    // Binary takes the 16 values as one list. In text, commas separate them, and of the two final
    // semicolons one ends the array and one the matrix member.
    if (binary())
        floats(std::vector<double>(m.begin(), m.end()));
    else
    {
        for (std::size_t i = 0; i < 16; ++i)
            T += xFloatText(m[i]) + (i < 15 ? "," : ";;\n");
    }
    return end();
}

XFileBuilder& XFileBuilder::meshData(const std::vector<std::array<float, 3>>& positions,
                                     const std::vector<std::vector<std::uint32_t>>& faces)
{
    // Opens no block: the caller puts begin() and end() around it, as meshNormals does.
    if (binary())
    {
        ints({static_cast<std::uint32_t>(positions.size())});
        std::vector<double> values;
        for (const auto& p : positions)
            values.insert(values.end(), p.begin(), p.end());
        floats(values);
        // Counts and indices share one list: a single triangle 0, 1, 2 gives 1, 3, 0, 1, 2.
        std::vector<std::uint32_t> numbers{static_cast<std::uint32_t>(faces.size())};
        for (const auto& f : faces)
        {
            numbers.push_back(static_cast<std::uint32_t>(f.size()));
            numbers.insert(numbers.end(), f.begin(), f.end());
        }
        return ints(numbers);
    }
    T += xNumberText(static_cast<std::uint32_t>(positions.size())) + ";\n";
    // A semicolon follows each component; after that, a comma leads to the next vector and a
    // second semicolon ends the array.
    for (std::size_t i = 0; i < positions.size(); ++i)
        T += xFloatText(positions[i][0]) + ";" + xFloatText(positions[i][1]) + ";" + xFloatText(positions[i][2]) +
             ";" + (i + 1 < positions.size() ? ",\n" : ";\n");
    // The loop writes the semicolon that ends the array with the last element; without elements it
    // has to be added here.
    if (positions.empty())
        T += ";\n";
    T += xNumberText(static_cast<std::uint32_t>(faces.size())) + ";\n";
    for (std::size_t i = 0; i < faces.size(); ++i)
    {
        // A triangle becomes "3;0,1,2;", followed by a comma or the semicolon that ends the array.
        T += xNumberText(static_cast<std::uint32_t>(faces[i].size())) + ";";
        for (std::size_t k = 0; k < faces[i].size(); ++k)
            T += xNumberText(faces[i][k]) + (k + 1 < faces[i].size() ? "," : ";");
        T += i + 1 < faces.size() ? ",\n" : ";\n";
    }
    if (faces.empty())
        T += ";\n";
    return *this;
}

XFileBuilder& XFileBuilder::meshNormals(const std::vector<std::array<float, 3>>& normals,
                                        const std::vector<std::vector<std::uint32_t>>& faces)
{
    begin("MeshNormals");
    // Normals have the same layout as mesh data: the normals take the place of the positions, and
    // the faces hold indices into them.
    meshData(normals, faces);
    return end();
}

XFileBuilder& XFileBuilder::textureCoords(const std::vector<std::array<float, 2>>& uv)
{
    begin("MeshTextureCoords");
    if (binary())
    {
        ints({static_cast<std::uint32_t>(uv.size())});
        std::vector<double> values;
        for (const auto& c : uv)
            values.insert(values.end(), c.begin(), c.end());
        floats(values);
    }
    else
    {
        T += xNumberText(static_cast<std::uint32_t>(uv.size())) + ";\n";
        // Two pairs end in ";," and ";;", as the vectors in meshData do.
        for (std::size_t i = 0; i < uv.size(); ++i)
            T += xFloatText(uv[i][0]) + ";" + xFloatText(uv[i][1]) + ";" + (i + 1 < uv.size() ? ",\n" : ";\n");
        if (uv.empty())
            T += ";\n";
    }
    return end();
}

XFileBuilder& XFileBuilder::vertexColors(const std::vector<std::array<float, 5>>& entries)
{
    begin("MeshVertexColors");
    if (binary())
    {
        ints({static_cast<std::uint32_t>(entries.size())});
        // Integers and floats need separate lists, so an entry becomes an integer list of one, the
        // vertex index from e[0], and a float list of four.
        for (const auto& e : entries)
        {
            ints({static_cast<std::uint32_t>(e[0])});
            floats({e[1], e[2], e[3], e[4]});
        }
    }
    else
    {
        T += xNumberText(static_cast<std::uint32_t>(entries.size())) + ";\n";
        for (std::size_t i = 0; i < entries.size(); ++i)
            T += xNumberText(static_cast<std::uint32_t>(entries[i][0])) + ";" + xFloatText(entries[i][1]) + ";" +
                 xFloatText(entries[i][2]) + ";" + xFloatText(entries[i][3]) + ";" + xFloatText(entries[i][4]) +
                 ";;" + (i + 1 < entries.size() ? ",\n" : ";\n");
        if (entries.empty())
            T += ";\n";
    }
    return end();
}

XFileBuilder& XFileBuilder::materialList(std::uint32_t materials, const std::vector<std::uint32_t>& faceIndices)
{
    // Returns with the block still open in both encodings: the caller adds the materials or
    // references and then calls end().
    begin("MeshMaterialList");
    if (binary())
    {
        std::vector<std::uint32_t> numbers{materials, static_cast<std::uint32_t>(faceIndices.size())};
        numbers.insert(numbers.end(), faceIndices.begin(), faceIndices.end());
        return ints(numbers);
    }
    T += xNumberText(materials) + ";\n" + xNumberText(static_cast<std::uint32_t>(faceIndices.size())) + ";\n";
    // Commas stand between the indices; the closing semicolons come after the loop and so are
    // written for an empty list too.
    for (std::size_t i = 0; i < faceIndices.size(); ++i)
        T += xNumberText(faceIndices[i]) + (i + 1 < faceIndices.size() ? "," : "");
    T += ";;\n";
    return *this;
}

XFileBuilder& XFileBuilder::material(const std::array<float, 4>& rgba, float power,
                                     const std::array<float, 3>& specular, const std::array<float, 3>& emissive,
                                     const std::vector<std::string>& textures, const std::string& materialName)
{
    begin("Material", materialName);
    // Binary packs eleven floats into one list: four of colour, the power, three specular and
    // three emissive.
    if (binary())
        floats({rgba[0], rgba[1], rgba[2], rgba[3], power, specular[0], specular[1], specular[2], emissive[0],
                emissive[1], emissive[2]});
    else
        T += xFloatText(rgba[0]) + ";" + xFloatText(rgba[1]) + ";" + xFloatText(rgba[2]) + ";" +
             xFloatText(rgba[3]) + ";;\n" + xFloatText(power) + ";\n" + xFloatText(specular[0]) + ";" +
             xFloatText(specular[1]) + ";" + xFloatText(specular[2]) + ";;\n" + xFloatText(emissive[0]) + ";" +
             xFloatText(emissive[1]) + ";" + xFloatText(emissive[2]) + ";;\n";
    // Textures are blocks nested in the material, so they must come before its own end().
    for (const std::string& t : textures)
    {
        begin("TextureFilename");
        string(t);
        textOnly("\n");
        end();
    }
    return end();
}

XFileBuilder& XFileBuilder::skinMeshHeader(std::uint32_t perVertex, std::uint32_t perFace, std::uint32_t bones)
{
    begin("XSkinMeshHeader");
    if (binary())
        ints({perVertex, perFace, bones});
    else
        T += xNumberText(perVertex) + ";\n" + xNumberText(perFace) + ";\n" + xNumberText(bones) + ";\n";
    return end();
}

XFileBuilder& XFileBuilder::skinWeights(const std::string& joint, const std::vector<std::uint32_t>& vertices,
                                        const std::vector<float>& weights, const std::array<float, 16>& offset)
{
    begin("SkinWeights");
    string(joint);
    textOnly("\n");
    if (binary())
    {
        std::vector<std::uint32_t> numbers{static_cast<std::uint32_t>(vertices.size())};
        numbers.insert(numbers.end(), vertices.begin(), vertices.end());
        ints(numbers);
        // Weights and matrix share one list: 2 weights make 18 floats. The vertex count written
        // before is what tells a reader where the weights stop, so weights must have as many
        // entries as vertices.
        std::vector<double> values(weights.begin(), weights.end());
        values.insert(values.end(), offset.begin(), offset.end());
        floats(values);
        return end();
    }
    T += xNumberText(static_cast<std::uint32_t>(vertices.size())) + ";\n";
    for (std::size_t i = 0; i < vertices.size(); ++i)
        T += xNumberText(vertices[i]) + (i + 1 < vertices.size() ? "," : "");
    T += ";\n";
    for (std::size_t i = 0; i < weights.size(); ++i)
        T += xFloatText(weights[i]) + (i + 1 < weights.size() ? "," : "");
    T += ";\n";
    // Closes like the matrix in frameMatrix: one semicolon for the array and one for the matrix
    // member.
    for (std::size_t i = 0; i < 16; ++i)
        T += xFloatText(offset[i]) + (i < 15 ? "," : ";;\n");
    return end();
}

XFileBuilder& XFileBuilder::animationKey(std::uint32_t type,
                                         const std::vector<std::pair<std::uint32_t, std::vector<float>>>& keys)
{
    begin("AnimationKey");
    if (binary())
    {
        // Type and key count come first; then each key has an integer list with its time and value
        // count and a float list with the values.
        ints({type, static_cast<std::uint32_t>(keys.size())});
        for (const auto& k : keys)
        {
            ints({k.first, static_cast<std::uint32_t>(k.second.size())});
            floats(std::vector<double>(k.second.begin(), k.second.end()));
        }
        return end();
    }
    T += xNumberText(type) + ";\n" + xNumberText(static_cast<std::uint32_t>(keys.size())) + ";\n";
    for (std::size_t i = 0; i < keys.size(); ++i)
    {
        const auto& k = keys[i];
        T += xNumberText(k.first) + ";" + xNumberText(static_cast<std::uint32_t>(k.second.size())) + ";";
        // A key reads "0;3;x,y,z;;": one semicolon ends the values and one the key's value block.
        // The comma or semicolon added below then continues or ends the array of keys.
        for (std::size_t v = 0; v < k.second.size(); ++v)
            T += xFloatText(k.second[v]) + (v + 1 < k.second.size() ? "," : ";;");
        // The loop writes no semicolons for a key without values, so they are added here.
        if (k.second.empty())
            T += ";;";
        T += i + 1 < keys.size() ? ",\n" : ";\n";
    }
    return end();
}

} // namespace testsupport
