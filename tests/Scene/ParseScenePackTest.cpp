// Reading scene packs made by the pack tool at build time (tests/Scene/packs):
// through a disk folder added to the main storage, through this program's own
// resources, and through files that fail while being read.
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <d3dx9.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "MemoryStorage.h"
#include "PackFolder.h"
#include "PackReflection.h"
#include "Scene/Scene.h"
#include "Scene/Scene.pb.h"
#include "Scene/StorageFileInputStream.h"
#include "Utils/Log.h"
#include "Utils/Storage.h"

namespace
{
// A relative path, used for the PackFolder and for the expected values alike, so the tests depend
// on the working directory.
const char kPackFolder[] = "packs";

nlohmann::json ReadExpectedValues(const std::string& strPack)
{
    // "AllFields.SSS" becomes "packs/AllFields.expected.json": the extension is cut at the last
    // dot.
    std::string strPath = std::string(kPackFolder) + "/" + strPack.substr(0, strPack.rfind('.')) + ".expected.json";
    std::ifstream file(strPath);
    EXPECT_TRUE(file.good()) << strPath;
    return file.good() ? nlohmann::json::parse(file) : nlohmann::json();
}

// Holds the name exactly as it was passed to ParseScenePack, so a test can tell its own pack's
// failure from another's.
std::string FailureLine(const std::string& strPack)
{
    return "FAILED to parse scene file: " + strPack + "\n";
}

// The log text written since a mark taken with LogMark().
size_t LogMark()
{
    return g_Log.GetText().size();
}

std::string LogSince(size_t nMark)
{
    // If the log has become shorter than the mark, substr would throw for a start past the end, so
    // the whole text is returned instead.
    std::string strText = g_Log.GetText();
    return nMark <= strText.size() ? strText.substr(nMark) : strText;
}

// Copies four bytes in the machine's own order, little-endian on Windows, and needs no alignment.
// Data too short for the offset gives 0, so a test expecting 0 could not tell the two apart.
uint32_t ReadUint32(const std::string& strData, size_t nOffset)
{
    uint32_t nValue = 0;
    if (nOffset + 4 <= strData.size())
        std::memcpy(&nValue, strData.data() + nOffset, 4);
    return nValue;
}

// Works like ReadUint32, including the 0 for data that is too short.
float ReadFloat(const std::string& strData, size_t nOffset)
{
    float fValue = 0;
    if (nOffset + 4 <= strData.size())
        std::memcpy(&fValue, strData.data() + nOffset, 4);
    return fValue;
}

// Googletest builds a new fixture object for each test, so m_Scene starts without packs every
// time, while the PackFolder is shared by the whole suite.
class ScenePackFiles : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_pPacks.reset(new PackFolder(kPackFolder));
    }
    static void TearDownTestSuite()
    {
        // Ends the folder's life with the suite instead of leaving it to the destruction of
        // statics at program exit.
        s_pPacks.reset();
    }

    // Parses one pack into a fresh scene; the message stays with the scene.
    const ScenePack::Scene* Parse(const char* pszPack, int* pCount = nullptr)
    {
        // The count comes back for packs that fail to parse as well, so it says nothing about
        // success; the tests read that from the log.
        int nCount = m_Scene.ParseScenePack(pszPack);
        if (pCount)
            *pCount = nCount;
        // The pointer is borrowed from m_Scene. Once the pack is taken out with TakeParsedPack,
        // the scene no longer finds it under this name.
        return m_Scene.FindParsedPack(pszPack);
    }

    Scene m_Scene{nullptr};
    inline static std::unique_ptr<PackFolder> s_pPacks;
};

} // namespace

