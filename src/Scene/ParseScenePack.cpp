// Reading a pack: storage file -> chunked stream -> one ScenePack::Scene.
#include "Scene/Scene.h"

#include <google/protobuf/io/coded_stream.h>

#include "Scene/Scene.pb.h"
#include "Scene/StorageFileInputStream.h"
#include "Utils/Log.h"
#include "Utils/Storage.h"

namespace
{
// The landscape pack alone is far past the library's 64 MiB default.
const int kPackBytesLimit = 640 * 1024 * 1024;

int CountPackItems(const ScenePack::Scene& pack)
{
    return pack.textureimage_size() + pack.material_size() + pack.geomobject_size()
        + pack.camera_size() + pack.light_size();
}
} // namespace

int Scene::ParseScenePack(const char* pszName)
{
    m_nPackItemCount = 0;

    Storage::CMainStorage* pStorage = Storage::GetMainStorage();
    Storage::IStorageFile* pFile = pStorage->OpenFile(pszName);
    if (!pFile)
        return 0;

    std::unique_ptr<ScenePack::Scene> pPack(new ScenePack::Scene());
    {
        // Both streams must be gone before the file closes: the coded stream
        // hands its unread bytes back to the file stream when destroyed.
        StorageFileInputStream fileStream(pFile);
        google::protobuf::io::CodedInputStream codedStream(&fileStream);
        codedStream.SetTotalBytesLimit(kPackBytesLimit);
        bool bParsed = pPack->ParseFromCodedStream(&codedStream);
        // A read that came back short ends the input early; a cut at a field
        // boundary would otherwise pass for a whole pack.
        if (!bParsed || fileStream.HasReadError())
            LogPrintf(&g_Log, "FAILED to parse scene file: %s\n", pszName);
    }
    pStorage->CloseFile(pFile);

    m_nPackItemCount += CountPackItems(*pPack);
    m_ParsedPacks[pszName] = std::move(pPack);
    return m_nPackItemCount;
}
