// The kinds of message-level damage to a scene pack, each a small function
// of the parsed pack and the generator.
#include "ScenePackFields.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include <d3dx9mesh.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include "Mutator.h"
#include "Scene/Scene.pb.h"

namespace Robustness
{
namespace
{
using google::protobuf::Descriptor;
using google::protobuf::EnumDescriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

// Both limits are 32-bit, so the tables below may only step inwards from them, as in kIntMax - 1
// and kIntMin + 1. One step outwards would overflow as an int before it is widened to int64_t.
const int32_t kIntMax = std::numeric_limits<int32_t>::max();
const int32_t kIntMin = std::numeric_limits<int32_t>::min();
// Whole numbers at the edges of what counts, sizes, single-precision
// floats and 16-bit indices can hold.
const int64_t kExtremeInts[] = {0,          1,          -1,         2,          3,         7,
                                8,          9,          255,        256,        65534,     65535,
                                65536,      65537,      kIntMax,    kIntMin,    kIntMax - 1, kIntMin + 1,
                                1 << 24,    (1 << 24) + 1, (1 << 24) - 1, 1 << 30, 2000000000, -2000000000,
                                0x4000,     0x4004};
const float kInfinity = std::numeric_limits<float>::infinity();
// min() is the smallest normal number above zero; the most negative finite one is -max(). 16777217
// is 2^24 + 1, which a float cannot hold, so that entry is stored as 16777216, where floats stop
// counting whole numbers one by one.
const float kExtremeFloats[] = {0.0f,
                                -0.0f,
                                std::numeric_limits<float>::quiet_NaN(),
                                -std::numeric_limits<float>::quiet_NaN(),
                                kInfinity,
                                -kInfinity,
                                std::numeric_limits<float>::max(),
                                -std::numeric_limits<float>::max(),
                                std::numeric_limits<float>::min(),
                                std::numeric_limits<float>::denorm_min(),
                                1e30f,
                                -1e30f,
                                1e-30f,
                                1.0f,
                                -1.0f,
                                16777217.0f,
                                0.5f};
// Vertex formats: every position type (with and without a size), blend
// weights with their index flags, colours, point size, texture-set counts
// up to 15 and set sizes, and all bits.
const uint32_t kVertexFormats[] = {
    0,      0x002,  0x004,  0x006,  0x008,  0x00A,  0x00C,  0x00E,  0x4000, 0x4002, 0x4004, 0x4006,
    0x4008, 0x400A, 0x400C, 0x400E, 0x112,  0x212,  0x102,  0x142,  0x152,  0x1C2,  0x122,  0x812,
    0x912,  0xF12,  0x1112, 0x1016, 0x100E, 0x8112, 0x801E, 0x4114, 0x4104, 0x4212,
    0x112 | (3u << 16), 0x112 | (1u << 16), 0x212 | (2u << 18), 0x812 | 0xFFFF0000u, 0xFFFFFFFFu};
// Gaps between key times: mostly frame steps, now and then one that takes
// the slot count past what floats count exactly or past the int range.
const int64_t kSmallGaps[] = {1, 1, 2, 32, 33, 34, 66, 100};
// The last entry is 2^32 - 1, so once KeyTimes has cut the sum to 32 bits it moves a key back by
// one: after 33 comes 32.
const int64_t kLargeGaps[] = {1000,           (1 << 24) - 2, (1 << 24) - 1, 1 << 24,       (1 << 24) + 1,
                              1 << 20,        (1 << 20) + 1, 2000000000,    int64_t(kIntMax), 4294967295ll};
// Zero stands three times among the eight entries, so three starts in eight are the plain one.
const int64_t kKeyStarts[] = {0, 0, 0, -1, 1, kIntMin, -2000000000, 1 << 24};

// An entry listed more than once is picked that much more often, which is how the tables set their
// weights. N is at least 1, so the index is always inside the array. The result refers into the
// array and lives no longer than it does.
template <typename T, size_t N>
const T& Pick(const T (&values)[N], CaseRandom& random)
{
    return values[random.Below(N)];
}

// Saturates where a cast alone would wrap: 4294967295 becomes 2147483647 and not -1. What
// ExtremeInt returns already fits an int, so its values pass through unchanged.
int32_t ClampToInt(int64_t n)
{
    return static_cast<int32_t>(std::max<int64_t>(kIntMin, std::min<int64_t>(kIntMax, n)));
}

// One time in six the low 32 bits of a draw, read as a signed number, otherwise a table entry.
// Negative results keep their sign in 64 bits, so a caller that casts to an unsigned type gets a
// number near the top of its range.
int64_t ExtremeInt(CaseRandom& random)
{
    return random.OneIn(6) ? static_cast<int64_t>(static_cast<int32_t>(random.Next())) : Pick(kExtremeInts, random);
}

float ExtremeFloat(CaseRandom& random)
{
    if (random.OneIn(6))
    {
        // The bits are copied, not converted, so each of the 2^32 patterns can come up, NaNs with
        // odd payloads and denormals among them.
        const uint32_t nBits = static_cast<uint32_t>(random.Next());
        float f;
        std::memcpy(&f, &nBits, sizeof(f));
        return f;
    }
    return Pick(kExtremeFloats, random);
}

// Every message of the pack, depth first. Pointers stay good until a
// repeated field they live in is changed.
void CollectMessages(Message* pMessage, std::vector<Message*>& out)
{
    // The message goes in before its children, so the list is never empty and the scene is its
    // first entry. AnyMessage relies on this when it draws an index.
    out.push_back(pMessage);
    const Descriptor* pType = pMessage->GetDescriptor();
    const Reflection* pReflection = pMessage->GetReflection();
    for (int i = 0; i < pType->field_count(); ++i)
    {
        const FieldDescriptor* pField = pType->field(i);
        if (pField->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE)
            continue;
        // Entries of a repeated field all exist, but a single child is entered only when it is
        // set. MutableMessage would create an unset one, which would change the pack just by
        // looking at it and never end for a type that contains itself.
        if (pField->is_repeated())
        {
            for (int k = 0; k < pReflection->FieldSize(*pMessage, pField); ++k)
                CollectMessages(pReflection->MutableRepeatedMessage(pMessage, pField, k), out);
        }
        else if (pReflection->HasField(*pMessage, pField))
            CollectMessages(pReflection->MutableMessage(pMessage, pField), out);
    }
}

// A generated message type has one descriptor object, so comparing pointers is enough, and it is
// what makes the callers' static_cast to the concrete type valid. The result keeps the depth-first
// order, so the same pack and draw give the same message.
std::vector<Message*> MessagesOfType(ScenePack::Scene& scene, const Descriptor* pType)
{
    std::vector<Message*> all, typed;
    CollectMessages(&scene, all);
    for (Message* pMessage : all)
        if (pMessage->GetDescriptor() == pType)
            typed.push_back(pMessage);
    return typed;
}

// Each message has the same chance whatever its type, so a pack with one mesh and 99 key frames
// yields key frames far more often. The tree is walked anew on each call, as earlier damage may
// have added or removed messages.
Message* AnyMessage(ScenePack::Scene& scene, CaseRandom& random)
{
    std::vector<Message*> all;
    CollectMessages(&scene, all);
    return all[random.Below(all.size())];
}

// One of the message's fields of the kinds asked for; null when it has none.
const FieldDescriptor* AnyField(const Message& message, CaseRandom& random, bool bNumbers, bool bText,
                                bool bRepeatedOnly)
{
    std::vector<const FieldDescriptor*> fields;
    // Candidates come from the type and not from what is set, so a field absent from this message
    // can be picked and gets a value for the first time.
    const Descriptor* pType = message.GetDescriptor();
    for (int i = 0; i < pType->field_count(); ++i)
    {
        const FieldDescriptor* pField = pType->field(i);
        // Protobuf gives string and bytes fields the same C++ type. Callers that want only one of
        // them must check type() on the result.
        const bool bIsText = pField->cpp_type() == FieldDescriptor::CPPTYPE_STRING;
        const bool bIsMessage = pField->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE;
        if (bRepeatedOnly && !pField->is_repeated())
            continue;
        // With both flags off any kind passes, messages included; RepeatedEntries asks this way.
        // With bNumbers alone, bools and enums count as numbers too.
        if ((bNumbers && !bIsText && !bIsMessage) || (bText && bIsText) || (!bNumbers && !bText))
            fields.push_back(pField);
    }
    return fields.empty() ? nullptr : fields[random.Below(fields.size())];
}

// An extreme value into one numeric field (an element of a repeated one).
void SetExtremeNumber(Message* pMessage, const FieldDescriptor* pField, CaseRandom& random)
{
    const Reflection* pReflection = pMessage->GetReflection();
    // Stays -1 for a single field and for a value to be appended; bAdd tells these two apart.
    int nIndex = -1;
    if (pField->is_repeated())
    {
        const int nSize = pReflection->FieldSize(*pMessage, pField);
        // An empty repeated field has no element to overwrite, so it always gets a new one. A
        // filled one grows one time in eight and otherwise has an existing element replaced.
        nIndex = nSize == 0 || random.OneIn(8) ? -1 : static_cast<int>(random.Below(nSize));
    }
    const bool bAdd = pField->is_repeated() && nIndex < 0;
    // Reflection has separate calls for each C++ type and for single, repeated and appended
    // values, and a call that does not match the field is a fatal error. Hence the same three-way
    // choice in each case.
    switch (pField->cpp_type())
    {
    case FieldDescriptor::CPPTYPE_INT32:
    {
        const int32_t n = ClampToInt(ExtremeInt(random));
        bAdd ? pReflection->AddInt32(pMessage, pField, n)
             : nIndex >= 0 ? pReflection->SetRepeatedInt32(pMessage, pField, nIndex, n)
                           : pReflection->SetInt32(pMessage, pField, n);
        break;
    }
    case FieldDescriptor::CPPTYPE_UINT32:
    {
        // Negative picks wrap to large counts: -1 becomes 4294967295.
        const uint32_t n = static_cast<uint32_t>(ExtremeInt(random));
        bAdd ? pReflection->AddUInt32(pMessage, pField, n)
             : nIndex >= 0 ? pReflection->SetRepeatedUInt32(pMessage, pField, nIndex, n)
                           : pReflection->SetUInt32(pMessage, pField, n);
        break;
    }
    case FieldDescriptor::CPPTYPE_INT64:
    {
        // ExtremeInt stays within 32 bits, so the 64-bit minimum has to be offered here.
        const int64_t n = random.OneIn(4) ? std::numeric_limits<int64_t>::min() : ExtremeInt(random);
        bAdd ? pReflection->AddInt64(pMessage, pField, n)
             : nIndex >= 0 ? pReflection->SetRepeatedInt64(pMessage, pField, nIndex, n)
                           : pReflection->SetInt64(pMessage, pField, n);
        break;
    }
    case FieldDescriptor::CPPTYPE_UINT64:
    {
        // All bits set comes up one time in four; negative picks also wrap to the top of the
        // range, -2 to 2^64 - 2.
        const uint64_t n = random.OneIn(4) ? ~0ull : static_cast<uint64_t>(ExtremeInt(random));
        bAdd ? pReflection->AddUInt64(pMessage, pField, n)
             : nIndex >= 0 ? pReflection->SetRepeatedUInt64(pMessage, pField, nIndex, n)
                           : pReflection->SetUInt64(pMessage, pField, n);
        break;
    }
    case FieldDescriptor::CPPTYPE_FLOAT:
    {
        const float f = ExtremeFloat(random);
        bAdd ? pReflection->AddFloat(pMessage, pField, f)
             : nIndex >= 0 ? pReflection->SetRepeatedFloat(pMessage, pField, nIndex, f)
                           : pReflection->SetFloat(pMessage, pField, f);
        break;
    }
    case FieldDescriptor::CPPTYPE_DOUBLE:
    {
        // The extremes are those of single precision, widened: the largest finite table value is
        // about 3.4e38, far inside what a double holds but at the edge once it is narrowed to
        // float.
        const double d = ExtremeFloat(random);
        bAdd ? pReflection->AddDouble(pMessage, pField, d)
             : nIndex >= 0 ? pReflection->SetRepeatedDouble(pMessage, pField, nIndex, d)
                           : pReflection->SetDouble(pMessage, pField, d);
        break;
    }
    case FieldDescriptor::CPPTYPE_BOOL:
    {
        const bool b = random.OneIn(2);
        bAdd ? pReflection->AddBool(pMessage, pField, b)
             : nIndex >= 0 ? pReflection->SetRepeatedBool(pMessage, pField, nIndex, b)
                           : pReflection->SetBool(pMessage, pField, b);
        break;
    }
    case FieldDescriptor::CPPTYPE_ENUM:
    {
        // A known kind, or a number no kind has (kept as an unknown field).
        const EnumDescriptor* pEnum = pField->enum_type();
        // value() takes a position in the declaration, not the enum's number, so number() is
        // needed to get what is stored. Gaps in the numbering do no harm this way.
        const int n = random.OneIn(3) ? ClampToInt(ExtremeInt(random))
                                      : pEnum->value(static_cast<int>(random.Below(pEnum->value_count())))->number();
        bAdd ? pReflection->AddEnumValue(pMessage, pField, n)
             : nIndex >= 0 ? pReflection->SetRepeatedEnumValue(pMessage, pField, nIndex, n)
                           : pReflection->SetEnumValue(pMessage, pField, n);
        break;
    }
    // Text and bytes fields end here. RepeatedEntries can pass a repeated one, which is then left
    // as it was.
    default: break;
    }
}

// A message drawn may have no numeric field, so another is tried. The limit of eight keeps the
// function finite on any pack; when all tries miss, the pack stays unchanged.
void ExtremeNumber(ScenePack::Scene& scene, CaseRandom& random)
{
    for (int nTry = 0; nTry < 8; ++nTry)
    {
        Message* pMessage = AnyMessage(scene, random);
        if (const FieldDescriptor* pField = AnyField(*pMessage, random, true, false, false))
        {
            SetExtremeNumber(pMessage, pField, random);
            return;
        }
    }
}

// Null when the pack has no mesh, which earlier damage can bring about; callers must check.
ScenePack::Mesh* AnyMesh(ScenePack::Scene& scene, CaseRandom& random)
{
    const std::vector<Message*> meshes = MessagesOfType(scene, ScenePack::Mesh::descriptor());
    return meshes.empty() ? nullptr : static_cast<ScenePack::Mesh*>(meshes[random.Below(meshes.size())]);
}

// The vertex bytes resized to what the count and format ask for, when that
// is a sane size: a mesh valid in form.
void FitVertexBytes(ScenePack::Mesh* pMesh)
{
    // The product is taken in 64 bits because count times size easily passes 32: 2147483647
    // vertices of 32 bytes are 68719476704 bytes. A negative count is taken as none.
    const uint64_t nBytes = static_cast<uint64_t>(std::max(0, pMesh->numvertices())) *
                            D3DXGetFVFVertexSize(static_cast<DWORD>(pMesh->vertexformat()));
    // Up to 8 MiB, or 262144 vertices of 32 bytes, the bytes are cut or filled with zeros to
    // match. Past that they keep their old size, so the mesh claims far more than it holds and no
    // huge buffer is allocated here.
    if (nBytes <= (8u << 20))
        pMesh->mutable_vertices()->resize(static_cast<size_t>(nBytes), '\0');
}

void VertexFormat(ScenePack::Scene& scene, CaseRandom& random)
{
    ScenePack::Mesh* pMesh = AnyMesh(scene, random);
    if (!pMesh)
        return;
    uint32_t nFormat = Pick(kVertexFormats, random);
    // One flipped bit leads to formats outside the table, near ones that are in it.
    if (random.OneIn(4))
        nFormat ^= 1u << random.Below(32);
    // The field is signed, so the format is stored by its bits: 0xFFFFFFFF becomes -1, and the
    // cast in FitVertexBytes turns it back.
    pMesh->set_vertexformat(static_cast<int32_t>(nFormat));
    // One time in four the bytes keep the size of the old format, so that format and data
    // disagree.
    if (!random.OneIn(4))
        FitVertexBytes(pMesh);
}

void Counts(ScenePack::Scene& scene, CaseRandom& random)
{
    ScenePack::Mesh* pMesh = AnyMesh(scene, random);
    if (!pMesh)
        return;
    // The first two cases change a number and leave the bytes alone, so the two disagree; the
    // others keep them in step, except that the last may leave indices without vertices.
    switch (random.Below(5))
    {
    case 0: pMesh->set_numvertices(ClampToInt(ExtremeInt(random))); break;
    case 1: pMesh->set_numindices(ClampToInt(ExtremeInt(random))); break;
    // Takes away one to eight vertices: ten become two to nine, and five may become none.
    case 2:
        // Fewer vertices, valid in form: the indices now reach past them.
        pMesh->set_numvertices(std::max(0, pMesh->numvertices() - 1 - static_cast<int>(random.Below(8))));
        FitVertexBytes(pMesh);
        break;
    case 3:
    {
        // Fewer or more indices, their bytes to match.
        const int nIndices = std::max(0, pMesh->numindices() + static_cast<int>(random.Below(13)) - 6);
        // The change runs from -6 to 6, zero included, so 300 indices become 294 to 306 and often
        // do not divide into whole triangles. Each index takes two bytes, and added ones are zero,
        // pointing at the first vertex.
        pMesh->set_numindices(nIndices);
        pMesh->mutable_indices()->resize(static_cast<size_t>(nIndices) * 2, '\0');
        break;
    }
    default:
        // No geometry at all.
        pMesh->set_numvertices(0);
        pMesh->clear_vertices();
        // In the other half of the cases the indices stay, all of them pointing into a mesh with
        // no vertices.
        if (random.OneIn(2))
        {
            pMesh->set_numindices(0);
            pMesh->clear_indices();
        }
        break;
    }
}

void Indices(ScenePack::Scene& scene, CaseRandom& random)
{
    ScenePack::Mesh* pMesh = AnyMesh(scene, random);
    // At least one whole index must be there: with fewer than two bytes the writes below would
    // land past the end of the string.
    if (!pMesh || pMesh->indices().size() < 2)
        return;
    std::string& indices = *pMesh->mutable_indices();
    const size_t nChanges = 1 + random.Below(4);
    for (size_t i = 0; i < nChanges; ++i)
    {
        // Picks a whole 16-bit index and doubles it into a byte offset, so the offset is even:
        // seven bytes give 0, 2 or 4. Two rounds may hit the same place.
        const size_t nAt = random.Below(indices.size() / 2) * 2;
        const int nVertices = pMesh->numvertices();
        // The count itself is the first index past the end, and one less is the last that is
        // valid. The random value is drawn in each round even when it is not picked, and that draw
        // is part of the sequence a seed stands for.
        const uint32_t values[] = {0xFFFFu, static_cast<uint32_t>(nVertices), static_cast<uint32_t>(nVertices - 1), 0u,
                                   static_cast<uint32_t>(random.Next())};
        const uint32_t nValue = Pick(values, random);
        // Low byte first, and only the low 16 bits are kept: a count of 65536 is written as index
        // 0, and the -1 of a mesh without vertices as 0xFFFF.
        indices[nAt] = static_cast<char>(nValue & 0xFF);
        indices[nAt + 1] = static_cast<char>((nValue >> 8) & 0xFF);
    }
}

void KeyTimes(ScenePack::Scene& scene, CaseRandom& random)
{
    const std::vector<Message*> objects = MessagesOfType(scene, ScenePack::ObjectProperties::descriptor());
    if (objects.empty())
        return;
    auto* pObject = static_cast<ScenePack::ObjectProperties*>(objects[random.Below(objects.size())]);
    // Enough keys to have gaps, copies of the first (or a fresh one).
    const int nWanted = 2 + static_cast<int>(random.Below(6));
    // Only tops up to two to seven keys; an object that already has more keeps them all, and all
    // get new times below.
    while (pObject->matrixframe_size() < nWanted)
    {
        // The size is tested after the add, so more than one means an older key stands at 0 to
        // copy. Otherwise this key is the only one and gets the identity matrix: i % 5 is 0 at 0,
        // 5, 10 and 15, the diagonal of a 4x4.
        ScenePack::MatrixFrame* pFrame = pObject->add_matrixframe();
        if (pObject->matrixframe_size() > 1)
            *pFrame = pObject->matrixframe(0);
        else
            for (int i = 0; i < 16; ++i)
                pFrame->mutable_matrix()->add_values(i % 5 == 0 ? 1.0f : 0.0f);
    }
    // Kept in 64 bits so that the sum itself does not overflow. From 0, two gaps of 2000000000
    // reach 4000000000, which is stored as -294967296, while the next gap still counts from the
    // full sum.
    int64_t nTime = Pick(kKeyStarts, random);
    for (int i = 0; i < pObject->matrixframe_size(); ++i)
    {
        if (i > 0)
            nTime += random.OneIn(4) ? Pick(kLargeGaps, random) : Pick(kSmallGaps, random);
        // Past the int range the time wraps: keys that stop increasing.
        pObject->mutable_matrixframe(i)->set_time(static_cast<int32_t>(static_cast<uint32_t>(nTime)));
    }
    // Read back from the key, so this is the time after wrapping, and case 0 gives an end that
    // agrees with the last key as stored.
    const int32_t nLast = pObject->matrixframe(pObject->matrixframe_size() - 1).time();
    switch (random.Below(4))
    {
    case 0: pObject->set_animtimeend(nLast); break;
    case 1: pObject->set_animtimeend(ClampToInt(ExtremeInt(random))); break;
    case 2: pObject->set_animtimestart(ClampToInt(ExtremeInt(random))); break;
    default: break;
    }
}

void RepeatedEntries(ScenePack::Scene& scene, CaseRandom& random)
{
    for (int nTry = 0; nTry < 8; ++nTry)
    {
        Message* pMessage = AnyMessage(scene, random);
        const FieldDescriptor* pField = AnyField(*pMessage, random, false, false, true);
        if (!pField)
            continue;
        const Reflection* pReflection = pMessage->GetReflection();
        // Taken before anything is added, so that the copy below comes from an older entry and
        // never from the new one itself.
        const int nSize = pReflection->FieldSize(*pMessage, pField);
        const bool bMessages = pField->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE;
        switch (random.Below(4))
        {
        case 0:
            // A copy of an entry (the same name twice), or an empty entry.
            if (bMessages)
            {
                Message* pAdded = pReflection->AddMessage(pMessage, pField);
                if (nSize > 0 && !random.OneIn(3))
                    pAdded->CopyFrom(pReflection->GetRepeatedMessage(*pMessage, pField, static_cast<int>(random.Below(nSize))));
            }
            else
                SetExtremeNumber(pMessage, pField, random);
            break;
        case 1:
            // RemoveLast must not be called on an empty field.
            if (nSize > 0)
                pReflection->RemoveLast(pMessage, pField);
            break;
        case 2: pReflection->ClearField(pMessage, pField); break;
        default:
            // The two positions may be equal, and then nothing moves. The order in which the two
            // draws are made is not fixed by the language, but a swap gives the same result either
            // way round.
            if (nSize > 1)
                pReflection->SwapElements(pMessage, pField, static_cast<int>(random.Below(nSize)),
                                          static_cast<int>(random.Below(nSize)));
            break;
        }
        return;
    }
}

// Names that mean something to the loader, another object's name (a
// duplicate, a parent loop), or none.
void Texts(ScenePack::Scene& scene, CaseRandom& random)
{
    // Gathered before any change, so a name picked here belongs to an object of the pack as this
    // step found it.
    std::vector<std::string> names;
    for (Message* pMessage : MessagesOfType(scene, ScenePack::ObjectProperties::descriptor()))
        names.push_back(static_cast<ScenePack::ObjectProperties*>(pMessage)->name());
    for (int nTry = 0; nTry < 8; ++nTry)
    {
        Message* pMessage = AnyMessage(scene, random);
        const FieldDescriptor* pField = AnyField(*pMessage, random, false, true, false);
        // Bytes fields are left to Blobs, which changes their length instead of replacing them
        // with a name.
        if (!pField || pField->type() == FieldDescriptor::TYPE_BYTES)
            continue;
        // Stays empty for the last case and when the pack has no objects to borrow a name from;
        // the field is then set to an empty text.
        std::string strText;
        switch (random.Below(5))
        {
        case 0:
            if (!names.empty())
                strText = names[random.Below(names.size())];
            break;
        case 1: strText = random.OneIn(2) ? "WallOccluder99" : "bb2_Flare99"; break;
        // One to 70000 characters, which can pass the 65535 that a 16-bit length holds.
        case 2: strText = std::string(1 + random.Below(70000), 'N'); break;
        // The length is given because a string built from the literal alone would stop at the zero
        // byte and hold just the first letter.
        case 3: strText = std::string("a\0b", 3); break;
        default: break;
        }
        const Reflection* pReflection = pMessage->GetReflection();
        if (pField->is_repeated())
            pReflection->AddString(pMessage, pField, strText);
        else
            pReflection->SetString(pMessage, pField, strText);
        return;
    }
}

// A blob (vertices, indices, an embedded image) cut or grown.
void Blobs(ScenePack::Scene& scene, CaseRandom& random)
{
    for (int nTry = 0; nTry < 16; ++nTry)
    {
        Message* pMessage = AnyMessage(scene, random);
        const FieldDescriptor* pField = AnyField(*pMessage, random, false, true, false);
        // AnyField offers string fields as well, so a draw that hits one is dropped and another
        // message tried.
        if (!pField || pField->type() != FieldDescriptor::TYPE_BYTES || pField->is_repeated())
            continue;
        const Reflection* pReflection = pMessage->GetReflection();
        std::string strBlob = pReflection->GetString(*pMessage, pField);
        // The counts stored beside the blob are not adjusted, so they no longer match its length.
        // The first case leaves anything from nothing to the whole blob; the + 1 makes the full
        // length possible and keeps an empty blob valid.
        switch (random.Below(3))
        {
        case 0: strBlob.resize(random.Below(strBlob.size() + 1)); break;
        case 1: strBlob.resize(strBlob.size() + 1 + random.Below(64), '\xFF'); break;
        // Drops one to four bytes from the end. The min keeps the unsigned subtraction from
        // wrapping: a two-byte blob with a cut of four ends empty.
        default: strBlob.resize(strBlob.size() - std::min<size_t>(strBlob.size(), 1 + random.Below(4))); break;
        }
        pReflection->SetString(pMessage, pField, strBlob);
        return;
    }
}
} // namespace

std::string MutateScenePackFields(const std::string& strPack, uint64_t nSeed)
{
    ScenePack::Scene scene;
    if (!scene.ParseFromString(strPack))
        return Mutate(strPack, nSeed, InputKind());
    // Pick gives each of the eleven entries the same chance, so numbers anywhere come up three
    // times in eleven, key times twice and the others once. Reordering the table changes what
    // existing seeds produce.
    typedef void (*Damage)(ScenePack::Scene&, CaseRandom&);
    // Numbers anywhere are the widest net; the rest aim where the loader
    // computes sizes and offsets.
    const Damage damages[] = {ExtremeNumber, ExtremeNumber, ExtremeNumber, VertexFormat, Counts,
                              Indices,       KeyTimes,      KeyTimes,      RepeatedEntries, Texts, Blobs};
    // One generator runs through all steps, so each damage depends on the draws before it. A draw
    // added or removed in one of them changes the rest of the case for the same seed.
    CaseRandom random(nSeed);
    const size_t nDamages = 1 + random.Below(4);
    for (size_t i = 0; i < nDamages; ++i)
        Pick(damages, random)(scene, random);
    // The partial form writes the scene even when required fields are unset, as an empty entry
    // from RepeatedEntries may leave them.
    return scene.SerializePartialAsString();
}
} // namespace Robustness