// Checks each pack in two ways: against the table for item count and parse result, and against the
// JSON for the full contents. The packs go through the same scene one after another, so leftovers
// of an earlier case would show up in the counts.
TEST_F(ScenePackFiles, EveryTestPackReadsBackAsTheToolWroteIt)
{
    struct Case
    {
        const char* pszPack;
        bool bParses;
        // Counts images, materials, geometry objects, cameras and lights. Metadata and environment
        // do not count, which is why Repeated.SSS has 0 although it holds both.
        int nItemCount;
    };
    const Case cases[] = {
        {"AllFields.SSS", true, 21},   // 6 images, 2 materials, 7 geometry objects, 3 cameras, 3 lights
        {"Empty.SSS", true, 0},        // 0 bytes: an empty scene
        {"UnknownField.SSS", true, 1},  // field 2 of a geometry object is kept aside, not an error
        {"PackedMatrix.SSS", true, 2},
        {"Repeated.SSS", true, 0},
        {"Large.SSS", true, 4},         // crosses a 10 MiB chunk boundary
        {"MissingAlpha.SSS", false, 3}, // a required field missing fails the parse, the rest is kept
        {"BadLightType.SSS", false, 1}, // type 3 is no type: the required field stays absent
        {"CutShort.SSS", false, 4},     // the entry cut in half is kept as far as it was read
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszPack);
        size_t nMark = LogMark();
        // Starts at -1 so that a count left unset cannot pass for the 0 that Empty.SSS and
        // Repeated.SSS expect.
        int nCount = -1;
        const ScenePack::Scene* pPack = Parse(c.pszPack, &nCount);
        ASSERT_NE(pPack, nullptr);
        EXPECT_EQ(nCount, c.nItemCount);
        // The scene's own count must be that of the latest parse, not a running total: after
        // AllFields.SSS with 21 items, Empty.SSS has to bring it back to 0.
        EXPECT_EQ(m_Scene.GetPackItemCount(), c.nItemCount);
        std::string strLog = LogSince(nMark);
        // Both sides are booleans: the failure line must be there when the pack does not parse and
        // must be missing when it does.
        EXPECT_EQ(strLog.find(FailureLine(c.pszPack)) != std::string::npos, !c.bParses) << strLog;

        nlohmann::json expected = ReadExpectedValues(c.pszPack);
        // The fallback is the opposite of the expected result, so a JSON file without "parses"
        // fails the check instead of passing by default.
        EXPECT_EQ(expected.value("parses", !c.bParses), c.bParses) << "the tool disagrees about parsing";
        // The contents are compared only when the JSON has a message. Packs that fail to parse are
        // compared as well if it has one, since they keep what was read.
        if (expected.contains("message") && !expected["message"].is_null())
        {
            EXPECT_EQ(expected["itemCount"].get<int>(), c.nItemCount);
            ExpectMessageMatchesJson(*pPack, expected["message"], "");
        }
    }
}

// Looks up single fields by path and compares them as text, with numbers worked out from the pack
// descriptions. This does not rest on the JSON files, so an error shared by the pack and its JSON
// can still show up here.
TEST_F(ScenePackFiles, FieldsHoldTheValuesOfTheirDescriptions)
{
    // Some worked rows. Address modes 52 is binary 110100: U is 1 and V is 3, so modes 2 and 4.
    // Vertex format 274 is XYZ (2) + NORMAL (16) + TEX1 (256), 32 bytes a vertex, and 15 vertices
    // make 480 bytes. Format 4380 is 4096 + 256 + 16 + 12, 48 bytes a vertex, so 144 bytes are
    // three vertices. The 48 indices take two bytes each, 96 in all.
    struct Case
    {
        const char* pszPack;
        // Matrix values are stored row by row, so _rc is values[4 * (r - 1) + (c - 1)]: _34 is
        // values[11], and the translation sits in values[12] to values[14].
        const char* pszPath;
        // Text in the form FieldText gives. Floats need their nine-digit form, such as
        // "0.0500000007" for 0.05f. "<no such field>" for geomObject[3].meshFrame[0] means that
        // the element does not exist, as the object has no mesh frames. Camera key 100 falls at
        // 100 * 1000 / 30 = 3333 ms and key 3 at 100 ms.
        const char* pszExpected;
    };
    const Case cases[] = {
        {"AllFields.SSS", "metadata", "pack made for the reader tests"},
        {"AllFields.SSS", "textureImage[0].name", "checker.dds"},
        {"AllFields.SSS", "material[0].name", "Stone"},
        {"AllFields.SSS", "material[0].diffuse.g", "0.25"},
        {"AllFields.SSS", "material[0].ambient.a", "1"},
        {"AllFields.SSS", "material[0].specular.r", "1"},
        {"AllFields.SSS", "material[0].power", "100"},
        {"AllFields.SSS", "material[0].twoSided", "true"},
        {"AllFields.SSS", "material[0].alphaRef", "50"},
        {"AllFields.SSS", "material[0].metadata", "{\"diffuseMixIndex\":2,\"diffuseMixMode\":1}"},
        // Address modes: U in bits 2-3, V in bits 4-5, each the mode less one.
        {"AllFields.SSS", "material[0].textureMap[0].typeName", "Diffuse"},
        {"AllFields.SSS", "material[0].textureMap[0].addressModes", "40"},
        {"AllFields.SSS", "material[0].textureMap[0].width", "64"},
        {"AllFields.SSS", "material[0].textureMap[0].height", "64"},
        {"AllFields.SSS", "material[0].textureMap[0].metadata", "tiles"},
        {"AllFields.SSS", "material[0].textureMap[1].addressModes", "1"},
        {"AllFields.SSS", "material[0].textureMap[1].texture[1]", "bark.tga"},
        {"AllFields.SSS", "material[0].textureMap[2].texCoordChannel", "1"},
        {"AllFields.SSS", "material[0].textureMap[2].addressModes", "52"},
        {"AllFields.SSS", "material[1].alphaRef", "<absent>"},
        {"AllFields.SSS", "material[1].textureMap[0].width", "256"},
        {"AllFields.SSS", "material[1].textureMap[0].texture[0]", "outside.dds"},
        // Objects come depth first; children name their parents.
        {"AllFields.SSS", "geomObject[0].object.name", "Ground"},
        {"AllFields.SSS", "geomObject[0].object.parentName", "<absent>"},
        {"AllFields.SSS", "geomObject[0].object.metadata", "{\"grass\":true}"},
        {"AllFields.SSS", "geomObject[0].object.matrixFrame[0].matrix.values[13]", "-1"},
        {"AllFields.SSS", "geomObject[0].meshFrame[0].mesh[0].vertexFormat", "274"},
        {"AllFields.SSS", "geomObject[0].meshFrame[0].mesh[0].numVertices", "15"},
        {"AllFields.SSS", "geomObject[0].meshFrame[0].mesh[0].vertices", "<480 bytes>"},
        {"AllFields.SSS", "geomObject[0].meshFrame[0].mesh[0].numIndices", "48"},
        {"AllFields.SSS", "geomObject[0].meshFrame[0].mesh[0].indices", "<96 bytes>"},
        {"AllFields.SSS", "geomObject[1].object.name", "Rock"},
        {"AllFields.SSS", "geomObject[1].object.parentName", "Ground"},
        {"AllFields.SSS", "geomObject[1].meshFrame[0].mesh[0].vertexFormat", "530"},
        {"AllFields.SSS", "geomObject[1].meshFrame[0].mesh[0].vertices", "<960 bytes>"},
        {"AllFields.SSS", "geomObject[1].meshFrame[0].mesh[1].materialName", "Glass"},
        {"AllFields.SSS", "geomObject[1].meshFrame[0].mesh[1].metadata", "second part"},
        // Scale 2, turned 90 degrees about Y, then moved: the rows of the matrix.
        {"AllFields.SSS", "geomObject[1].object.matrixFrame[0].matrix.values[2]", "-2"},
        {"AllFields.SSS", "geomObject[1].object.matrixFrame[0].matrix.values[8]", "2"},
        {"AllFields.SSS", "geomObject[1].object.matrixFrame[0].matrix.values[12]", "1"},
        {"AllFields.SSS", "geomObject[3].object.name", "Pivot"},
        {"AllFields.SSS", "geomObject[3].meshFrame[0].time", "<no such field>"},
        {"AllFields.SSS", "geomObject[3].object.animTimeStart", "-100"},
        {"AllFields.SSS", "geomObject[3].object.animTimeEnd", "200"},
        {"AllFields.SSS", "geomObject[3].object.matrixFrame[2].time", "200"},
        {"AllFields.SSS", "geomObject[3].object.matrixFrame[2].matrix.values[14]", "7"},
        {"AllFields.SSS", "geomObject[4].object.parentName", "Pivot"},
        {"AllFields.SSS", "geomObject[4].meshFrame[1].time", "33"},
        {"AllFields.SSS", "geomObject[5].meshFrame[0].mesh[0].vertexFormat", "4380"},
        {"AllFields.SSS", "geomObject[5].meshFrame[0].mesh[0].vertices", "<144 bytes>"},
        {"AllFields.SSS", "geomObject[5].meshFrame[0].mesh[0].bone[1].name", "Orbiter"},
        {"AllFields.SSS", "geomObject[5].meshFrame[0].mesh[0].bone[1].index", "257"},
        {"AllFields.SSS", "geomObject[6].meshFrame[0].mesh[0].materialName", "<absent>"},
        // A 101-key camera path at 30 frames a second, 3333 ms long.
        {"AllFields.SSS", "camera[0].object.name", "Camera01_65_01"},
        {"AllFields.SSS", "camera[0].object.animTimeStart", "0"},
        {"AllFields.SSS", "camera[0].object.animTimeEnd", "3333"},
        {"AllFields.SSS", "camera[0].object.matrixFrame[3].time", "100"},
        {"AllFields.SSS", "camera[0].object.matrixFrame[100].time", "3333"},
        {"AllFields.SSS", "camera[0].object.matrixFrame[100].matrix.values[13]", "5"},
        {"AllFields.SSS", "camera[0].object.matrixFrame[100].matrix.values[14]", "30"},
        // Left-handed perspective: _22 = cot(30 deg), _11 = _22 / aspect, _34 = 1, _44 = 0.
        {"AllFields.SSS", "camera[0].projectionMatrix.values[5]", "1.73205078"},
        {"AllFields.SSS", "camera[0].projectionMatrix.values[0]", "1.29903817"},
        {"AllFields.SSS", "camera[0].projectionMatrix.values[11]", "1"},
        {"AllFields.SSS", "camera[0].projectionMatrix.values[15]", "0"},
        {"AllFields.SSS", "camera[1].object.parentName", "Pivot"},
        {"AllFields.SSS", "camera[1].projectionMatrix.values[0]", "0.0500000007"},
        {"AllFields.SSS", "camera[1].projectionMatrix.values[15]", "1"},
        {"AllFields.SSS", "camera[2].projectionMatrix.values[14]", "-1.00100005"},
        {"AllFields.SSS", "light[0].type", "POINT"},
        {"AllFields.SSS", "light[0].diffuse.b", "0.800000012"},
        {"AllFields.SSS", "light[0].range", "50"},
        {"AllFields.SSS", "light[0].attenQuad", "0.00100000005"},
        {"AllFields.SSS", "light[0].phi", "1"},
        {"AllFields.SSS", "light[0].excludedObject[1]", "bb_Sun01"},
        {"AllFields.SSS", "light[1].type", "SPOT"},
        {"AllFields.SSS", "light[1].range", "<absent>"},
        {"AllFields.SSS", "light[2].type", "DIRECTIONAL"},
        {"AllFields.SSS", "environment.ambient.b", "0.349999994"},
        {"AllFields.SSS", "environment.ambientExcludedObject[1]", "Painted"},
        {"MissingAlpha.SSS", "material[0].diffuse.a", "<absent>"},
        {"MissingAlpha.SSS", "material[0].diffuse.b", "1"},
        {"MissingAlpha.SSS", "material[1].twoSided", "true"},
        {"MissingAlpha.SSS", "geomObject[0].object.matrixFrame[0].matrix.values[14]", "3"},
        {"BadLightType.SSS", "light[0].type", "<absent>"},
        {"BadLightType.SSS", "light[0].range", "20"},
        {"PackedMatrix.SSS", "geomObject[0].object.matrixFrame[0].matrix.values[0]", "1"},
        {"PackedMatrix.SSS", "geomObject[0].object.matrixFrame[0].matrix.values[15]", "16"},
        {"PackedMatrix.SSS", "geomObject[0].object.matrixFrame[1].matrix.values[13]", "-0.25"},
        {"PackedMatrix.SSS", "camera[0].projectionMatrix.values[11]", "1"},
        // The last of two texts wins; two messages merge.
        {"Repeated.SSS", "metadata", "second"},
        {"Repeated.SSS", "environment.ambient.r", "0.5"},
        {"Repeated.SSS", "environment.ambientExcludedObject[1]", "B"},
        {"CutShort.SSS", "material[0].name", "Plain"},
        {"CutShort.SSS", "geomObject[0].object.name", "First"},
        {"Large.SSS", "textureImage[0].data", "<12583040 bytes>"},
        {"Large.SSS", "material[0].power", "7"},
        {"Large.SSS", "geomObject[0].meshFrame[0].mesh[0].numVertices", "81"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.pszPack) + " " + c.pszPath);
        // The scene keeps packs under their names, so a pack is parsed at its first row and found
        // again for the later ones. This spares reading the large pack once per row.
        const ScenePack::Scene* pPack = m_Scene.FindParsedPack(c.pszPack);
        if (!pPack)
            pPack = Parse(c.pszPack);
        ASSERT_NE(pPack, nullptr);
        EXPECT_EQ(FieldText(*pPack, c.pszPath), c.pszExpected);
    }
}

// Shows what code using the generated accessors gets from incomplete packs: a plain default value,
// with nothing but the has_ methods to tell it from a stored one.
TEST_F(ScenePackFiles, ReadersSeeDefaultsWhereFieldsAreAbsentOrUnknown)
{
    const ScenePack::Scene* pLight = Parse("BadLightType.SSS");
    ASSERT_NE(pLight, nullptr);
    // The size is asserted first because light(0) on an empty list is out of range and would not
    // fail cleanly.
    ASSERT_EQ(pLight->light_size(), 1);
    EXPECT_FALSE(pLight->light(0).has_type());
    // The getter returns the enum's default when the field is absent. A light with a bad type
    // therefore reads as a point light unless has_type() is asked.
    EXPECT_EQ(pLight->light(0).type(), ScenePack::Light::POINT);
    // The value 3 is kept aside as an unknown field, not lost.
    EXPECT_EQ(pLight->light(0).GetReflection()->GetUnknownFields(pLight->light(0)).field_count(), 1);

    const ScenePack::Scene* pColor = Parse("MissingAlpha.SSS");
    ASSERT_NE(pColor, nullptr);
    // The absent alpha reads as 0, which as a colour means fully transparent, not opaque.
    EXPECT_EQ(pColor->material(0).diffuse().a(), 0.0f);

    const ScenePack::Scene* pTagged = Parse("UnknownField.SSS");
    ASSERT_NE(pTagged, nullptr);
    const ScenePack::GeomObject& tagged = pTagged->geomobject(0);
    // The unknown field set counts every occurrence as an entry of its own, so this object carries
    // three of them. The checks below show that the known fields beside them are still read.
    EXPECT_EQ(tagged.GetReflection()->GetUnknownFields(tagged).field_count(), 3);
    EXPECT_EQ(tagged.object().name(), "Tagged");
    EXPECT_EQ(tagged.meshframe_size(), 1);
}

// Ties the raw bytes to the vertex layout by reading single members at computed offsets. With
// XYZ|NORMAL|TEX1 the position is at 0, the normal at 12 and the texture coordinates at 24. In the
// skinned mesh the weights start at 12, the packed blend indices are at 24, the normal is at 28
// and the coordinates are at 40.
TEST_F(ScenePackFiles, VertexBlobsFollowTheirFlexibleVertexFormat)
{
    struct Case
    {
        const char* pszPath;
        // Vertex number times stride plus the member's offset: 14 * 32 + 24 = 472 is u of the
        // fifteenth vertex, the last 8 bytes of a 480-byte blob.
        size_t nOffset;
        // No expected value here is 0, which ReadFloat returns for a blob that is too short, so a
        // cut or missing blob fails.
        float fValue;
    };
    // Stride 32 for XYZ|NORMAL|TEX1, 40 with TEX2, 48 with four blend values.
    const Case floats[] = {
        {"geomObject[0].meshFrame[0].mesh[0].vertices", 0, -10.0f},   // first grid corner, x
        {"geomObject[0].meshFrame[0].mesh[0].vertices", 8, 5.0f},     // z
        {"geomObject[0].meshFrame[0].mesh[0].vertices", 14 * 32, 10.0f},   // last corner, x
        {"geomObject[0].meshFrame[0].mesh[0].vertices", 14 * 32 + 8, -5.0f},
        {"geomObject[0].meshFrame[0].mesh[0].vertices", 14 * 32 + 24, 1.0f}, // u
        {"geomObject[1].meshFrame[0].mesh[0].vertices", 40 + 24, 1.0f}, // second vertex, u of the first set
        {"geomObject[1].meshFrame[0].mesh[0].vertices", 40 + 32, 1.0f}, // the second set repeats it
        {"geomObject[5].meshFrame[0].mesh[0].vertices", 48 + 12, 0.5f}, // second vertex, first weight
        {"geomObject[5].meshFrame[0].mesh[0].vertices", 48 + 28 + 8, -1.0f}, // its normal, z
        {"geomObject[5].meshFrame[0].mesh[0].vertices", 48 + 40, 1.0f}, // its u
    };
    const ScenePack::Scene* pPack = Parse("AllFields.SSS");
    ASSERT_NE(pPack, nullptr);
    for (const Case& c : floats)
    {
        SCOPED_TRACE(std::string(c.pszPath) + " @" + std::to_string(c.nOffset));
        EXPECT_EQ(ReadFloat(FieldBytes(*pPack, c.pszPath), c.nOffset), c.fValue);
    }

    std::string strSkinned = FieldBytes(*pPack, "geomObject[5].meshFrame[0].mesh[0].vertices");
    // Read as a little-endian number, the bytes 0, 1, 2, 3 become 0x03020100: the lowest byte is
    // the first index.
    EXPECT_EQ(ReadUint32(strSkinned, 24), 0x03020100u); // blend indices, one byte each
    std::string strPainted = FieldBytes(*pPack, "geomObject[6].meshFrame[0].mesh[0].vertices");
    // The colour text has alpha last and the vertex has it on top, so FF 00 00 80 turns into 80 FF
    // 00 00.
    EXPECT_EQ(ReadUint32(strPainted, 24), 0x80FF0000u);          // #FF000080 as A8R8G8B8
    // The second vertex, at a stride of 36: position 12, normal 12, colour 4 and one texture
    // coordinate set 8. The value is opaque green.
    EXPECT_EQ(ReadUint32(strPainted, 36 + 24), 0xFF00FF00u);
    std::string strIndices = FieldBytes(*pPack, "geomObject[6].meshFrame[0].mesh[0].indices");
    // Three 16-bit indices: 0, 2, 1. The length has to be given, because a plain literal would end
    // at its first zero byte.
    EXPECT_EQ(strIndices, std::string("\0\0\2\0\1\0", 6));
}

// Hands the embedded bytes to D3DX as they are, which shows that whole image files are stored,
// header included. Reading the image information needs no Direct3D device.
TEST_F(ScenePackFiles, EmbeddedImagesAreFilesThatDirect3DCanRead)
{
    struct Case
    {
        const char* pszName;
        D3DXIMAGE_FILEFORMAT fileFormat;
        UINT nWidth;
        UINT nHeight;
        // A full chain halves down to 1x1: 64 gives 7 levels and 16 gives 5. leaves.dds stops at
        // 2, where its 32x16 size would allow 6.
        UINT nMipLevels;
        D3DFORMAT format; // D3DFMT_UNKNOWN: not checked
    };
    const Case cases[] = {
        {"checker.dds", D3DXIFF_DDS, 64, 64, 7, D3DFMT_DXT1},
        {"leaves.dds", D3DXIFF_DDS, 32, 16, 2, D3DFMT_DXT5},
        {"light.dds", D3DXIFF_DDS, 16, 16, 5, D3DFMT_A8R8G8B8},
        {"sky.png", D3DXIFF_PNG, 16, 8, 1, D3DFMT_A8R8G8B8},
        {"rock.jpg", D3DXIFF_JPG, 32, 32, 1, D3DFMT_UNKNOWN}, // the decoder chooses 24 or 32 bits
        {"bark.tga", D3DXIFF_TGA, 8, 4, 1, D3DFMT_A8R8G8B8},
    };
    const ScenePack::Scene* pPack = Parse("AllFields.SSS");
    ASSERT_NE(pPack, nullptr);
    // The table is indexed by image number below, so this assertion also keeps cases[i] within its
    // six rows. The rows must stay in the order of the images in the pack.
    ASSERT_EQ(pPack->textureimage_size(), 6);
    for (int i = 0; i < pPack->textureimage_size(); ++i)
    {
        const Case& c = cases[i];
        const ScenePack::TextureImage& image = pPack->textureimage(i);
        SCOPED_TRACE(c.pszName);
        EXPECT_EQ(image.name(), c.pszName);
        D3DXIMAGE_INFO info = {};
        HRESULT hr = D3DXGetImageInfoFromFileInMemory(image.data().data(), static_cast<UINT>(image.data().size()), &info);
        // Ends the whole test, as the fields of info mean nothing after a failed call.
        ASSERT_EQ(hr, D3D_OK);
        EXPECT_EQ(info.ImageFileFormat, c.fileFormat);
        EXPECT_EQ(info.Width, c.nWidth);
        EXPECT_EQ(info.Height, c.nHeight);
        EXPECT_EQ(info.MipLevels, c.nMipLevels);
        if (c.format != D3DFMT_UNKNOWN)
        {
            EXPECT_EQ(info.Format, c.format);
        }
    }
}

// A missing file is not a failed parse: no log line and no entry under the name. A file that
// exists but cannot be read gives both.
TEST_F(ScenePackFiles, ANameNoSourceHasGivesNothingAndLogsNothing)
{
    // Brings the item count to 21 first, so the 0 expected below proves that the failed lookup
    // resets it.
    Parse("AllFields.SSS");
    ASSERT_EQ(m_Scene.GetPackItemCount(), 21);
    size_t nMark = LogMark();
    EXPECT_EQ(m_Scene.ParseScenePack("Nowhere.SSS"), 0);
    EXPECT_EQ(m_Scene.GetPackItemCount(), 0);
    EXPECT_EQ(m_Scene.FindParsedPack("Nowhere.SSS"), nullptr);
    EXPECT_EQ(LogSince(nMark), "");
    // A lookup that finds nothing must not drop the packs parsed before it.
    EXPECT_NE(m_Scene.FindParsedPack("AllFields.SSS"), nullptr);
}

// Taking moves ownership to the caller: the message stays usable through the returned pointer
// after the scene has let go of it, and a second take gives null.
TEST_F(ScenePackFiles, TakingAParsedPackLeavesNoEntryBehind)
{
    Parse("PackedMatrix.SSS");
    std::unique_ptr<ScenePack::Scene> pPack = m_Scene.TakeParsedPack("PackedMatrix.SSS");
    ASSERT_NE(pPack, nullptr);
    EXPECT_EQ(pPack->camera_size(), 1);
    EXPECT_EQ(m_Scene.FindParsedPack("PackedMatrix.SSS"), nullptr);
    EXPECT_EQ(m_Scene.TakeParsedPack("PackedMatrix.SSS"), nullptr);
}

// Stands outside the ScenePackFiles fixture and so does not set up the pack folder. The name is in
// lower case on purpose, and the contents must equal the same expected values as the pack on disk.
TEST(ScenePackResources, PacksShippedAsResourcesAreFoundInAnyCase)
{
    Scene scene(nullptr);
    size_t nMark = LogMark();
    EXPECT_EQ(scene.ParseScenePack("allfields.sss"), 21);
    EXPECT_EQ(LogSince(nMark), "");
    // Looked up with the spelling used for parsing; the test does not ask whether other spellings
    // find the pack too.
    const ScenePack::Scene* pPack = scene.FindParsedPack("allfields.sss");
    ASSERT_NE(pPack, nullptr);
    nlohmann::json expected = ReadExpectedValues("AllFields.SSS");
    ExpectMessageMatchesJson(*pPack, expected["message"], "");
}

namespace
{
// Also packs that lack required fields: the reader must cope with them.
std::string Serialize(const ScenePack::Scene& pack)
{
    std::string strData;
    // SerializeToString requires all required fields to be set; the partial form writes whatever
    // is there.
    pack.SerializePartialToString(&strData);
    return strData;
}

// Serves packs built inside the tests from m_Memory, which can also imitate files that fail while
// being read.
class ScenePackMemoryFiles : public ::testing::Test
{
protected:
    void SetUp() override { Storage::GetMainStorage()->AddStorage(&m_Memory, true); }
    // The main storage holds the address of a member of this fixture. TearDown runs before the
    // members are destroyed, so the address is gone from the storage in time.
    void TearDown() override { Storage::GetMainStorage()->RemoveStorage(&m_Memory); }

    MemoryStorage m_Memory;
    Scene m_Scene{nullptr};
};
} // namespace

TEST_F(ScenePackMemoryFiles, AReadThatFailsAtAFieldBoundaryIsStillAFailedParse)
{
    // The first image fills the first 10 MiB read exactly; the file then
    // fails. Parsing must not take the stream's end for the pack's end.
    const uint32_t kChunk = StorageFileInputStream::kChunkSize;
    // Built alone first so that its serialized size can be measured. The second image is added to
    // a copy, which puts it exactly at the chunk boundary.
    ScenePack::Scene firstOnly;
    ScenePack::TextureImage* pFirst = firstOnly.add_textureimage();
    pFirst->set_name("first.dds");
    pFirst->set_data(std::string(kChunk - 64, 'x'));
    // Names, tags and lengths take 21 bytes here, so 43 more bytes of data fill the 64 left free.
    // The length prefixes take four bytes before and after the append, so the total grows by
    // exactly the bytes added.
    pFirst->mutable_data()->append(kChunk - Serialize(firstOnly).size(), 'x');
    ASSERT_EQ(Serialize(firstOnly).size(), kChunk) << "the first image must end at the chunk";
    ScenePack::Scene pack = firstOnly;
    ScenePack::TextureImage* pSecond = pack.add_textureimage();
    pSecond->set_name("second.dds");
    pSecond->set_data("yy");
    std::string strData = Serialize(pack);

    // The limit lies three bytes into the second image, past the first chunk: the second read is
    // the one that fails, while the parser stands between two fields.
    m_Memory.Put("Damaged.SSS", strData, kChunk + 3);
    size_t nMark = LogMark();
    // The first image was complete and is kept; nothing of the second one may show up as an item.
    EXPECT_EQ(m_Scene.ParseScenePack("Damaged.SSS"), 1);
    // Without this line the result would look just like a valid pack with one image.
    EXPECT_NE(LogSince(nMark).find(FailureLine("Damaged.SSS")), std::string::npos);
    const ScenePack::Scene* pParsed = m_Scene.FindParsedPack("Damaged.SSS");
    ASSERT_NE(pParsed, nullptr);
    ASSERT_EQ(pParsed->textureimage_size(), 1);
    EXPECT_EQ(pParsed->textureimage(0).name(), "first.dds");
    // The file must be closed after a failed read as well as after a good one.
    EXPECT_EQ(m_Memory.m_nOpen, 0) << "the file stays open";
}

TEST_F(ScenePackMemoryFiles, AFileThatCannotBeReadAtAllIsAFailedParse)
{
    ScenePack::Scene pack;
    pack.set_metadata("unreadable");
    // With a limit of 0 even the first read fails. An empty pack is valid and also has 0 items, so
    // the log line is what tells the two apart.
    m_Memory.Put("Unreadable.SSS", Serialize(pack), 0);
    size_t nMark = LogMark();
    EXPECT_EQ(m_Scene.ParseScenePack("Unreadable.SSS"), 0);
    EXPECT_NE(LogSince(nMark).find(FailureLine("Unreadable.SSS")), std::string::npos);
    // The entry exists but is empty, unlike after a name that no source has.
    ASSERT_NE(m_Scene.FindParsedPack("Unreadable.SSS"), nullptr);
    EXPECT_FALSE(m_Scene.FindParsedPack("Unreadable.SSS")->has_metadata());
    EXPECT_EQ(m_Memory.m_nOpen, 0);
}

TEST_F(ScenePackMemoryFiles, ParsingANameAgainReplacesTheEarlierPack)
{
    ScenePack::Scene first;
    first.add_material()->set_name("old");
    ScenePack::Scene second;
    second.add_camera()->mutable_object()->set_name("new");
    // This light has no type, which is a required field, so the second pack is incomplete. It must
    // replace the first one all the same.
    second.add_light()->mutable_object()->set_name("partial light");

    m_Memory.Put("Swap.SSS", Serialize(first));
    m_Scene.ParseScenePack("Swap.SSS");
    ASSERT_NE(m_Scene.FindParsedPack("Swap.SSS"), nullptr);
    EXPECT_EQ(m_Scene.FindParsedPack("Swap.SSS")->material_size(), 1);

    m_Memory.Put("Swap.SSS", Serialize(second));
    // One camera and one light; the material of the first pack is not counted.
    EXPECT_EQ(m_Scene.ParseScenePack("Swap.SSS"), 2);
    const ScenePack::Scene* pParsed = m_Scene.FindParsedPack("Swap.SSS");
    ASSERT_NE(pParsed, nullptr);
    // A leftover material would mean that the second pack was merged into the first instead of
    // replacing it.
    EXPECT_EQ(pParsed->material_size(), 0);
    EXPECT_EQ(pParsed->camera(0).object().name(), "new");
}

namespace
{
// Encodes a number as protobuf does: seven bits a byte, lowest first, with the top bit set while
// more follow. 300 becomes AC 02.
std::string Varint(uint64_t nValue)
{
    std::string strBytes;
    // The loop body runs at least once, so 0 still gives its one zero byte.
    do
    {
        strBytes += static_cast<char>((nValue & 0x7F) | (nValue > 0x7F ? 0x80 : 0));
        nValue >>= 7;
    } while (nValue);
    return strBytes;
}
} // namespace

// Writes the wire format by hand and lets the storage supply the image data, so the test does not
// have to build messages of hundreds of megabytes itself.
TEST_F(ScenePackMemoryFiles, PacksMayBeFarLargerThanTheLibraryDefaultButNotPast640MiB)
{
    struct Case
    {
        uint32_t nImageBytes;
        bool bParses;
    };
    // The landscape pack alone is about 262 MiB.
    const Case cases[] = {
        {100u << 20, true},
        {300u << 20, true},
        {700u << 20, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.nImageBytes);
        // One image named "big" whose data is c.nImageBytes bytes of 'x'.
        std::string strInner = std::string("\x0A\x03" "big" "\x12", 6) + Varint(c.nImageBytes);
        // The outer length covers the inner header and the data. For 100 MiB the inner header is 6
        // + 4 = 10 bytes, the outer length 104857610 and the whole head 15 bytes. From 2^28 on, as
        // with 300 MiB, a length takes five bytes.
        std::string strHead = "\x0A" + Varint(strInner.size() + c.nImageBytes) + strInner;
        // The size given is head plus data, so the filling ends exactly where both lengths say it
        // does.
        m_Memory.PutFilled("Huge.SSS", strHead, static_cast<uint32_t>(strHead.size() + c.nImageBytes), 'x');

        size_t nMark = LogMark();
        // The item count is 1 even for the pack that is too large: its image entry was begun and
        // named before the limit stopped the data.
        EXPECT_EQ(m_Scene.ParseScenePack("Huge.SSS"), 1);
        EXPECT_EQ(LogSince(nMark).find(FailureLine("Huge.SSS")) == std::string::npos, c.bParses);
        const ScenePack::Scene* pPack = m_Scene.FindParsedPack("Huge.SSS");
        ASSERT_NE(pPack, nullptr);
        ASSERT_EQ(pPack->textureimage_size(), 1);
        EXPECT_EQ(pPack->textureimage(0).name(), "big");
        // After a failed parse there is no promise about how much data was kept, so the size is
        // checked for the good cases only.
        if (c.bParses)
        {
            EXPECT_EQ(pPack->textureimage(0).data().size(), c.nImageBytes);
        }
        // Let the next case start without the last one's copy in memory.
        m_Scene.TakeParsedPack("Huge.SSS");
    }
}

// Guards against a conversion or a UTF-8 check on the way in, as names and metadata may hold bytes
// in other encodings.
TEST_F(ScenePackMemoryFiles, TextsAreKeptByteForByteWhateverTheirEncoding)
{
    ScenePack::Scene pack;
    // The length is explicit because the third byte is zero. None of this is valid UTF-8: FF and
    // FE do not occur there, and C3 would need a continuation byte, not "(".
    const std::string strMetadata("\xFF\xFE\x00\xC3(", 5);
    pack.set_metadata(strMetadata);
    pack.add_material()->set_name("Stein\xE4");
    m_Memory.Put("Bytes.SSS", Serialize(pack));
    m_Scene.ParseScenePack("Bytes.SSS");
    const ScenePack::Scene* pParsed = m_Scene.FindParsedPack("Bytes.SSS");
    ASSERT_NE(pParsed, nullptr);
    // Compares all five bytes as std::string; a comparison of C strings would stop after two.
    EXPECT_EQ(pParsed->metadata(), strMetadata);
    EXPECT_EQ(pParsed->material(0).name(), "Stein\xE4");
}
